#pragma once

#include "service_output.h"
#include "services_backend.h"

#include <chrono>

namespace qen::script {

// Backup and restore through the Services API of the embedded engine, inside
// this process. A restore counts only when the backup tool's output ended
// normally and the result opens online with its tables: a truncated backup
// otherwise "restores" into a half-built database left in shutdown. A service
// that prints no new line for quietLimit counts as stopped: the run fails.
class FirebirdServices : public ServicesBackend {
public:
    explicit FirebirdServices(std::chrono::milliseconds quietLimit = kDefaultQuietLimit)
    {
        limits_.quietLimit = quietLimit;
    }

    void backup(const std::string& database, const std::string& backupFile, const BackupOptions& options,
                const LineSink& onLine) override;
    void restore(const std::string& backupFile, const std::string& database, const RestoreOptions& options,
                 const LineSink& onLine) override;

private:
    ServiceOutputLimits limits_;
};

} // namespace qen::script
