#include "commands/batch_package/unit_worker_process.h"

#include "common/errors.h"
#include "platform/system_error_text.h"

#include <QFile>

namespace qen {

namespace {

QString systemText(const std::error_code& e)
{
    return QString::fromStdString(platform::systemText(e));
}

} // namespace

UnitWorkerProcess::UnitWorkerProcess(const QString& program, const QByteArray& job, Jobs jobs)
    : jobs_(jobs), pendingJob_(job)
{
    if (const std::error_code e = child_.start(QFile::encodeName(program).toStdString()))
        throw Error(QStringLiteral("không chạy được %1: %2").arg(program, systemText(e)));
    quiet_.start();
    sendJob();
}

void UnitWorkerProcess::sendJob()
{
    if (inputClosed_ || jobSent_ >= pendingJob_.size())
        return;
    std::size_t sent = 0;
    const std::error_code e = child_.send(pendingJob_.constData() + jobSent_,
                                          static_cast<std::size_t>(pendingJob_.size() - jobSent_), sent);
    jobSent_ += static_cast<qsizetype>(sent);
    // A worker gone already shows as its answer missing.
    if (e)
        jobSent_ = pendingJob_.size();
    if (jobSent_ >= pendingJob_.size())
        pendingJob_.clear(), jobSent_ = 0;
}

void UnitWorkerProcess::takeAnswer()
{
    char buffer[4096];
    while (!answerEnded_) {
        std::size_t got = 0;
        bool ended = false;
        child_.receive(buffer, sizeof buffer, got, ended);
        if (got > 0) {
            quiet_.start();
            if (!reader_.feed(buffer, static_cast<qsizetype>(got)))
                child_.kill(); // its unit has failed: no use letting it go on
            continue;
        }
        if (ended) {
            reader_.end();
            answerEnded_ = true;
            endJobs(); // nobody answers them any more
        }
        return;
    }
}

void UnitWorkerProcess::pump()
{
    sendJob();
    takeAnswer();
    if (jobs_ == Jobs::One && saidDone())
        endJobs();
    if (!exited_ && child_.ended(exit_)) {
        exited_ = true;
        quiet_.start();
        // A worker that is over needs no more telling.
        endJobs();
        // A process gone whose answer another process still holds open: the answer is over too.
        if (!killedWhy_.isEmpty() && !answerEnded_) {
            reader_.end();
            answerEnded_ = true;
        }
    }
}

void UnitWorkerProcess::kill(const QString& why)
{
    if (killedWhy_.isEmpty())
        killedWhy_ = why;
    child_.kill();
    if (exited_ && !answerEnded_) {
        reader_.end();
        answerEnded_ = true;
    }
}

bool UnitWorkerProcess::saidDone() const
{
    return killedWhy_.isEmpty() && reader_.state() == UnitReplyReader::State::Done && !answerEnded_ && !exited_;
}

bool UnitWorkerProcess::waitsForJob() const
{
    return jobs_ == Jobs::Many && !inputClosed_ && saidDone();
}

void UnitWorkerProcess::sendNext(const QByteArray& job)
{
    if (!waitsForJob() || !reader_.nextAnswer())
        throw Error(QStringLiteral("tiến trình con chưa xong việc trước, không nhận việc mới"));
    pendingJob_ = job;
    jobSent_ = 0;
    quiet_.start();
    sendJob();
}

void UnitWorkerProcess::endJobs()
{
    if (inputClosed_)
        return;
    inputClosed_ = true;
    child_.closeInput();
    pendingJob_.clear();
    jobSent_ = 0;
}

bool UnitWorkerProcess::made() const
{
    return killedWhy_.isEmpty() && reader_.state() == UnitReplyReader::State::Done && !exit_.killed && exit_.code == 0;
}

bool UnitWorkerProcess::failedInForm() const
{
    return killedWhy_.isEmpty() && reader_.state() == UnitReplyReader::State::Failed && !exit_.killed
        && exit_.code != 0;
}

QString UnitWorkerProcess::why() const
{
    if (!killedWhy_.isEmpty())
        return killedWhy_;
    if (reader_.state() == UnitReplyReader::State::Failed)
        return reader_.why();
    const QString ending = exit_.killed ? QStringLiteral("tiến trình con bị dừng bởi tín hiệu %1 (%2)")
                                              .arg(exit_.code)
                                              .arg(QString::fromLocal8Bit(exit_.how.c_str()))
                                        : QStringLiteral("tiến trình con kết thúc với mã %1").arg(exit_.code);
    switch (reader_.state()) {
    case UnitReplyReader::State::Malformed:
        return QStringLiteral("câu trả lời của tiến trình con không đúng dạng (%1); %2").arg(reader_.why(), ending);
    case UnitReplyReader::State::Done:
        return QStringLiteral("%1 sau khi báo xong").arg(ending);
    default:
        return QStringLiteral("%1 mà không báo kết quả").arg(ending);
    }
}

void waitForWorkerProcesses(const std::vector<UnitWorkerProcess*>& processes, int timeoutMs)
{
    std::vector<platform::ChildProcess*> children;
    for (UnitWorkerProcess* p : processes)
        if (!p->over())
            children.push_back(&p->child_);
    if (const std::error_code e = platform::waitForChildren(children, timeoutMs))
        throw Error(QStringLiteral("Lỗi khi chờ các tiến trình con: %1").arg(systemText(e)));
    for (UnitWorkerProcess* p : processes)
        p->pump();
}

} // namespace qen
