/*
 * Helpers shared by the benches: one runs an outside program and waits for it, the other replaces
 * a file by a copy, and both turn failure into an exception.
 */
#include "bench_process.h"

#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace qen::bench {

void runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // -1 waits without a time limit. A program that never started also fails here.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + u' ' + arguments.join(u' ') + QStringLiteral(" failed")).toStdString());
}

void copyFresh(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
}

} // namespace qen::bench
