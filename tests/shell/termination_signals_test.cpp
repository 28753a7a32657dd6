// The real program, sent a real signal from outside: SIGTERM, SIGINT and
// SIGHUP end it as its close button would, before "2. Open", after it (when
// the embedded engine has put its own handlers in), and during "4. Tạo file",
// where the command runs to its end first and keeps its promises.
#include "sample_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <signal.h>

namespace {

using namespace qen::test;

struct Case {
    const char* step;
    // Compared as a prefix, so "OPENED|" matches "OPENED|40".
    const char* marker; // the driver's line after which the signal goes
    int signal;
};

class TerminationSignals : public ::testing::TestWithParam<Case> {};

// Reads the child's lines as they come, up to `marker` or the deadline.
bool waitForLine(QProcess& p, const QString& marker, QStringList& lines, int ms)
{
    // The lines read are appended to what earlier calls collected, and output after the marker
    // stays in the process's buffer for the next call. Returns false at the deadline or once the
    // child has ended without printing the marker.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        while (p.canReadLine()) {
            lines << QString::fromUtf8(p.readLine()).trimmed();
            if (lines.last().startsWith(marker))
                return true;
        }
        // Tested only after the buffered lines are used up, so a marker printed just before the
        // child ended is still found.
        if (p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(100);
    }
    return false;
}

TEST_P(TerminationSignals, EndTheProgramAsItsCloseButtonDoes)
{
    const Case c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Both names hold non-ASCII letters and the second also a space. Only the source folder is
    // made here.
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    const QString result = tmp.filePath(QStringLiteral("kết quả"));
    ASSERT_TRUE(QDir().mkpath(source));
    // The "missing" step gets no sample database, so Open puts up a box, and the signal arrives
    // while that box is waiting.
    const bool boxes = QString::fromLatin1(c.step) == QStringLiteral("missing");
    if (!boxes) {
        // A fatal failure inside the helper would only leave the helper; this wrapper stops the
        // test as well. The 40 is the row count expected after "OPENED|" below.
        ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 40, 4000));
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SIGNAL_DRIVER));
    env.insert(QStringLiteral("QEN_DRIVER_STEP"), QString::fromLatin1(c.step));
    env.insert(QStringLiteral("QEN_DRIVER_SOURCE"), source);
    env.insert(QStringLiteral("QEN_DRIVER_RESULT"), result);
    program.setProcessEnvironment(env);
    // The child's error output goes straight to the test's own, which keeps it out of the lines
    // searched for markers.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PROGRAM));
    ASSERT_TRUE(program.waitForStarted(10000));

    QStringList lines;
    ASSERT_TRUE(waitForLine(program, QString::fromLatin1(c.marker), lines, 60000)) << lines.join('\n').toStdString();
    if (QString::fromLatin1(c.step) == QStringLiteral("open")) {
        EXPECT_EQ(lines.last(), QStringLiteral("OPENED|40"));
    }
    // Sent only after the marker, so the program is known to have reached the step under test.
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);

    // Between commands at once; during one, once it has ended.
    const bool ended = waitForLine(program, QStringLiteral("ENDED"), lines, 60000) && program.waitForFinished(30000);
    // Noted before the kill below, so the failure message can tell a program that hung from one
    // that ended without printing "ENDED".
    const bool running = program.state() != QProcess::NotRunning;
    if (running)
        program.kill();
    program.waitForFinished(10000);
    // Picks up what the marker search left unread, so the checks and failure messages see the
    // whole output.
    lines += QString::fromUtf8(program.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(ended) << (running ? "still running after the signal" : "ended without closing its window")
                       << " (exit status " << program.exitStatus() << ", code " << program.exitCode() << "):\n"
                       << lines.join('\n').toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Open's one box for the missing master, answered; none elsewhere.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^BOX\\|"))).size(), boxes ? 1 : 0)
        << lines.join('\n').toStdString();

    if (QString::fromLatin1(c.step) == QStringLiteral("package")) {
        // The driver prints this once the log shows the close being put off, which proves the
        // signal arrived during the command and did not cut it short.
        EXPECT_TRUE(lines.contains(QStringLiteral("DEFERRED"))) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("PACKAGED")));
        const QStringList log = lines.filter(QRegularExpression(QStringLiteral("^LOG\\|")));
        ASSERT_FALSE(log.isEmpty());
        // The log must end with the completion message, not with the earlier note about closing.
        EXPECT_EQ(log.last(), QStringLiteral("LOG|Đã thực hiện xong!"));
        int rc = -1;
        runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), result + QStringLiteral("/QEN10LIC.ZIP")}, &rc);
        EXPECT_EQ(rc, 0);
        // Hidden files are listed too, so a leftover temporary file of either kind fails the
        // check.
        EXPECT_EQ(QDir(result).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({"QEN10LIC.ZIP", "ZAVEZO10.E"}));
    }
}

// SIGHUP is not tried during packaging, and the box case runs with SIGTERM alone.
INSTANTIATE_TEST_SUITE_P(
    Program, TerminationSignals,
    ::testing::Values(Case{"start", "READY", SIGTERM}, Case{"start", "READY", SIGINT}, Case{"start", "READY", SIGHUP},
                      Case{"open", "OPENED|", SIGTERM}, Case{"open", "OPENED|", SIGINT},
                      Case{"open", "OPENED|", SIGHUP}, Case{"package", "PACKAGING", SIGTERM},
                      Case{"package", "PACKAGING", SIGINT}, Case{"missing", "BOX|", SIGTERM}),
    [](const auto& p) {
        // Gives each case a readable, unique name such as start_TERM; a signal other than SIGTERM
        // and SIGINT is labelled HUP, so a new one needs its own branch.
        const char* name = p.param.signal == SIGTERM ? "TERM" : p.param.signal == SIGINT ? "INT" : "HUP";
        return std::string(p.param.step) + "_" + name;
    });

} // namespace
