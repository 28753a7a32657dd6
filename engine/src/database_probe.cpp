/*
 * Attaches to a database to see whether that works, or also to read its shutdown mode and count
 * its user relations. Both probes run through withAttachment, which attaches, runs the given work
 * and detaches, and turns a Firebird error from these steps into a BackendError with its text.
 * Objects sit in handles: a successful close, free, commit or detach is followed by forget(), and
 * what an exception leaves behind is released by the handle.
 */
#include "database_probe.h"

#include "code_page_text.h"
#include "fb_client_library.h"
#include "fb_handle.h"
#include "firebird_status.h"
#include "services_backend.h"

#include <firebird/Interface.h>
#include <firebird/Message.h>

#include <functional>

using namespace Firebird;

namespace qen::script {

namespace {

// What probeState reads: both counts come cast to INTEGER and never null.
FB_MESSAGE(StateRow, ThrowStatusWrapper,
           (FB_INTEGER, shutdownMode)
           (FB_INTEGER, userTables));

// Ends an object quietly on the way out of a failure; when even that fails,
// the handle drops our side of it.
template <class T, class End>
void endQuietly(IMaster* master, fb::Handle<T>& object, End end)
{
    if (!object)
        return;
    // A status of its own keeps the error being handled apart from one that end raises, and
    // CheckStatusWrapper records that one instead of throwing.
    const fb::Handle<IStatus> status(master->getStatus());
    CheckStatusWrapper quiet(status.get());
    end(object.get(), &quiet);
    if (!(quiet.getState() & IStatus::STATE_ERRORS))
        object.forget();
}

// Runs `work` on a fresh attachment, which is detached however `work` ends.
void withAttachment(const ClientSettings& client, const std::string& database,
                    const std::function<void(IMaster*, ThrowStatusWrapper&, IAttachment*)>& work)
{
    IMaster* master = clientMaster(client.clientLib);
    const fb::Handle<IStatus> status(master->getStatus());
    ThrowStatusWrapper st(status.get());
    fb::Handle<IAttachment> att;
    try {
        {
            // The inner scope lets go of the parameter block and the provider before work runs.
            // User and password are left out when empty, so no empty value is sent.
            const fb::Handle<IXpbBuilder> dpb(
                master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
            if (!client.user.empty())
                dpb->insertString(&st, isc_dpb_user_name, client.user.c_str());
            if (!client.password.empty())
                dpb->insertString(&st, isc_dpb_password, client.password.c_str());
            const fb::Handle<IProvider> provider(master->getDispatcher());
            att.reset(provider->attachDatabase(&st, forFirebird(database).c_str(), dpb->getBufferLength(&st),
                                             dpb->getBuffer(&st)));
        }
        work(master, st, att.get());
        // Detach stays inside the try, so its failure is reported like one in work.
        att->detach(&st);
        att.forget();
    } catch (const FbException& e) {
        const std::string text = statusText(master, e.getStatus());
        endQuietly(master, att, [](IAttachment* a, CheckStatusWrapper* q) { a->detach(q); });
        throw BackendError(text);
    }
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
        // Declared outside the try so the handler can roll it back; cursor and statement are
        // inside, and unwinding releases them before the rollback.
        fb::Handle<ITransaction> tra(att->startTransaction(&st, 0, nullptr));
        try {
            fb::Handle<IStatement> stmt(att->prepare(&st, tra.get(), 0,
                                                     "SELECT CAST((SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE) AS INTEGER),"
                                                     " CAST((SELECT COUNT(*) FROM RDB$RELATIONS"
                                                     " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) AS INTEGER)"
                                                     " FROM RDB$DATABASE",
                                                     3, IStatement::PREPARE_PREFETCH_METADATA));
            StateRow row(&st, master);
            // Passing the row's own metadata makes Firebird deliver the columns in StateRow's
            // layout.
            fb::Handle<IResultSet> rs(stmt->openCursor(&st, tra.get(), nullptr, nullptr, row.getMetadata(), 0));
            // When no row comes, state keeps its initial values.
            if (rs->fetchNext(&st, row.getData()) == IStatus::RESULT_OK) {
                state.shutdownMode = row->shutdownMode;
                state.userTables = row->userTables;
            }
            // The cursor ends before its statement, and both before the commit. The transaction
            // must be over by the time withAttachment detaches, since Firebird refuses to detach
            // with one open.
            rs->close(&st);
            rs.forget();
            stmt->free(&st);
            stmt.forget();
            tra->commit(&st);
            tra.forget();
        } catch (...) {
            endQuietly(master, tra, [](ITransaction* t, CheckStatusWrapper* q) { t->rollback(q); });
            throw;
        }
    });
    return state;
}

} // namespace qen::script
