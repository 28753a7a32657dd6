// A worker's answer read strictly: what passes, what is malformed, and what a
// note or a failure carries, fed whole and a byte at a time.
#include "commands/batch_package/unit_reply.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using qen::UnitReplyReader;
using State = UnitReplyReader::State;

// One row of the table: the bytes a worker sends, whether its channel ends after them, and the
// state the reader must then show.
struct Answer {
    const char* name;
    QByteArray bytes;
    bool ended;
    State state;
};

// The using directives below put qen::unit_reply's names at global level for lookup. This hello()
// lies in the unnamed namespace, so it is found first and the call is not ambiguous.
QByteArray hello()
{
    return qen::unit_reply::hello();
}

// Rows with the same bytes show what the end alone changes: hello and alive leave the reader
// Working with the end or without it, so Working after the end means that no verdict came. The
// overlong row has neither a newline nor an end: its 70 * 1024 = 71680 letters must be refused on
// length while the line is still arriving.
std::vector<Answer> answers()
{
    using namespace qen::unit_reply;
    return {
        {"done", hello() + alive() + note("copy-bytes", QStringLiteral("12")) + log(QStringLiteral("dòng")) + done(), true,
         State::Done},
        {"failed", hello() + failed(QStringLiteral("hết chỗ")), true, State::Failed},
        {"no last line yet", hello() + alive(), false, State::Working},
        {"ended without a last line", hello() + alive(), true, State::Working},
        {"a stranger's first line", "hello\n" + done(), true, State::Malformed},
        {"nothing said first", done(), true, State::Malformed},
        {"a line after done", hello() + done() + alive(), true, State::Malformed},
        {"a line after failed", hello() + failed(QStringLiteral("x")) + done(), true, State::Malformed},
        {"an unknown line", hello() + "progress 50\n" + done(), true, State::Malformed},
        {"a note key in capitals", hello() + "note Copy 1\n" + done(), true, State::Malformed},
        {"a note key with a digit", hello() + "note key1 1\n" + done(), true, State::Malformed},
        {"a note without a value's space", hello() + "note key\n" + done(), true, State::Malformed},
        {"a note with an empty key", hello() + "note  1\n" + done(), true, State::Malformed},
        {"a cut last line", hello() + "don", true, State::Malformed},
        {"an overlong line", hello() + "log " + QByteArray(70 * 1024, 'a'), false, State::Malformed},
    };
}

void feed(UnitReplyReader& reader, const Answer& a, bool bytewise)
{
    // Byte by byte, a line is spread over many calls, so the reader has to keep the unfinished
    // part between them.
    if (bytewise) {
        for (char c : a.bytes)
            reader.feed(&c, 1);
    } else {
        reader.feed(a.bytes.constData(), a.bytes.size());
    }
    if (a.ended)
        reader.end();
}

TEST(UnitReplyReaderTest, ATableOfAnswersWholeAndByteByByte)
{
    for (bool bytewise : {false, true}) {
        for (const Answer& a : answers()) {
            UnitReplyReader reader;
            feed(reader, a, bytewise);
            EXPECT_EQ(reader.state(), a.state) << a.name << (bytewise ? " (byte by byte)" : "");
            if (a.state == State::Malformed) {
                EXPECT_FALSE(reader.why().isEmpty()) << a.name;
            }
        }
    }
}

TEST(UnitReplyReaderTest, WhatADoneOrFailedAnswerCarries)
{
    using namespace qen::unit_reply;
    UnitReplyReader reader;
    QStringList logged;
    reader.onLogLine([&](const QString& line) { logged << line; });
    // The second value holds a space, a percent sign and a newline, and must come back unchanged:
    // the newline must not cut the note's line in two.
    const QByteArray a = hello() + note("copy-bytes", QStringLiteral("1")) + note("copy-bytes", QStringLiteral("2 %\n")) +
                         log(QStringLiteral("Đã xóa 5 đơn vị")) + done();
    reader.feed(a.constData(), a.size());
    ASSERT_EQ(reader.state(), State::Done);
    ASSERT_EQ(reader.notes().count("copy-bytes"), 1u);
    EXPECT_EQ(reader.notes().at("copy-bytes"), QStringLiteral("2 %\n")) << "the last note of a key counts, decoded";
    EXPECT_EQ(logged, QStringList{QStringLiteral("Đã xóa 5 đơn vị")});

    // The next job's answer: no first line again, the notes its own.
    ASSERT_TRUE(reader.nextAnswer());
    EXPECT_TRUE(reader.notes().empty());
    // No hello() here: a new reader refuses an answer without it, as the row "nothing said first"
    // shows, but nextAnswer() leaves this one past the greeting.
    const QByteArray b = failed(QStringLiteral("Không ghi được file: đĩa đầy"));
    reader.feed(b.constData(), b.size());
    reader.end();
    EXPECT_EQ(reader.state(), State::Failed);
    EXPECT_EQ(reader.why(), QStringLiteral("Không ghi được file: đĩa đầy"));
    EXPECT_FALSE(reader.nextAnswer()) << "after failed a worker only ends";
}

TEST(UnitReplyReaderTest, AFailureWithoutWordsStillSaysSomething)
{
    UnitReplyReader reader;
    // The space is there but no text follows it. The line is still in form, so the state is
    // Failed, not Malformed, and the reader supplies words of its own.
    const QByteArray a = hello() + "failed \n";
    reader.feed(a.constData(), a.size());
    EXPECT_EQ(reader.state(), State::Failed);
    EXPECT_FALSE(reader.why().isEmpty());
}

} // namespace
