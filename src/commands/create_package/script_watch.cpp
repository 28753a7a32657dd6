#include "commands/create_package/script_watch.h"

#include <QFileInfo>

namespace qen {

ScriptWatch::ScriptWatch(LogSink& log, QString file, std::chrono::milliseconds silence)
    : log_(log),
      file_(std::move(file)),
      silence_(silence),
      lastLine_(std::chrono::steady_clock::now())
{
    thread_ = std::thread([this] { watch(); });
}

ScriptWatch::~ScriptWatch()
{
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    stop_.notify_one();
    thread_.join();
}

void ScriptWatch::watchFile(QString file)
{
    const std::lock_guard guard(lock_);
    file_ = std::move(file);
}

void ScriptWatch::Lines::appendLine(const QString& line)
{
    const std::lock_guard guard(watch_.lock_);
    watch_.append(line);
}

void ScriptWatch::append(const QString& line)
{
    log_.appendLine(line);
    lastLine_ = std::chrono::steady_clock::now();
}

void ScriptWatch::watch()
{
    QString watched;
    qint64 lastSize = -1;
    std::unique_lock guard(lock_);
    while (!stopping_) {
        stop_.wait_for(guard, std::chrono::milliseconds(250));
        if (stopping_ || std::chrono::steady_clock::now() - lastLine_ < silence_)
            continue;
        if (watched != file_) {
            watched = file_;
            lastSize = -1;
        }
        const QFileInfo info(watched);
        const qint64 size = info.exists() ? info.size() : -1;
        if (size > lastSize)
            append(QStringLiteral("Đang ghi %1: %2 MB...").arg(info.fileName()).arg(size >> 20));
        else
            append(QStringLiteral("Đang ghi xuống thiết bị..."));
        lastSize = size;
    }
}

} // namespace qen
