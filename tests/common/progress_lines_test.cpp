#include "common/log_sink.h"
#include "common/progress_lines.h"

#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct Lines : qen::LogSink {
    QStringList lines;
    void appendLine(const QString& line) override { lines << line; }
};

// One line at each quarter passed, never the end's, never twice, whatever the steps.
TEST(ProgressLines, QuartersOnceEachAndNotTheEnd)
{
    const struct {
        QList<qint64> done; // of 1000
        QStringList expected;
    } cases[] = {
        {{100, 240, 250, 260, 499, 500, 750, 999, 1000}, {"25%", "50%", "75%"}},
        {{800, 900, 1000}, {"75%"}},
        {{1000}, {}},
        {{300, 200, 300}, {"25%"}}, // going back never says a quarter again
        {{}, {}},
    };
    for (const auto& c : cases) {
        Lines log;
        qen::ProgressLines progress(log, QStringLiteral("%1%"), 1000000);
        for (qint64 d : c.done)
            progress.report(d, 1000);
        EXPECT_EQ(log.lines, c.expected) << c.done.size();
    }
    Lines log;
    qen::ProgressLines progress(log, QStringLiteral("%1%"));
    progress.report(5, 0); // nothing known of the size
    EXPECT_TRUE(log.lines.isEmpty());
}

// A slow step still gets a line every so often between the quarters.
TEST(ProgressLines, ALineEverySoOftenWhileItMovesOnSlowly)
{
    Lines log;
    qen::ProgressLines progress(log, QStringLiteral("%1%"), 20, qen::ProgressLines::Quarters::No);
    progress.report(10, 1000); // not yet due
    QThread::msleep(30);
    progress.report(30, 1000);
    progress.report(40, 1000); // too soon again
    QThread::msleep(30);
    progress.report(30, 1000); // no further on: nothing new to say
    progress.report(600, 1000);
    EXPECT_EQ(log.lines, (QStringList{"3%", "60%"}));
}

} // namespace
