#include "database_probe.h"

#include "client_library.h"
#include "firebird_status.h"
#include "services_backend.h"
#include "system_text.h"

#include <firebird/Interface.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Firebird;

namespace qen::script {

namespace {

// Runs `work` on a fresh attachment, which is detached however `work` ends.
void withAttachment(const ClientSettings& client, const std::string& database,
                    const std::function<void(IMaster*, ThrowStatusWrapper&, IAttachment*)>& work)
{
    IMaster* master = clientMaster(client.clientLib);
    IStatus* status = master->getStatus();
    ThrowStatusWrapper st(status);
    IAttachment* att = nullptr;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        if (!client.user.empty())
            dpb->insertString(&st, isc_dpb_user_name, client.user.c_str());
        if (!client.password.empty())
            dpb->insertString(&st, isc_dpb_password, client.password.c_str());
        IProvider* provider = master->getDispatcher();
        try {
            att = provider->attachDatabase(&st, forFirebird(database).c_str(), dpb->getBufferLength(&st),
                                           dpb->getBuffer(&st));
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        dpb->dispose();
        dpb = nullptr;
        work(master, st, att);
        att->detach(&st);
        att = nullptr;
    } catch (const FbException& e) {
        const std::string text = statusText(master, e.getStatus());
        if (dpb)
            dpb->dispose();
        if (att) {
            CheckStatusWrapper quiet(status);
            att->detach(&quiet);
            if (quiet.getState() & IStatus::STATE_ERRORS)
                att->release();
        }
        status->dispose();
        throw BackendError(text);
    }
    status->dispose();
}

} // namespace

void probeAttach(const ClientSettings& client, const std::string& database)
{
    withAttachment(client, database, [](IMaster*, ThrowStatusWrapper&, IAttachment*) {});
}

DatabaseState probeState(const ClientSettings& client, const std::string& database)
{
    DatabaseState state;
    withAttachment(client, database, [&](IMaster* master, ThrowStatusWrapper& st, IAttachment* att) {
        ITransaction* tra = att->startTransaction(&st, 0, nullptr);
        IStatement* stmt = nullptr;
        IResultSet* rs = nullptr;
        IMessageMetadata* meta = nullptr;
        try {
            stmt = att->prepare(&st, tra, 0,
                                "SELECT CAST((SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE) AS INTEGER),"
                                " CAST((SELECT COUNT(*) FROM RDB$RELATIONS"
                                " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) AS INTEGER)"
                                " FROM RDB$DATABASE",
                                3, IStatement::PREPARE_PREFETCH_METADATA);
            meta = stmt->getOutputMetadata(&st);
            std::vector<unsigned char> row(meta->getMessageLength(&st));
            rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
            if (rs->fetchNext(&st, row.data()) == IStatus::RESULT_OK) {
                std::memcpy(&state.shutdownMode, row.data() + meta->getOffset(&st, 0), sizeof(int));
                std::memcpy(&state.userTables, row.data() + meta->getOffset(&st, 1), sizeof(int));
            }
            rs->close(&st);
            rs = nullptr;
            meta->release();
            meta = nullptr;
            stmt->free(&st);
            stmt = nullptr;
            tra->commit(&st);
        } catch (...) {
            if (rs)
                rs->release();
            if (meta)
                meta->release();
            if (stmt)
                stmt->release();
            IStatus* quietStatus = master->getStatus();
            CheckStatusWrapper quiet(quietStatus);
            tra->rollback(&quiet);
            if (quiet.getState() & IStatus::STATE_ERRORS)
                tra->release();
            quietStatus->dispose();
            throw;
        }
    });
    return state;
}

} // namespace qen::script
