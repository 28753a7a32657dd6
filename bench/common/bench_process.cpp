#include "bench_process.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace qen::bench {

void runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // The engine of this process has its lock folder as /proc/self/fd/N, which
    // in the tool would be another thing: the tool gets the user's lock folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value(QStringLiteral("FIREBIRD_LOCK")).startsWith(QStringLiteral("/proc/self/fd/"))
        && env.contains(QStringLiteral("QEN10LIC_LOCK_PARENT")))
        env.insert(QStringLiteral("FIREBIRD_LOCK"), env.value(QStringLiteral("QEN10LIC_LOCK_PARENT")));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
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
