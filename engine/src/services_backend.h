#pragma once

#include "service_options.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace qen::script {

// A backup or restore that did not end well; the text is the engine's own.
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the evaluator sends its backups and restores. Each call returns only
// when the work has ended, and throws BackendError when it failed.
class ServicesBackend {
public:
    // Gets each output line as it arrives; returning false stops the
    // forwarding, not the work, which still runs to its end.
    using LineSink = std::function<bool(const std::string& line)>;

    virtual ~ServicesBackend() = default;
    virtual void backup(const std::string& database, const std::string& backupFile, const BackupOptions& options,
                        const LineSink& onLine) = 0;
    virtual void restore(const std::string& backupFile, const std::string& database, const RestoreOptions& options,
                         const LineSink& onLine) = 0;
};

} // namespace qen::script
