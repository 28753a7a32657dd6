#pragma once

// A stand-in for the Firebird services, for tests and the fuzzer: records
// each call, feeds a few output lines to the sink and fails on request.

#include "services_backend.h"

#include <string>
#include <vector>

namespace qen::script {

class RecordingBackend : public ServicesBackend {
public:
    struct Call {
        std::string kind; // "backup" or "restore"
        std::string from;
        std::string to;
        ClientSettings client;
    };

    std::vector<Call> calls;
    std::vector<std::string> lines = {"gbak:line one", "gbak:line two", "gbak:line three"};
    std::string failFor = "missing"; // a source path containing this fails

    void backup(const std::string& database, const std::string& backupFile, const BackupOptions& options,
                const LineSink& onLine) override
    {
        record("backup", database, backupFile, options.client, onLine);
    }
    void restore(const std::string& backupFile, const std::string& database, const RestoreOptions& options,
                 const LineSink& onLine) override
    {
        record("restore", backupFile, database, options.client, onLine);
    }

private:
    void record(const char* kind, const std::string& from, const std::string& to, const ClientSettings& client,
                const LineSink& onLine)
    {
        calls.push_back({kind, from, to, client});
        bool forward = true;
        for (const std::string& line : lines)
            if (forward)
                forward = onLine(line);
        if (!failFor.empty() && from.find(failFor) != std::string::npos)
            throw BackendError("I/O error during \"open\" operation for file \"" + from + "\"");
    }
};

} // namespace qen::script
