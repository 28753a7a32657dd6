#include "shell/command_runner.h"
#include "shell/error_box.h"
#include "common/errors.h"
#include "recording_dialogs.h"
#include "bridge/bridge_errors.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ErrorBox, TitleIsTheExecutableNameUpToItsFirstFullStopWithTheRestInLowerCase)
{
    // The name is cut at its first full stop, then all but the first letter go to lower case:
    // "QEN10.Lic.exe" becomes "QEN10" and then "Qen10". The first letter stays as it is, and a
    // name that starts with a full stop leaves nothing.
    const struct {
        const char* file;
        const char* title;
    } cases[] = {
        {"QuanLyLicense", "Quanlylicense"},
        {"QuanLyLicense.exe", "Quanlylicense"},
        {"QEN10.Lic.exe", "Qen10"},
        {"quanLyLicense", "quanlylicense"},
        {"Đơn.exe", "Đơn"},
        {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qen::applicationTitle(QString::fromUtf8(c.file)), QString::fromUtf8(c.title)) << c.file;
}

TEST(ErrorBox, FullStopIsAddedOnlyAfterACharacterAboveTheFullStop)
{
    // The last character's code is compared with that of the full stop, 0x2E. The slash is 0x2F
    // and gets one, as do the colon and the question mark, while the hyphen, 0x2D, and the comma,
    // 0x2C, do not. An empty text has no last character and stays empty.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Invalid Library", "Invalid Library."},
        {"Đã có lỗi", "Đã có lỗi."},
        {"Ends in a full stop.", "Ends in a full stop."},
        {"Ends in a space ", "Ends in a space "},
        {"Ends in a bang!", "Ends in a bang!"},
        {"Ends in a comma,", "Ends in a comma,"},
        {"Ends in a hyphen-", "Ends in a hyphen-"},
        {"(Ends in a parenthesis)", "(Ends in a parenthesis)"},
        {"Ends in a quote\"", "Ends in a quote\""},
        {"Ends in a line break\n", "Ends in a line break\n"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Ends in a digit 7", "Ends in a digit 7."},
        {"Ends in a colon:", "Ends in a colon:."},
        {"Ends in a question?", "Ends in a question?."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qen::withFullStop(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(ErrorBox, ApplicationErrorNamesKindModuleAndAddressThenTheTextOnItsOwnLine)
{
    const QString text = qen::applicationErrorText(QStringLiteral("EOSError"), QStringLiteral("QuanLyLicense"),
                                                   reinterpret_cast<const void*>(0x1234abcd),
                                                   QStringLiteral("System Error.  Code: 2.\r\nNo such file"));
    // The address has two digits for each byte of a pointer, so a 64-bit build expects
    // 000000001234ABCD.
    const QString address = QStringLiteral("1234ABCD").rightJustified(int(sizeof(void*) * 2), u'0');
    // The full stop after "No such file" is not in the text passed in; it is added by the same
    // rule as for other boxes.
    EXPECT_EQ(text, QStringLiteral("Exception EOSError in module QuanLyLicense at %1.\r\n"
                                   "System Error.  Code: 2.\r\nNo such file.")
                        .arg(address));
}

TEST(ErrorBox, RuntimeErrorHasEightHexDigits)
{
    EXPECT_EQ(qen::runtimeErrorText(217, reinterpret_cast<const void*>(0x0040a1b2)),
              QStringLiteral("Runtime error 217 at 0040A1B2"));
    static const QRegularExpression shape(QStringLiteral("^Runtime error 217 at [0-9A-F]{8}$"));
    // A stack address may need more than eight digits on a 64-bit system, and the text must still
    // have exactly eight.
    int local = 0;
    EXPECT_TRUE(shape.match(qen::runtimeErrorText(217, &local)).hasMatch());
}

TEST(ErrorBox, KindIsTheClassNameWithoutNamespaces)
{
    EXPECT_EQ(qen::exceptionKind(qen::EOSError(2, "x")), QStringLiteral("EOSError"));
    EXPECT_EQ(qen::exceptionKind(qen::EIBEScriptError("x")), QStringLiteral("EIBEScriptError"));
    // Namespaces are dropped for standard exceptions as well, so std:: does not show.
    EXPECT_EQ(qen::exceptionKind(std::runtime_error("x")), QStringLiteral("runtime_error"));
    // The program's own errors keep their Vietnamese text; the others give what().
    EXPECT_EQ(qen::exceptionText(qen::Error(QStringLiteral("Lỗi đọc"))), QStringLiteral("Lỗi đọc"));
    EXPECT_EQ(qen::exceptionText(std::runtime_error("plain")), QStringLiteral("plain"));
}

TEST(ErrorBox, OsErrorCarriesCodeAndTrimmedSystemText)
{
    EXPECT_EQ(qen::EOSError::message(2, QStringLiteral("No such file or directory")),
              QStringLiteral("System Error.  Code: 2.\r\nNo such file or directory"));
    // Blanks, line breaks and full stops are trimmed from the end only, so the one in "lib.dll"
    // stays.
    EXPECT_EQ(qen::EOSError::message(8, QStringLiteral("lib.dll: invalid ELF header. \r\n..")),
              QStringLiteral("System Error.  Code: 8.\r\nlib.dll: invalid ELF header"));
    // Code 0 means there is no system error to name, so a fixed sentence takes the place of the
    // text passed in.
    EXPECT_EQ(qen::EOSError::message(0, QStringLiteral("ignored")), QStringLiteral("A call to an OS function failed"));
}

TEST(CommandRunner, ShowsEveryErrorButTheSilentAbortAndReturnsNormally)
{
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* shown; // nullptr: no box
    };
    // The shown texts include the full stop rule: "disk full" gains one and "Xong." does not get a
    // second. A thrown int has no text of its own, so it gets the general message.
    const Case cases[] = {
        {"success", [] {}, nullptr},
        {"silent abort", [] { throw qen::SilentAbort(); }, nullptr},
        {"own error", [] { throw qen::Error(QStringLiteral("Không mở được file")); }, "Không mở được file."},
        {"own error with stop", [] { throw qen::Error(QStringLiteral("Xong.")); }, "Xong."},
        {"standard error", [] { throw std::runtime_error("disk full"); }, "disk full."},
        {"anything else", [] { throw 42; }, "Lỗi không xác định."},
    };
    for (const Case& c : cases) {
        RecordingDialogs dialogs;
        EXPECT_NO_THROW(qen::runCommand(dialogs, QStringLiteral("Quanlylicense"), c.command)) << c.name;
        if (!c.shown) {
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << c.name;
            continue;
        }
        // Must stop the test when there is no box, since the lines below index the first one.
        ASSERT_EQ(dialogs.boxes.size(), 1) << c.name;
        EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("error")) << c.name;
        EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Quanlylicense")) << c.name;
        EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.shown)) << c.name;
    }
}

} // namespace
