// A worker's jobs, read one after another from its channel as strictly as one.
#include "commands/batch_package/unit_job_stream.h"

#include "common/errors.h"
#include "common/job_text.h"
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kGone = 3;

// Made when asked: the job text's own constants are another file's statics.
QByteArray aJob()
{
    return qen::encodeJobText("qen10lic-unit-job", {{"tt", QStringLiteral("5")}});
}

// The batch's end of a worker's job channel, the worker's stream on the other.
struct Channel {
    Channel()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        batch.reset(fds[0]);
        worker.reset(fds[1]);
    }
    void send(const QByteArray& bytes) const
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(batch.fd(), bytes.constData() + at, static_cast<size_t>(bytes.size() - at));
            ASSERT_GT(n, 0);
            at += n;
        }
    }
    void end() { batch.reset(); }
    qen::platform::UniqueHandle batch;
    qen::platform::UniqueHandle worker;
};

// The stream outlives the test's channel in its thread: each gets its own, kept.
Channel& newChannel()
{
    return *new Channel;
}

QString refusal(qen::UnitJobStream& jobs, int deadlineMs = 5000)
{
    try {
        jobs.next(deadlineMs);
    } catch (const qen::Error& e) {
        return e.text();
    }
    return QStringLiteral("accepted");
}

TEST(UnitJobStream, JobsComeOneAfterAnotherUntilTheChannelEnds)
{
    Channel& c = newChannel();
    qen::UnitJobStream jobs(c.worker, kGone);
    c.send(aJob());
    const std::optional<qen::JobFields> first = jobs.next(5000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->values.at("tt"), QStringLiteral("5"));
    jobs.idle();
    // Sent in pieces, as a large job goes.
    c.send(aJob().left(7));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c.send(aJob().mid(7));
    EXPECT_TRUE(jobs.next(5000));
    jobs.idle();
    c.end();
    EXPECT_FALSE(jobs.next(5000)) << "the end between two jobs is no job, and no error";
}

TEST(UnitJobStream, AJobOutOfFormIsRefusedAsAFirstOneIs)
{
    const struct {
        const char* name;
        QByteArray sent;
        bool end; // the channel ends after it
        QString refused;
    } cases[] = {
        {"a bad value", QByteArray(aJob()).replace("tt 5", "tt 5%G1"), false, QStringLiteral("không đúng dạng")},
        {"more after its end", aJob() + aJob(), false, QStringLiteral("có dữ liệu sau dòng cuối")},
        {"longer than the limit", "qen10lic-unit-job 1\ntt " + QByteArray(qen::JobTextReader::kDefaultLimit, '1'),
         false, QStringLiteral("dài quá")},
        {"the channel ends inside it", aJob().left(aJob().size() - 2), true, QStringLiteral("thiếu dòng cuối")},
        {"no first line", "end\n", false, QStringLiteral("thiếu dòng đầu")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Channel& channel = newChannel();
        qen::UnitJobStream jobs(channel.worker, kGone);
        channel.send(aJob());
        ASSERT_TRUE(jobs.next(5000));
        jobs.idle();
        std::thread sender([&] {
            channel.send(c.sent);
            if (c.end)
                channel.end();
        });
        QElapsedTimer t;
        t.start();
        const QString why = refusal(jobs);
        sender.join();
        EXPECT_TRUE(why.contains(c.refused)) << why.toStdString();
        EXPECT_LT(t.elapsed(), 4000) << "refused as it comes, not at the deadline";
    }
}

// A job that never ends, or never comes, fails at its deadline.
TEST(UnitJobStream, AJobNotWholeInTimeIsRefused)
{
    for (const QByteArray& sent : {aJob().left(aJob().size() - 2), QByteArray()}) {
        Channel& c = newChannel();
        qen::UnitJobStream jobs(c.worker, kGone);
        c.send(sent);
        QElapsedTimer t;
        t.start();
        const QString why = refusal(jobs, 300);
        EXPECT_TRUE(why.contains(QStringLiteral("chưa nhận đủ"))) << why.toStdString();
        EXPECT_GE(t.elapsed(), 290);
    }
}

// While a job is under way the batch sends nothing: anything on the channel,
// or its end, means the batch is gone or wants the worker gone.
TEST(UnitJobStreamDeathTest, InputDuringAJobEndsTheWorker)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool end : {false, true}) {
        SCOPED_TRACE(end ? "its end" : "more input");
        EXPECT_EXIT(
            {
                Channel& c = newChannel();
                qen::UnitJobStream jobs(c.worker, kGone);
                c.send(aJob());
                if (!jobs.next(5000))
                    std::_Exit(0);
                if (end)
                    c.end();
                else
                    c.send(aJob());
                std::this_thread::sleep_for(std::chrono::seconds(10));
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(kGone), "");
    }
}

} // namespace
