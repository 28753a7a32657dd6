#pragma once

#include <QString>

#include <functional>

namespace qen {

class LogSink;
class WorkMonitor;

// The engine's part of "4. Tạo file": the backup of the working copy, its
// restore beside it, and the check that the restored copy opens with its
// units. The files around it (what is removed, replaced, packed) are the
// command's. In the window's process it runs in a child process, where a
// crash or an abort of the engine is only that step's failure.
class CompactionEngine {
public:
    struct Files {
        QString working;  // what is backed up
        QString backup;   // the backup it writes
        QString restored; // where the restore writes; the check opens it
        // The folders of the command, for an engine in another process to
        // check the files against: the master's, and the result folder the
        // three files must lie in.
        QString sourceFolder = {};
        QString resultFolder = {};
    };
    enum class Step { BackUp, Restore, Check };
    struct Result {
        bool done = false;
        Step failedAt = Step::BackUp; // when not done
        // Not done: why, when more is known than the engine's own lines in
        // the log (the check's error, an engine that died).
        QString why;
        // Not done because a stop was asked for (Esc): the step's files are
        // taken back as after a failure, and the log says only that.
        bool stopped = false;
    };

    virtual ~CompactionEngine() = default;
    // The engine's lines go to `log`, one at a time; `monitor` (may be null)
    // is told that the work goes on. Throws qen::Error only for what keeps the
    // engine from starting at all.
    virtual Result compact(const Files& files, LogSink& log, WorkMonitor* monitor) = 0;

    // Told as each step starts, on the thread that called compact().
    void onStep(std::function<void(Step)> handler) { onStep_ = std::move(handler); }

protected:
    void stepStarts(Step step) const
    {
        if (onStep_)
            onStep_(step);
    }

private:
    std::function<void(Step)> onStep_;
};

} // namespace qen
