#include "data/connection.h"

#include "common/engine_process.h"
#include "data/client_library.h"
#include "data/fb_call.h"
#include "fb_handle.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace qen {

TConnection::TConnection(QObject* parent) : QObject(parent), clientLibrary_(kClientLibraryName) {}

TConnection::~TConnection()
{
    close();
}

void TConnection::open()
{
    if (attachment_)
        return;
    requireEngineLockRoom(); // before the engine maps a lock file there
    IMaster* master = loadClientLibrary(clientLibrary_);
    const QByteArray path = database_.toUtf8();
    const QByteArray user = userName().toUtf8();
    const QByteArray password = password_.toUtf8();

    attachment_ = fbCall(master, [&](ThrowStatusWrapper& st) {
        const fb::Handle<IXpbBuilder> dpb(master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&st, isc_dpb_user_name, user.constData());
        dpb->insertString(&st, isc_dpb_password, password.constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        const fb::Handle<IProvider> provider(master->getDispatcher());
        return provider->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    });
    master_ = master;
    emit connectedChanged(true);
}

void TConnection::close()
{
    if (!attachment_)
        return;
    emit aboutToDisconnect();
    try {
        // A successful detach() also gives up the interface, so release() is called only when
        // detaching failed.
        fbCall(master_, [&](ThrowStatusWrapper& st) { attachment_->detach(&st); });
    } catch (const Error&) {
        // Detach failed (e.g. the engine lost the file): drop our side anyway.
        attachment_->release();
    }
    attachment_ = nullptr;
    emit connectedChanged(false);
}

} // namespace qen
