#pragma once

#include "common/log_sink.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qen {

// While a backup or restore script runs, the engine can write for seconds
// without a progress line (a slow device). For as long as this lives, a line
// comes when the log has been silent a few seconds: how big the file the
// script writes has grown, or, once it grows no more, that the engine waits
// for the device. The script's own lines go through lines(), so that they and
// the watch's go out one at a time and put the watch off.
class ScriptWatch {
public:
    ScriptWatch(LogSink& log, QString file, std::chrono::milliseconds silence = std::chrono::milliseconds(2500));
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

    LogSink& lines() { return lines_; }
    // The next script writes another file.
    void watchFile(QString file);

private:
    class Lines final : public LogSink {
    public:
        explicit Lines(ScriptWatch& watch) : watch_(watch) {}
        void appendLine(const QString& line) override;

    private:
        ScriptWatch& watch_;
    };

    void watch();
    void append(const QString& line); // under the lock

    LogSink& log_;
    QString file_;
    std::chrono::milliseconds silence_;
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point lastLine_;
    Lines lines_{*this};
    std::thread thread_;
};

} // namespace qen
