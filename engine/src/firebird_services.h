#pragma once

#include "services_backend.h"

namespace qen::script {

// Backup and restore through the Services API of the embedded engine, inside
// this process. A restore counts only when the backup tool's output ended
// normally and the result opens online with its tables: a truncated backup
// otherwise "restores" into a half-built database left in shutdown.
class FirebirdServices : public ServicesBackend {
public:
    void backup(const std::string& database, const std::string& backupFile, const BackupOptions& options,
                const LineSink& onLine) override;
    void restore(const std::string& backupFile, const std::string& database, const RestoreOptions& options,
                 const LineSink& onLine) override;
};

} // namespace qen::script
