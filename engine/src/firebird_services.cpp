#include "firebird_services.h"

#include "client_library.h"
#include "database_probe.h"
#include "fb_handle.h"
#include "firebird_status.h"
#include "system_text.h"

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

// One service run: attach to the service manager, start the action, read
// every output line to the end and detach, whatever happens on the way, so
// no service is left running behind us.
class ServiceRun {
public:
    explicit ServiceRun(const ClientSettings& client)
        : master_(clientMaster(client.clientLib)), status_(master_->getStatus()), st_(status_.get())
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
            // Left early (a caller's exception): let the service finish before detaching.
            const unsigned char items[] = {isc_info_svc_line};
            std::vector<unsigned char> buf(kBufferSize);
            for (int guard = 0; guard < 10'000'000; ++guard) {
                quiet.init();
                service_->query(&quiet, 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()),
                                buf.data());
                if ((quiet.getState() & IStatus::STATE_ERRORS) || buf[0] != isc_info_svc_line ||
                    (buf[1] == 0 && buf[2] == 0))
                    break;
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
    // when the engine reports a failure (after its output has ended).
    ServiceResult run(IXpbBuilder* spb, const ServicesBackend::LineSink& onLine)
    {
        call([&] { service_->start(&st_, spb->getBufferLength(&st_), spb->getBuffer(&st_)); });
        started_ = true;

        ServiceResult result;
        bool forward = true;
        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buf(kBufferSize);
        for (;;) {
            call([&] {
                service_->query(&st_, 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()),
                                buf.data());
            });
            const unsigned char* p = buf.data();
            const unsigned char* end = p + buf.size();
            bool done = false;
            while (p < end && *p != isc_info_end && !done) {
                const unsigned char item = *p++;
                if (item == isc_info_truncated || item == isc_info_data_not_ready)
                    break; // ask again
                if (item != isc_info_svc_line || end - p < 2) {
                    drained_ = true; // an answer we cannot read; the service is past talking to
                    throw BackendError("câu trả lời không đọc được từ dịch vụ Firebird");
                }
                const size_t len = static_cast<size_t>(p[0]) | (static_cast<size_t>(p[1]) << 8);
                p += 2;
                if (len == 0) {
                    done = true;
                    break;
                }
                if (static_cast<size_t>(end - p) < len) {
                    drained_ = true;
                    throw BackendError("câu trả lời không đọc được từ dịch vụ Firebird");
                }
                std::string line(reinterpret_cast<const char*>(p), len);
                p += len;
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                    line.pop_back();
                result.lines.push_back(line);
                if (forward)
                    forward = onLine(line);
            }
            if (done)
                break;
        }
        drained_ = true;
        return result;
    }

private:
    static constexpr size_t kBufferSize = 16 * 1024;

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
    ServiceRun svc(options.client);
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
        ServiceRun svc(options.client);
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
