#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

namespace qen::test {

// A program the tests start to read or make files (unzip, isql-fb, gbak, the
// project's own tools), started with posix_spawn rather than QProcess: the
// toolkit's vfork-like child upsets ThreadSanitizer's view of the thread that
// started it, which then reports races that are not there.
struct Spawned {
    int exitCode = -1;  // -1 unless it exited
    int signal = 0;     // the signal that ended it, or 0
    bool timedOut = false;
    QByteArray output;  // standard output, and standard error when merged
    QByteArray errors;  // standard error when not merged

    bool exitedWith(int code) const { return exitCode == code; }
};

struct SpawnOptions {
    QByteArray input;                          // written to its standard input, then closed
    std::map<QString, QString> environment;    // added to this process's (an empty value removes)
    bool mergeErrors = true;                   // standard error into `output`
    int timeoutMs = 120000;                    // then killed, with timedOut
};

// Runs `program` (looked up on PATH when it has no slash) to its end.
Spawned spawnProgram(const QString& program, const QStringList& arguments, const SpawnOptions& options = {});

} // namespace qen::test
