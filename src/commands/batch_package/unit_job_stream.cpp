#include "commands/batch_package/unit_job_stream.h"

#include "common/errors.h"
#include "platform/child_process.h"
#include "platform/system_error_text.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace qen {

struct UnitJobStream::State {
    std::mutex mutex; // what follows, between the reading thread and the worker
    std::condition_variable changed;
    JobTextReader reader;
    std::optional<JobFields> job; // whole, not yet taken
    std::optional<QString> error; // the channel's or the job's: nothing more is read
    bool ended = false;           // the channel, between two jobs or inside one
    bool busy = false;            // a job taken or waiting to be: no input may come

    void read(const platform::UniqueHandle& channel, int goneCode);
};

void UnitJobStream::State::read(const platform::UniqueHandle& channel, int goneCode)
{
    std::vector<char> buffer(size_t(64) << 10);
    for (;;) {
        std::size_t got = 0;
        const std::error_code e = platform::readFromParent(channel, buffer.data(), buffer.size(), got, -1);
        const std::lock_guard lock(mutex);
        if (busy)
            std::_Exit(goneCode);
        if (e)
            error = badJobText(QString::fromStdString(platform::systemText(e)));
        else if (got == 0)
            ended = true;
        else
            try {
                reader.feed(buffer.data(), static_cast<qsizetype>(got));
                if (reader.whole()) {
                    job = reader.fields();
                    reader = JobTextReader();
                    busy = true;
                }
            } catch (const Error& bad) {
                error = bad.text();
            }
        changed.notify_all();
        if (error || ended)
            return;
    }
}

UnitJobStream::UnitJobStream(const platform::UniqueHandle& channel, int goneCode) : s_(std::make_shared<State>())
{
    // Detached: it may be blocked in a read when the process ends.
    std::thread([s = s_, &channel, goneCode] { s->read(channel, goneCode); }).detach();
}

std::optional<JobFields> UnitJobStream::next(int deadlineMs)
{
    std::unique_lock lock(s_->mutex);
    const bool came = s_->changed.wait_for(lock, std::chrono::milliseconds(deadlineMs),
                                           [this] { return s_->job || s_->error || s_->ended; });
    if (s_->job) {
        std::optional<JobFields> job = std::move(s_->job);
        s_->job.reset();
        return job;
    }
    if (s_->error)
        throw Error(*s_->error);
    if (!came)
        throw Error(badJobText(QStringLiteral("chưa nhận đủ sau %1 giây").arg(deadlineMs / 1000)));
    if (s_->reader.started())
        throw Error(badJobText(QStringLiteral("thiếu dòng cuối")));
    return std::nullopt;
}

void UnitJobStream::idle()
{
    const std::lock_guard lock(s_->mutex);
    s_->busy = false;
}

} // namespace qen
