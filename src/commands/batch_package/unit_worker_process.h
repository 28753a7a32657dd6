#pragma once

#include "unit_reply.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <sys/types.h>

#include <vector>

namespace qen {

// One running worker, its job sent, its answer read as it comes. Nothing
// blocks: the owner waits on pollFds() and calls onReadable() for them.
//
// A worker ends with its owner: the destructor kills one still running and
// reaps it, and a worker whose owner's thread dies is killed by the system
// (the worker asks for that) or sees its input end. Use on one thread.
class UnitWorkerProcess {
public:
    // Starts `program` with the job on its standard input. Throws qen::Error
    // when it cannot be started.
    UnitWorkerProcess(const QString& program, const QByteArray& job);
    ~UnitWorkerProcess();
    UnitWorkerProcess(const UnitWorkerProcess&) = delete;
    UnitWorkerProcess& operator=(const UnitWorkerProcess&) = delete;

    // The answer's pipe (until it ends) and the process's own descriptor
    // (until it is reaped), or -1; the job's socket while some of the job is
    // still to send, else -1.
    int replyFd() const { return replyFd_; }
    int processFd() const { return processFd_; }
    int jobFdToWrite() const { return pendingJob_.isEmpty() ? -1 : jobFd_; }
    // Reads what the pipe holds, reaps the process, or sends more of the job.
    void onReplyReadable();
    void onProcessReadable();
    void onJobWritable();

    // Over: its answer has ended and the process is reaped.
    bool over() const { return replyFd_ < 0 && processFd_ < 0; }
    // Time since the worker last said or did anything.
    qint64 quietMs() const { return quiet_.elapsed(); }
    // Ends a worker that hangs; it is over once reaped.
    void kill(const QString& why);

    // Once over: whether the unit is made, and else why not, in one text.
    bool made() const;
    QString why() const;
    const std::map<QByteArray, QString>& notes() const { return reader_.notes(); }

private:
    pid_t pid_ = -1;
    int jobFd_ = -1;
    int replyFd_ = -1;
    int processFd_ = -1;
    int status_ = 0;
    QString killedWhy_;
    QByteArray pendingJob_; // a large job goes as the worker reads it
    UnitReplyReader reader_;
    QElapsedTimer quiet_;
};

// Waits until one of `processes` has something to read or has ended, or
// `timeoutMs` has passed, and lets each take what it has.
void waitForWorkerProcesses(const std::vector<UnitWorkerProcess*>& processes, int timeoutMs);

} // namespace qen
