// Reading a service's output with made-up answers: what each answer means, and
// that a service which keeps answering "nothing yet" ends the run with an error
// naming the step, through the script's error callback, on a clock of the test's own.

#include "callback_recorder.h"
#include "script_runner.h"
#include "script_texts.h"
#include "service_output.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qen::script::BackendError;
using qen::script::readServiceAnswer;
using qen::script::readServiceOutput;
using qen::script::ServiceAnswer;
using qen::script::ServiceOutputLimits;
using Bytes = std::vector<unsigned char>;

// Lays out an answer as the item code, a two-byte length with the low byte first, the text, the
// extra items in `after`, and the end mark. "one" gives the length bytes 3 and 0. Two bytes hold
// lengths up to 65535, so a longer text would get a wrong length.
Bytes lineAnswer(const std::string& text, std::vector<unsigned char> after = {})
{
    Bytes b = {isc_info_svc_line, static_cast<unsigned char>(text.size() & 0xff),
               static_cast<unsigned char>(text.size() >> 8)};
    for (const char c : text)
        b.push_back(static_cast<unsigned char>(c));
    for (const unsigned char c : after)
        b.push_back(c);
    b.push_back(isc_info_end);
    return b;
}

// What Firebird answers when the query's own timeout passed without a whole line.
const Bytes kTimedOut = lineAnswer("", {isc_info_svc_timeout});
// An empty line alone does not tell a pause from the end: followed by a timeout or not-ready item
// it means "nothing yet", and followed directly by the end mark, as in kEnd, it means the output
// is over.
const Bytes kNotReady = lineAnswer("", {isc_info_data_not_ready});
const Bytes kTruncated = {isc_info_truncated, isc_info_end};
const Bytes kEnd = lineAnswer("");

TEST(ServiceAnswers, EachKindIsReadForWhatItIs)
{
    // The line break at the end of the text is not part of the line that comes back.
    const Bytes line = lineAnswer("gbak:writing data for table DMDV\n");
    const ServiceAnswer a = readServiceAnswer(line.data(), line.size());
    EXPECT_EQ(a.kind, ServiceAnswer::Kind::Line);
    EXPECT_EQ(a.line, "gbak:writing data for table DMDV");
    for (const Bytes& b : {kTimedOut, kNotReady, kTruncated})
        EXPECT_EQ(readServiceAnswer(b.data(), b.size()).kind, ServiceAnswer::Kind::NothingYet);
    EXPECT_EQ(readServiceAnswer(kEnd.data(), kEnd.size()).kind, ServiceAnswer::Kind::End);
}

TEST(ServiceAnswers, UnreadableAnswersAreErrors)
{
    // The empty answer has size 0 and its data() may be null, so the size has to be checked before
    // the first byte is read.
    const Bytes cases[] = {
        {},
        {isc_info_svc_line, 10, 0, 'a', 'b'},   // shorter than its length
        {isc_info_svc_line, 1},                 // no length
        {isc_info_svc_running, 0, 0, isc_info_end}, // an item nobody asked for
    };
    // The sizes 0, 5, 2 and 4 all differ, so the printed size tells which case failed.
    for (const Bytes& b : cases)
        EXPECT_THROW(readServiceAnswer(b.data(), b.size()), BackendError) << b.size();
}

// A service made of answers, on a clock that moves on by `step` with every query.
struct FakeService {
    std::deque<Bytes> answers;
    Bytes whenOver = kNotReady; // what it answers after the given ones
    std::chrono::milliseconds step = 1s;
    ServiceOutputLimits::Clock::time_point clock{};
    int queries = 0;

    // The returned function keeps a pointer to this object, so the object must outlive it and stay
    // where it is. The clock moves before the answer is chosen, so each answer arrives at the new
    // time.
    qen::script::ServiceQuery query()
    {
        return [this](Bytes& answer) {
            ++queries;
            clock += step;
            if (answers.empty()) {
                answer = whenOver;
                return;
            }
            answer = answers.front();
            answers.pop_front();
        };
    }
    // The reader gets the same clock that the queries move. Time therefore passes only by asking,
    // and a limit of ten minutes costs no real waiting.
    ServiceOutputLimits limits(std::chrono::milliseconds quiet)
    {
        ServiceOutputLimits l;
        l.quietLimit = quiet;
        l.now = [this] { return clock; };
        return l;
    }
};

TEST(ServiceOutput, LinesUntilTheEndWithPausesInBetween)
{
    FakeService svc;
    // The four pauses leave no trace in the result: they add neither empty lines nor calls of the
    // sink.
    svc.answers = {lineAnswer("one"), kTimedOut, kNotReady, kTruncated, lineAnswer("two"), kTimedOut, kEnd};
    std::vector<std::string> forwarded;
    const auto lines = readServiceOutput(
        svc.query(), [&](const std::string& l) { forwarded.push_back(l); return true; }, svc.limits(10min),
        "Sao lưu");
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(forwarded, lines);
}

TEST(ServiceOutput, ASinkThatSaysStopGetsNoMoreLinesButTheOutputIsReadToItsEnd)
{
    FakeService svc;
    svc.answers = {lineAnswer("one"), lineAnswer("two"), lineAnswer("three"), kEnd};
    int forwarded = 0;
    // The first call raises the count to 1, and 1 < 1 is false, so the sink says stop at "one".
    // The returned list still holds all three lines, since it does not depend on the sink.
    const auto lines =
        readServiceOutput(svc.query(), [&](const std::string&) { return ++forwarded < 1; }, svc.limits(1min), "x");
    EXPECT_EQ(forwarded, 1);
    EXPECT_EQ(lines.size(), 3u);
}

TEST(ServiceOutput, EachNewLineStartsTheQuietTimeAgain)
{
    // 9 s of silence between lines, over a minute in all, against a limit of 10 s.
    FakeService svc;
    // Eight pauses and a line make nine queries of one second, so ten rounds and the end take 91
    // s. This passes only if the quiet time is counted from the latest line and not from the
    // start.
    for (int i = 0; i < 10; ++i) {
        for (int k = 0; k < 8; ++k)
            svc.answers.push_back(k % 2 ? kTimedOut : kNotReady);
        svc.answers.push_back(lineAnswer("line " + std::to_string(i)));
    }
    svc.answers.push_back(kEnd);
    // A null sink is allowed; the lines are then only returned.
    EXPECT_EQ(readServiceOutput(svc.query(), nullptr, svc.limits(10s), "Phục hồi").size(), 10u);
}

TEST(ServiceOutput, AServiceThatKeepsAnsweringNotReadyFailsOnceTheLimitHasPassed)
{
    for (const Bytes& nothing : {kNotReady, kTimedOut, kTruncated}) {
        FakeService svc;
        svc.answers = {lineAnswer("gbak:readied database for backup")};
        // From here on the service never reports an end, so the quiet limit is the only way out of
        // the loop, whichever kind of pause it repeats.
        svc.whenOver = nothing;
        try {
            readServiceOutput(svc.query(), nullptr, svc.limits(10min), "Sao lưu");
            FAIL() << "no error";
        } catch (const BackendError& e) {
            EXPECT_EQ(std::string(e.what()), "Sao lưu không hoàn tất: bộ máy Firebird ngừng trả lời (không có dòng kết "
                                             "quả mới trong 10 phút) sau dòng \"gbak:readied database for backup\"");
        }
        // The line comes with query 1 at 1 s, and query 601 sets the clock to 601 s. The gap is
        // then exactly 600 s, so reaching the limit is enough to fail.
        EXPECT_EQ(svc.queries, 1 + 600); // one query a second, the last one ten minutes after the line
    }
}

TEST(ServiceOutput, LimitsAreWrittenInTheirLargestWholeUnit)
{
    // 90 s is no whole number of minutes and stays in seconds; 250 ms is less than a second and
    // stays in milliseconds.
    EXPECT_EQ(qen::script::durationText(10min), "10 phút");
    EXPECT_EQ(qen::script::durationText(90s), "90 giây");
    EXPECT_EQ(qen::script::durationText(250ms), "250 ms");
}

// A backend whose backups and restores read a silent service, as FirebirdServices does.
class SilentServices : public qen::script::ServicesBackend {
public:
    void backup(const std::string&, const std::string&, const qen::script::BackupOptions&,
                const LineSink& onLine) override
    {
        read(onLine, "Sao lưu");
    }
    void restore(const std::string&, const std::string&, const qen::script::RestoreOptions&,
                 const LineSink& onLine) override
    {
        read(onLine, "Phục hồi");
    }

private:
    // Each call makes a new service with its clock at zero, so one run's silence does not count in
    // the next. After its one line the service answers "not ready" until the two minutes are used
    // up, and the error leaves through backup or restore into the script runner.
    void read(const LineSink& onLine, const char* step)
    {
        FakeService svc;
        svc.answers = {lineAnswer("gbak: started")};
        readServiceOutput(svc.query(), onLine, svc.limits(2min), step);
    }
};

TEST(ServiceOutput, ASilentServiceIsAnErrorOfItsStatementThroughTheErrorCallback)
{
    using qen::test::CallbackRecorder;
    const qen::script::Callbacks callbacks{CallbackRecorder::onError, CallbackRecorder::onBefore,
                                           CallbackRecorder::onAfter, CallbackRecorder::onProgress};
    const std::string password = "Khong-Phai-Mat-Khau";
    struct Case {
        std::string script;
        const char* error;
    };
    const Case cases[] = {
        {qen::test::backupScript("/a/ZAVEZO10.E", "/a/ZAVEZO.BK", qen::test::backupParams(password)),
         "Sao lưu không hoàn tất: bộ máy Firebird ngừng trả lời (không có dòng kết quả mới trong 2 phút) sau dòng "
         "\"gbak: started\""},
        {qen::test::restoreScript("/a/ZAVEZO.BK", "/a/ZAVEZO10.E.new", qen::test::restoreParams(password)),
         "Phục hồi không hoàn tất: bộ máy Firebird ngừng trả lời (không có dòng kết quả mới trong 2 phút) sau dòng "
         "\"gbak: started\""},
    };
    for (const Case& c : cases) {
        CallbackRecorder rec;
        SilentServices backend;
        // The backend's exception must not come out of this call; it has to arrive as an "error"
        // event instead.
        qen::script::runScript(c.script, callbacks, backend);
        // The count is asserted because the indexes below would run past the end of a shorter
        // list.
        ASSERT_EQ(rec.events.size(), 4u);
        EXPECT_EQ(rec.events[0].kind, "before");
        EXPECT_EQ(rec.events[1].kind, "progress");
        EXPECT_EQ(rec.events[1].first, "gbak: started");
        EXPECT_EQ(rec.events[2].kind, "error");
        EXPECT_EQ(rec.events[2].second, c.error);
        // The statement is handed to the error callback as well, and it contains the parameter
        // string, so the password in it must already be masked.
        EXPECT_NE(rec.events[2].first.find("Password=*****"), std::string::npos) << rec.events[2].first;
        // A failed statement still gets its "after" event, and that comes behind the error.
        EXPECT_EQ(rec.events[3].kind, "after");
        EXPECT_EQ(rec.events[3].second, "0");
    }
}

} // namespace
