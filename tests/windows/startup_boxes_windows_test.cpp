// The program's start-up on Windows, through the probes (the program with its
// boxes printed; tests/shell/probe_main.cpp): each failure ends in its box and
// its exit code, as on Linux; a missing settings file is named as the one an
// installer puts under %ProgramData%.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    int exitCode = -1;
    QString output;
};

ProbeRun runProbe(const QString& program)
{
    QProcess process;
    QTemporaryDir elsewhere; // start-up must not depend on the current folder
    process.setWorkingDirectory(elsewhere.path());
    process.start(program, {});
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    ProbeRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput()).remove(u'\r').trimmed();
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << program.toStdString();
    return run;
}

QString beside(const char* name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(name) + QStringLiteral(".exe");
}

TEST(WindowsStartup, EachFailureEndsWithItsBoxAndCode)
{
    const struct {
        const char* probe;
        int exitCode;
        QString pattern;
    } cases[] = {
        {"shell_probe", 0, QStringLiteral(R"(^WINDOW\|Quản lý license\|styled\|left to right\|Hủy\nEXIT\|\|0$)")},
        {"shell_probe_no_mydll", 217, QStringLiteral(R"(^ERROR_OK\|Error\|Runtime error 217 at [0-9A-F]{8}\nEXIT\|\|217$)")},
        {"shell_probe_no_connect", 1,
         QStringLiteral(R"(^ERROR_OK\|Application Error\|Exception EIBEScriptError in module shell_probe_no_connect\.exe at [0-9A-F]{16}\.\\r\\nInvalid Library\.\nEXIT\|\|1$)")},
        {"shell_probe_not_a_library", 1,
         QStringLiteral(R"(^ERROR_OK\|Application Error\|Exception EOSError in module shell_probe_not_a_library\.exe at [0-9A-F]{16}\.\\r\\nSystem Error\.  Code: 193\.\\r\\n.*IBEScript\.dll.*\nEXIT\|\|1$)")},
        {"shell_probe_no_style", 0,
         QStringLiteral(R"(^ERROR_CLOSE\|Error\|Style 'Cyan Dusk' not found\nWINDOW\|Quản lý license\|default look\|left to right\|Hủy\nEXIT\|\|0$)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe);
        const ProbeRun run = runProbe(beside(c.probe));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(run.output).hasMatch()) << run.output.toStdString();
    }
}

// With no file beside the program, the file an installer puts under
// %ProgramData% is the one it needs, and the box names it.
TEST(WindowsStartup, WithoutASettingsFileTheBoxNamesTheMachinesOne)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("shell_probe.exe"));
    ASSERT_TRUE(QFile::copy(beside("shell_probe"), program));
    const QString expected = QDir::toNativeSeparators(qEnvironmentVariable("ProgramData"))
        + QStringLiteral("\\qen10lic\\qen10lic.ini");
    ASSERT_FALSE(QFile::exists(expected));
    const ProbeRun run = runProbe(program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, QStringLiteral("ERROR_OK|shell_probe|Không tìm thấy file cài đặt %1.\nEXIT||1").arg(expected));
}

} // namespace
