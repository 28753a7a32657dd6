#pragma once

#include "common/command_outcome.h"

#include <QObject>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

namespace qen {

class LogSink;
class PackageScripts;
class TIBEScriptComponent;

// The one thread the window's long commands run on, one at a time, so that
// the window's thread only paints and takes input. A job gets what it needs
// when it is handed over (paths, rows, the connection while the list leaves
// it alone); its end comes back to the window's thread as a queued call,
// after every log line it wrote, with its outcome or the error it threw.
//
// The thread has a script engine bridge and scripts of its own, built on it
// when the worker is made (the bridge is used on the thread that built it);
// the scripts' lines go to the log given.
class CommandWorker final : public QObject {
    Q_OBJECT
public:
    struct End {
        CommandOutcome outcome;
        std::exception_ptr error; // null when the job returned
    };
    using Job = std::function<CommandOutcome()>;

    // Throws what building the bridge threw.
    explicit CommandWorker(LogSink& scriptLog, QObject* parent = nullptr);
    // Waits for a job under way, then lets the bridge go on its thread.
    ~CommandWorker() override;

    // From the thread that made the worker, while no job runs: `done` runs
    // there once `job` has ended on the worker's thread.
    void start(Job job, std::function<void(const End&)> done);
    bool running() const { return running_; }

    // For jobs, on the worker's thread only.
    PackageScripts& scripts() { return *scripts_; }

private:
    QThread thread_;
    QObject* onThread_ = nullptr; // lives on thread_: jobs are queued to it
    std::unique_ptr<TIBEScriptComponent> bridge_;
    std::unique_ptr<PackageScripts> scripts_;
    bool running_ = false;
};

} // namespace qen
