/*
 * Checks how ScriptLines cuts text into lines and joins them again: CR, LF and CRLF each end a
 * line on the way in, and CRLF follows every line on the way out. A table of texts drives the
 * splitting, and a separate test covers replacing, appending and clearing.
 */
#include "bridge/script_lines.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    QString text;
    QStringList lines;
};

class ScriptLinesSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ScriptLinesSplit, SplitsAtEveryLineBreakAndHandsBackCrLf)
{
    qen::ScriptLines script;
    script.setText(GetParam().text);
    EXPECT_EQ(script.lines(), GetParam().lines);

    QString expected;
    // Even a last line without a break gets one: "a\nb" comes back as "a\r\nb\r\n".
    for (const QString& line : GetParam().lines)
        expected += line + QStringLiteral("\r\n");
    EXPECT_EQ(script.text(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptLinesSplit,
    ::testing::Values(SplitCase{"empty", QString(), {}},
                      SplitCase{"loneCr", QStringLiteral("a\r  b\rc"), {"a", "  b", "c"}},
                      SplitCase{"crLf", QStringLiteral("a\r\nb"), {"a", "b"}},
                      SplitCase{"loneLf", QStringLiteral("a\nb"), {"a", "b"}},
                      SplitCase{"lfThenCrIsTwoBreaks", QStringLiteral("a\n\rb"), {"a", "", "b"}},
                      SplitCase{"trailingBreakOpensNoLine", QStringLiteral("a\r"), {"a"}},
                      SplitCase{"blankLinesKept", QStringLiteral("\r\ra\r\n\r\n"), {"", "", "a", ""}},
                      SplitCase{"onlyBreak", QStringLiteral("\r\n"), {""}},
                      SplitCase{"vietnamese", QStringLiteral("Lỗi\rđã xong"), {"Lỗi", "đã xong"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ScriptLines, SetTextReplacesAndAssignOfListKeepsLines)
{
    qen::ScriptLines script;
    script.setText(QStringLiteral("old\rlines"));
    script.assign(QStringLiteral("new"));
    EXPECT_EQ(script.lines(), QStringList{"new"});

    script.assign(QStringList{"x", "y"});
    script.append(QStringLiteral("z"));
    EXPECT_EQ(script.text(), QStringLiteral("x\r\ny\r\nz\r\n"));

    script.clear();
    EXPECT_TRUE(script.isEmpty());
    EXPECT_EQ(script.text(), QString());
}

} // namespace
