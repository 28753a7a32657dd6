// A child's job is read strictly, whatever the parent sends.
#include "common/errors.h"
#include "common/job_text.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A whole job in its one accepted form: the first line, then a key, one space and the escaped
// value on each line, then end. Values are escaped byte by byte from UTF-8, so "ế" travels as
// %E1%BA%BF and a line break as %0A, and no value can break its line. The tests below compare with
// this text or spoil it, so a change here must keep the fragments they replace.
const QByteArray kGood = "some-job 1\n"
                         "path %2Fk%E1%BA%BFt%20qu%E1%BA%A3%0Ahai\n"
                         "n -42\n"
                         "list 1%2C-2%2C3\n"
                         "flag 1\n"
                         "empty \n"
                         "end\n";

// What a decoder of that kind takes from the fields.
void takeAll(qen::JobFields fields)
{
    // Each take names a key that must be there; the job with the n line removed fails at the next
    // one.
    fields.take("path");
    // The full 64-bit range, so that a number is refused here for not fitting 64 bits at all, not
    // for a narrower limit.
    fields.takeInteger("n", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    fields.takeIntegers("list");
    fields.takeFlag("flag");
    fields.take("empty");
    // Has to come last: it throws while a key is left that nobody took, which is how the extra
    // colour line is caught.
    fields.requireAllTaken();
}

TEST(JobText, TheFormTravelsWhole)
{
    const QByteArray text = qen::encodeJobText("some-job", {{"path", QStringLiteral("/kết quả\nhai")},
                                                            {"n", QStringLiteral("-42")},
                                                            {"list", QStringLiteral("1,-2,3")},
                                                            {"flag", QStringLiteral("1")},
                                                            {"empty", QString()}});
    // Compares the exact bytes, so the order of the keys and the choice of escaped characters are
    // part of the form, not only the values read back.
    EXPECT_EQ(text, kGood) << text.toStdString();
    qen::JobFields fields = qen::parseJobText(text);
    EXPECT_EQ(fields.kind, "some-job");
    EXPECT_EQ(fields.take("path"), QStringLiteral("/kết quả\nhai"));
    EXPECT_EQ(fields.takeInteger("n", -100, 100), -42);
    EXPECT_EQ(fields.takeIntegers("list"), (std::vector<std::int64_t>{1, -2, 3}));
    EXPECT_TRUE(fields.takeFlag("flag"));
    // An empty value is still a key with its space; the same line without the space is refused in
    // the next test.
    EXPECT_EQ(fields.take("empty"), QString());
    EXPECT_NO_THROW(fields.requireAllTaken());
}

// Each spoilt copy of a good job is refused, by the reader or by the fields.
TEST(JobText, EveryJobOutOfFormIsRefused)
{
    // Works on a copy, so the cases do not add up. If a fragment were not found, the text would
    // stay good and its case would fail for want of an error.
    const auto with = [](const char* from, const char* to) { return QByteArray(kGood).replace(from, to); };
    // Some cases sit right at an edge: 9223372036854775808 is one above the largest 64-bit
    // integer, %C0%AF is a slash written in two bytes where one is due, and %ED%A0%80 is half of a
    // surrogate pair.
    const std::pair<const char*, QByteArray> spoilt[] = {
        {"a bad escape", with("%2Fk", "%zzk")},
        {"a bad hex digit", with("%2Fk", "%G1k")},
        {"a trailing %", with("%0Ahai", "%0Ahai%")},
        {"a cut escape", with("%0Ahai", "%0Ahai%4")},
        {"no UTF-8", with("%E1%BA%BF", "%E1%28")},
        {"a lone byte", with("%E1%BA%BF", "%FF")},
        {"an overlong form", with("%E1%BA%BF", "%C0%AF")},
        {"a surrogate", with("%E1%BA%BF", "%ED%A0%80")},
        {"a NUL", with("%0Ahai", "%00hai")},
        {"a raw space", with("%20qu", " qu")},
        {"a raw slash", with("%2Fk", "/k")},
        {"a number with a blank", with("n -42", "n %2042")},
        {"a number with +", with("n -42", "n %2B42")},
        {"a number with a leading zero", with("n -42", "n 042")},
        {"minus zero", with("n -42", "n -0")},
        {"a number too large", with("n -42", "n 9223372036854775808")},
        {"a number and more", with("n -42", "n 42x")},
        {"an empty list item", with("list 1%2C-2%2C3", "list 1%2C%2C3")},
        {"a list ending in a comma", with("list 1%2C-2%2C3", "list 1%2C-2%2C")},
        {"a flag of 2", with("flag 1", "flag 2")},
        {"a key twice", with("n -42\n", "n -42\nn 7\n")},
        {"a key missing", with("n -42\n", "")},
        {"a key unknown", with("end\n", "colour blue\nend\n")},
        {"a key in capitals", with("flag 1", "FLAG 1")},
        {"a line without a value", with("empty \n", "empty\n")},
        {"a line break as CR LF", with("flag 1\n", "flag 1\r\n")},
        {"another form", with("some-job 1", "some-job 2")},
        {"no first line", kGood.mid(kGood.indexOf('\n') + 1)},
        {"no end", kGood.chopped(4)},
        {"an end without its line break", kGood.chopped(1)},
        {"something after the end", kGood + "n 1\n"},
        {"a blank line after the end", kGood + "\n"},
        {"nothing", QByteArray()},
    };
    for (const auto& [what, text] : spoilt)
        EXPECT_THROW(takeAll(qen::parseJobText(text)), qen::Error) << what;
    // The unspoilt job must pass the same two calls, or the refusals above would prove nothing.
    EXPECT_NO_THROW(takeAll(qen::parseJobText(kGood)));
}

// Fed as a pipe gives it, in pieces: a job is whole at its "end" line, and
// a line too long is refused once the limit is passed, in linear time.
TEST(JobText, ReadInPiecesInLinearTimeAndBoundedRoom)
{
    qen::JobTextReader reader;
    for (char c : kGood) {
        // Asked before every byte, the last one included: "end" without its line break does not
        // yet make a job whole.
        EXPECT_FALSE(reader.whole());
        reader.feed(&c, 1);
    }
    EXPECT_TRUE(reader.whole());
    EXPECT_NO_THROW(takeAll(reader.fields()));
    EXPECT_THROW(reader.feed("x", 1), qen::Error) << "nothing may follow the end";

    // A 100 MB line in pipe-sized pieces.
    const QByteArray piece(64 << 10, 'a');
    qen::JobTextReader flood;
    QElapsedTimer t;
    t.start();
    // Counts only pieces that feed has returned from; the piece that makes it throw is not added.
    // The loop would stop by itself after 1,600 pieces of 64 KiB.
    qint64 fed = 0;
    try {
        flood.feed("some-job 1\nkey ", 15);
        for (; fed < (100 << 20); fed += piece.size())
            flood.feed(piece.constData(), piece.size());
        ADD_FAILURE() << "a 100 MB line was taken";
    } catch (const qen::Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("dài quá"))) << e.what();
    }
    // So the reader may not accept more than its limit of this one line before it refuses; the
    // time check below catches a reader that scans the line from its start at each piece.
    EXPECT_LE(fed, qen::JobTextReader::kDefaultLimit);
    EXPECT_LT(t.elapsed(), 1000);

    // A long job in form, at the limit's scale, read in linear time too.
    QByteArray big = "some-job 1\nlist ";
    for (int i = 0; i < 1'000'000; ++i)
        big += QByteArray::number(i) + "%2C";
    // The loop leaves a comma at the end, and a list ending in one is refused; this 0 closes it
    // and makes 1,000,001 items.
    big += "0\nend\n";
    qen::JobTextReader whole;
    // Restarted after the text is built, so only reading and decoding its nearly 9 MB are timed.
    t.start();
    for (qsizetype at = 0; at < big.size(); at += 4096)
        whole.feed(big.constData() + at, std::min<qsizetype>(4096, big.size() - at));
    qen::JobFields fields = whole.fields();
    EXPECT_EQ(fields.takeIntegers("list").size(), 1'000'001u);
    EXPECT_LT(t.elapsed(), 2000);
}

} // namespace
