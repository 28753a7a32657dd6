// The time a long step's progress lines say: for how long it has run and,
// once part of a known amount is done, about how long it has left.
#include "common/log_sink.h"
#include "common/progress_lines.h"
#include "common/step_clock.h"
#include "common/work_monitor.h"

#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(StepClock, SaysTheTimeRunAndTheTimeLeft)
{
    const struct {
        qint64 elapsedMs, done, total;
        const char* said;
    } cases[] = {
        {1999, 10, 100, ""}, // a short step says nothing of time
        {2000, 0, 0, " (đã chạy 0:02)"},
        {12000, 0, 100, " (đã chạy 0:12)"},       // nothing done yet: no guess
        {12000, 40, 100, " (đã chạy 0:12, còn khoảng 0:18)"},
        {12500, 40, 100, " (đã chạy 0:12, còn khoảng 0:19)"}, // 18.75 s left, up to whole seconds
        {10000, 3, 4, " (đã chạy 0:10, còn khoảng 0:04)"},
        {10000, 100, 100, " (đã chạy 0:10)"},      // done: nothing left to guess
        {10000, 150, 100, " (đã chạy 0:10)"},
        {65000, 1, 1000, " (đã chạy 1:05, còn khoảng 18:02:15)"},
        {3600000, 5, 10, " (đã chạy 1:00:00, còn khoảng 1:00:00)"},
        {61 * 60000 + 5000, 0, 0, " (đã chạy 1:01:05)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qen::StepClock::said(c.elapsedMs, c.done, c.total), QString::fromUtf8(c.said))
            << c.elapsedMs << " " << c.done << "/" << c.total;
    EXPECT_EQ(qen::StepClock::duration(0), QStringLiteral("0:00"));
    EXPECT_EQ(qen::StepClock::duration(-5), QStringLiteral("0:00"));
    EXPECT_EQ(qen::StepClock::duration(599999), QStringLiteral("9:59"));
    EXPECT_EQ(qen::StepClock::duration(36000000), QStringLiteral("10:00:00"));
}

struct Lines : qen::LogSink {
    QStringList lines;
    void appendLine(const QString& line) override { lines << line; }
};

struct Shown : qen::WorkMonitor {
    QList<QPair<qint64, qint64>> seen;
    void pulse() override {}
    bool stopRequested() const override { return false; }
    void progress(std::int64_t done, std::int64_t total) override { seen.append({done, total}); }
};

// Every report reaches the monitor (the taskbar button); once the step has
// run a while, its lines say for how long and about how long is left.
TEST(StepClock, ProgressLinesSayTheTimeOnceTheStepIsLong)
{
    Lines log;
    Shown shown;
    qen::ProgressLines lines(log, QStringLiteral("Đang chép %1%..."), 1000000, qen::ProgressLines::Quarters::Yes,
                             &shown);
    lines.report(300, 1000);
    ASSERT_EQ(log.lines, QStringList{QStringLiteral("Đang chép 25%...")});
    QThread::msleep(static_cast<unsigned long>(qen::StepClock::kLongMs) + 100);
    lines.report(500, 1000);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[1].startsWith(QStringLiteral("Đang chép 50%... (đã chạy 0:0"))) << log.lines[1].toStdString();
    EXPECT_TRUE(log.lines[1].contains(QStringLiteral(", còn khoảng 0:0"))) << log.lines[1].toStdString();
    lines.report(1000, 1000);
    EXPECT_EQ(shown.seen, (QList<QPair<qint64, qint64>>{{300, 1000}, {500, 1000}, {1000, 1000}}));
    EXPECT_EQ(log.lines.size(), 2) << "the step's end is its own line";
}

} // namespace
