#pragma once

#include "commands/batch_package/unit_reply.h"
#include "platform/child_process.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <map>
#include <vector>

namespace qen {

// A worker that says nothing for this long is taken for hung and ended: the
// engine tells it of its progress every few seconds at most, and a sound
// worker on a loaded machine was seen quiet for over 4 s.
inline constexpr int kWorkerQuietLimitSeconds = 300;

// One running worker, its job sent, its answer read as it comes. Nothing
// blocks: waitForWorkerProcesses waits on many and lets each take what came
// (pump).
//
// A worker for one job is told it has no other once it says done, and ends.
// One for many jobs waits after each done for the next (sendNext) or for the
// end of its jobs (endJobs); its answer is then the current job's.
//
// A worker ends with its owner: the destructor kills one still running and
// reaps it, and a worker whose owner dies is killed by the system or sees
// its input end (platform/child_process.h). Use on one thread.
class UnitWorkerProcess {
public:
    enum class Jobs { One, Many };

    // Starts `program` with the job on its standard input. Throws qen::Error
    // when it cannot be started.
    UnitWorkerProcess(const QString& program, const QByteArray& job, Jobs jobs = Jobs::One);
    UnitWorkerProcess(const UnitWorkerProcess&) = delete;
    UnitWorkerProcess& operator=(const UnitWorkerProcess&) = delete;

    // Sends more of the job, takes what the worker said, reaps it once ended.
    void pump();

    // Over: its answer has ended and the process is reaped.
    bool over() const { return answerEnded_ && exited_; }
    // Time since the worker last said or did anything.
    qint64 quietMs() const { return quiet_.elapsed(); }
    // Ends a worker that hangs; it is over once reaped.
    void kill(const QString& why);

    // Many jobs: the current job's answer said done, and the worker lives on,
    // waiting for the next job or the end of its jobs.
    bool waitsForJob() const;
    // Once it waits: the next job; its answer starts afresh.
    void sendNext(const QByteArray& job);
    // No more jobs: the worker ends, and its last answer holds once it is over.
    void endJobs();

    // Once over: whether the unit is made, and else why not, in one text.
    bool made() const;
    // Once over: it answered in form that it failed and ended so; it has then
    // put back what it changed. Otherwise (killed, crashed, an answer out of
    // form) what it did is not known.
    bool failedInForm() const;
    QString why() const;
    const std::map<QByteArray, QString>& notes() const { return reader_.notes(); }
    // The worker's log lines, as they are read.
    void onLogLine(std::function<void(const QString&)> handler) { reader_.onLogLine(std::move(handler)); }

private:
    friend void waitForWorkerProcesses(const std::vector<UnitWorkerProcess*>&, int);
    void sendJob();
    void takeAnswer();
    bool saidDone() const;

    platform::ChildProcess child_;
    Jobs jobs_;
    bool inputClosed_ = false;
    QByteArray pendingJob_; // a large job goes as the worker reads it
    qsizetype jobSent_ = 0;
    bool answerEnded_ = false;
    bool exited_ = false;
    platform::ChildExit exit_;
    QString killedWhy_;
    UnitReplyReader reader_;
    QElapsedTimer quiet_;
};

// Waits until one of `processes` has something to read or has ended, or
// `timeoutMs` has passed, and lets each take what it has.
void waitForWorkerProcesses(const std::vector<UnitWorkerProcess*>& processes, int timeoutMs);

} // namespace qen
