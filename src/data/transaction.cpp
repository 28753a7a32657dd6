#include "data/transaction.h"

#include "data/connection.h"
#include "common/errors.h"
#include "data/fb_call.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace qen {

TTransaction::TTransaction(TConnection& connection, QObject* parent) : QObject(parent), connection_(connection)
{
    // Direct: the transaction must end before the detach, on whatever thread closes.
    connect(&connection_, &TConnection::aboutToDisconnect, this, &TTransaction::end, Qt::DirectConnection);
}

TTransaction::~TTransaction()
{
    end();
}

void TTransaction::start()
{
    if (transaction_)
        return;
    if (!connection_.connected())
        throw Error(QStringLiteral("Chưa kết nối với cơ sở dữ liệu"));
    IMaster* master = connection_.master();
    transaction_ = fbCall(master, [&](ThrowStatusWrapper& st) {
        // Read committed so each command sees what the previous one committed.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
        return connection_.attachment()->startTransaction(&st, sizeof tpb, tpb);
    });
}

void TTransaction::commitRetaining()
{
    if (!transaction_)
        return;
    fbCall(connection_.master(), [&](ThrowStatusWrapper& st) { transaction_->commitRetaining(&st); });
}

void TTransaction::rollbackRetaining()
{
    if (!transaction_)
        return;
    fbCall(connection_.master(), [&](ThrowStatusWrapper& st) { transaction_->rollbackRetaining(&st); });
}

void TTransaction::end()
{
    if (!transaction_)
        return;
    emit aboutToEnd();
    try {
        fbCall(connection_.master(), [&](ThrowStatusWrapper& st) { transaction_->commit(&st); });
    } catch (const Error&) {
        // Every change was committed as it ran; nothing is left to keep.
        try {
            fbCall(connection_.master(), [&](ThrowStatusWrapper& st) { transaction_->rollback(&st); });
        } catch (const Error&) {
            transaction_->release();
        }
    }
    transaction_ = nullptr;
}

} // namespace qen
