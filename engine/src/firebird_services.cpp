#include "firebird_services.h"

#include "code_page_text.h"
#include "database_probe.h"
#include "fb_client_library.h"
#include "fb_handle.h"
#include "firebird_status.h"
#include "service_output.h"

#include <firebird/Interface.h>

#include <vector>

using namespace Firebird;

namespace qen::script {

namespace {

// What the backup tool prints when it has finished a restore it believes good.
constexpr std::string_view kRestoreFinished = "finishing, closing, and going home";
// What it prints when the backup ran out before its end (it then asks for the next volume).
constexpr std::string_view kIncompleteMarks[] = {"Backup incomplete", "Done with volume", "Press return"};

struct ServiceResult {
    std::vector<std::string> lines;
};

constexpr std::string_view kBackupStep = "Sao lưu";
constexpr std::string_view kRestoreStep = "Phục hồi";

// One service run: attach to the service manager, start the action, read
// every output line to the end and detach, whatever happens on the way, so
// no service is left running behind us; only one that has stopped answering
// (no new line for the quiet limit) is detached at once and left to end on its own.
class ServiceRun {
public:
    ServiceRun(const ClientSettings& client, const ServiceOutputLimits& limits, std::string_view step)
        : limits_(limits), step_(step), master_(clientMaster(client.clientLib)), status_(master_->getStatus()),
          st_(status_.get())
    {
        try {
            const fb::Handle<IXpbBuilder> spb(
                master_->getUtilInterface()->getXpbBuilder(&st_, IXpbBuilder::SPB_ATTACH, nullptr, 0));
            if (!client.user.empty())
                spb->insertString(&st_, isc_spb_user_name, client.user.c_str());
            if (!client.password.empty())
                spb->insertString(&st_, isc_spb_password, client.password.c_str());
            const fb::Handle<IProvider> provider(master_->getDispatcher());
            service_.reset(provider->attachServiceManager(&st_, "service_mgr", spb->getBufferLength(&st_),
                                                          spb->getBuffer(&st_)));
        } catch (const FbException& e) {
            throw BackendError(statusText(master_, e.getStatus()));
        }
    }

    ~ServiceRun()
    {
        CheckStatusWrapper quiet(status_.get());
        if (started_ && !drained_) {
            // Left early (an error on our side): let the service finish before detaching,
            // as long as it keeps talking.
            try {
                readServiceOutput([&](std::vector<unsigned char>& answer) { query(&quiet, answer); }, nullptr,
                                  limits_, step_);
            } catch (...) {
                // silent, stopped talking, or past talking to: detach all the same
            }
        }
        if (service_) {
            quiet.init();
            service_->detach(&quiet);
            if (!(quiet.getState() & IStatus::STATE_ERRORS))
                service_.forget();
        }
    }

    ServiceRun(const ServiceRun&) = delete;
    ServiceRun& operator=(const ServiceRun&) = delete;

    fb::Handle<IXpbBuilder> startRequest(unsigned char action)
    {
        fb::Handle<IXpbBuilder> spb(call([&] {
            return master_->getUtilInterface()->getXpbBuilder(&st_, IXpbBuilder::SPB_START, nullptr, 0);
        }));
        call([&] { spb->insertTag(&st_, action); });
        return spb;
    }

    // File names only, in the form Firebird reads them.
    void addString(IXpbBuilder* spb, unsigned char tag, const std::string& value)
    {
        call([&] { spb->insertString(&st_, tag, forFirebird(value).c_str()); });
    }

    void addInt(IXpbBuilder* spb, unsigned char tag, int value)
    {
        call([&] { spb->insertInt(&st_, tag, value); });
    }

    void addTag(IXpbBuilder* spb, unsigned char tag)
    {
        call([&] { spb->insertTag(&st_, tag); });
    }

    // Starts the action and hands each output line on; throws BackendError
    // when the engine reports a failure (after its output has ended) or stops
    // answering (limits.quietLimit without a new line).
    ServiceResult run(IXpbBuilder* spb, const ServicesBackend::LineSink& onLine)
    {
        call([&] { service_->start(&st_, spb->getBufferLength(&st_), spb->getBuffer(&st_)); });
        started_ = true;
        ServiceResult result;
        try {
            const ServiceQuery ask = [&](std::vector<unsigned char>& answer) { call([&] { query(&st_, answer); }); };
            result.lines = readServiceOutput(ask, onLine, limits_, step_);
        } catch (const BackendError&) {
            // Failed, unreadable or silent: nothing more to wait for. A silent
            // service is left to end on its own once detached.
            drained_ = true;
            throw;
        }
        drained_ = true;
        return result;
    }

private:
    static constexpr size_t kBufferSize = 16 * 1024;

    // One query for one line; the query returns after kQueryTimeoutSeconds at the latest.
    template <typename Status>
    void query(Status* status, std::vector<unsigned char>& answer)
    {
        static constexpr unsigned char send[] = {isc_info_svc_timeout, 4, 0, kQueryTimeoutSeconds, 0, 0, 0};
        static constexpr unsigned char items[] = {isc_info_svc_line};
        answer.assign(kBufferSize, isc_info_end);
        status->init();
        service_->query(status, sizeof send, send, sizeof items, items, static_cast<unsigned>(answer.size()),
                        answer.data());
        // A CheckStatusWrapper's failure (a ThrowStatusWrapper has thrown already).
        if (status->getState() & IStatus::STATE_ERRORS)
            throw BackendError(statusText(master_, status));
    }

    template <typename F>
    auto call(F f) -> decltype(f())
    {
        try {
            return f();
        } catch (const FbException& e) {
            // The engine reports a failed action from query(), once its output is over.
            drained_ = true;
            throw BackendError(statusText(master_, e.getStatus()));
        }
    }

    const ServiceOutputLimits& limits_;
    std::string step_;
    IMaster* master_;
    fb::Handle<IStatus> status_;
    ThrowStatusWrapper st_;
    fb::Handle<IService> service_;
    bool started_ = false;
    bool drained_ = false;
};

bool contains(const std::string& line, std::string_view part)
{
    return line.find(part) != std::string::npos;
}

} // namespace

void FirebirdServices::backup(const std::string& database, const std::string& backupFile,
                              const BackupOptions& options, const LineSink& onLine)
{
    ServiceRun svc(options.client, limits_, kBackupStep);
    const fb::Handle<IXpbBuilder> spb = svc.startRequest(isc_action_svc_backup);
    svc.addString(spb.get(), isc_spb_dbname, database);
    svc.addString(spb.get(), isc_spb_bkp_file, backupFile);
    int bits = 0;
    if (options.noGarbageCollect)
        bits |= isc_spb_bkp_no_garbage_collect;
    if (options.ignoreLimbo)
        bits |= isc_spb_bkp_ignore_limbo;
    if (options.ignoreChecksums)
        bits |= isc_spb_bkp_ignore_checksums;
    svc.addInt(spb.get(), isc_spb_options, bits);
    svc.addTag(spb.get(), isc_spb_verbose);
    svc.run(spb.get(), onLine);
}

void FirebirdServices::restore(const std::string& backupFile, const std::string& database,
                               const RestoreOptions& options, const LineSink& onLine)
{
    ServiceResult result;
    {
        ServiceRun svc(options.client, limits_, kRestoreStep);
        const fb::Handle<IXpbBuilder> spb = svc.startRequest(isc_action_svc_restore);
        svc.addString(spb.get(), isc_spb_bkp_file, backupFile);
        svc.addString(spb.get(), isc_spb_dbname, database);
        int bits = 0;
        if (options.create)
            bits |= isc_spb_res_create;
        if (options.replace)
            bits |= isc_spb_res_replace;
        if (options.oneAtATime)
            bits |= isc_spb_res_one_at_a_time;
        svc.addInt(spb.get(), isc_spb_options, bits);
        svc.addTag(spb.get(), isc_spb_verbose);
        result = svc.run(spb.get(), onLine);
    } // detached here, so the result can be opened

    std::string incomplete;
    for (const std::string& line : result.lines)
        for (std::string_view mark : kIncompleteMarks)
            if (contains(line, mark) && incomplete.find(line) == std::string::npos)
                incomplete += (incomplete.empty() ? "" : "\n") + line;
    if (!incomplete.empty())
        throw BackendError("Phục hồi không hoàn tất, bản sao lưu bị thiếu hoặc hỏng: " + incomplete);
    bool finished = false;
    for (const std::string& line : result.lines)
        finished = finished || contains(line, kRestoreFinished);
    if (!finished)
        throw BackendError("Phục hồi không hoàn tất: công cụ sao lưu dừng giữa chừng" +
                           (result.lines.empty() ? std::string() : " sau dòng \"" + result.lines.back() + "\""));

    const DatabaseState state = probeState(options.client, database);
    if (state.shutdownMode != 0)
        throw BackendError("Phục hồi không hoàn tất: cơ sở dữ liệu \"" + database +
                           "\" đang ở trạng thái tắt (shutdown mode " + std::to_string(state.shutdownMode) + ")");
    if (state.userTables == 0)
        throw BackendError("Phục hồi không hoàn tất: cơ sở dữ liệu \"" + database + "\" không có bảng dữ liệu nào");
}

} // namespace qen::script
