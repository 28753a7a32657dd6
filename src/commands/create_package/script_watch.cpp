/*
 * Fills the silent stretches of a running script's log from a second thread. The script's lines
 * and the watch's own both go through append(), which restarts the silence clock under lock_.
 */
#include "script_watch.h"

#include "package_scripts.h"

#include <QFileInfo>

namespace qen {

ScriptWatch::ScriptWatch(PackageScripts& scripts, LogSink& log, QString file, std::chrono::milliseconds silence)
    : scripts_(scripts),
      log_(log),
      file_(std::move(file)),
      silence_(silence),
      lastLine_(std::chrono::steady_clock::now())
{
    lines_.to = &scripts.redirectLog(lines_);
    thread_ = std::thread([this] { watch(); });
}

ScriptWatch::~ScriptWatch()
{
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    stop_.notify_one();
    // Joined without holding lock_, which watch() needs to wake and see stopping_, and before the
    // scripts get their earlier sink back.
    thread_.join();
    scripts_.redirectLog(*lines_.to);
}

void ScriptWatch::Lines::appendLine(const QString& line)
{
    const std::lock_guard guard(watch_.lock_);
    watch_.append(*to, line);
}

void ScriptWatch::append(LogSink& to, const QString& line)
{
    to.appendLine(line);
    lastLine_ = std::chrono::steady_clock::now();
}

void ScriptWatch::watch()
{
    const QString name = QFileInfo(file_).fileName();
    qint64 lastSize = -1;
    std::unique_lock guard(lock_);
    while (!stopping_) {
        stop_.wait_for(guard, std::chrono::milliseconds(250));
        if (stopping_ || std::chrono::steady_clock::now() - lastLine_ < silence_)
            continue;
        const QFileInfo info(file_);
        // A missing file counts as -1, so even an empty one counts as growth when it first
        // appears.
        const qint64 size = info.exists() ? info.size() : -1;
        if (size > lastSize)
            append(log_, QStringLiteral("Đang ghi %1: %2 MB...").arg(name).arg(size >> 20));
        else
            append(log_, QStringLiteral("Đang ghi xuống thiết bị..."));
        lastSize = size;
    }
}

} // namespace qen
