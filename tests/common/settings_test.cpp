/*
 * Writes small INI files and reads them through qen::Settings, checking which values come back
 * whole and which are refused. An error must lead the reader to the file, line or key without
 * showing the password. The last test leaves the temporary files and reads the settings named by
 * QEN_SHIPPED_SETTINGS.
 */
#include "common/errors.h"
#include "common/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

class SettingsFile : public ::testing::Test {
protected:
    // Must stay declared before path, whose initial value is built from it. Each test gets a new
    // directory, so no file is there until write is called.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("qen10lic.ini"));

    // Replaces the whole file; it is flushed and closed when f goes out of scope, before a
    // Settings reads it. A failed ASSERT leaves only this helper, and the test goes on.
    void write(const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

TEST_F(SettingsFile, QuotedValuesAreKeptWhole)
{
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"ScriptPassword=maplefern", "maplefern"},
        {"ScriptPassword = maplefern \t", "maplefern"},
        {"ScriptPassword=\"maple;fern7\"", "maple;fern7"},
        {"ScriptPassword=\"maple;fern7\" ; a comment", "maple;fern7"},
        {"ScriptPassword=\" two ends \"", " two ends "},
        {"ScriptPassword=\"say \\\"hi\\\" \\\\o/\"", "say \"hi\" \\o/"},
        {"ScriptPassword=a,b", "a,b"},
        {"ScriptPassword=p#w=x'y", "p#w=x'y"},
        {"ScriptPassword=Mật khẩu", "Mật khẩu"},
    };
    for (const auto& c : cases) {
        write(QByteArray("; comment\r\n# another\r\n[Database]\r\nConnectionPassword=x\r\n") + c.line + "\r\n");
        EXPECT_EQ(qen::Settings(path).scriptPassword(), QString::fromUtf8(c.value)) << c.line;
        EXPECT_NO_THROW(qen::Settings(path).check()) << c.line;
    }
}

// A value that another reader would cut, or that is not closed, is an error
// that names the file, the line and the key, never the value, wherever the
// line stands in the file.
TEST_F(SettingsFile, ACutOrBrokenValueIsAnErrorThatDoesNotShowIt)
{
    // Lines count from 1, section headers included. In the last case both passwords are good and
    // the cut value belongs to another section, yet reading either one must fail.
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"[Database]\nConnectionPassword=x\nScriptPassword=maple;fern7\n", 3},
        {"[Database]\nScriptPassword=maple ;fern7\nConnectionPassword=x\n", 2},
        {"[Database]\nConnectionPassword=x\nScriptPassword=\"maple;fern7\n", 3},
        {"[Database]\nConnectionPassword=x\nScriptPassword=\"maple\"fern7\n", 3},
        {"[Other]\nNote=maple;fern7\n[Database]\nConnectionPassword=x\nScriptPassword=y\n", 2},
    };
    for (const auto& c : cases) {
        write(c.text);
        // The plus turns each lambda into a plain function pointer; without it the three would
        // have different types and could not share one list.
        for (const auto& read : {+[](const qen::Settings& s) { s.check(); },
                                 +[](const qen::Settings& s) { s.scriptPassword(); },
                                 +[](const qen::Settings& s) { s.connectionPassword(); }}) {
            try {
                // The Settings is built inside the try, so the test holds whether the constructor
                // or the read throws.
                read(qen::Settings(path));
                ADD_FAILURE() << "accepted: " << c.text;
            } catch (const qen::Error& e) {
                EXPECT_TRUE(e.text().contains(path)) << e.what();
                EXPECT_TRUE(e.text().contains(QStringLiteral("dòng %1").arg(c.line))) << e.what();
                // Both halves are looked for, since a message could give away the part before the
                // semicolon as well as the part after it.
                EXPECT_FALSE(e.text().contains(QStringLiteral("fern7"))) << e.what();
                EXPECT_FALSE(e.text().contains(QStringLiteral("maple"))) << e.what();
            }
        }
    }
}

TEST_F(SettingsFile, MissingFileOrKeyIsNamed)
{
    // Nothing has been written yet, so this is the missing file.
    EXPECT_THROW(qen::Settings(path).check(), qen::Error);
    // Starts with a UTF-8 byte order mark and mixes both kinds of line end; the section after it
    // must still be found. ScriptPassword stands under Other, where it does not count.
    write("\xEF\xBB\xBF; saved by a Windows editor\r\n[Database]\nConnectionPassword=x\n[Other]\nScriptPassword=y\n");
    EXPECT_EQ(qen::Settings(path).connectionPassword(), QStringLiteral("x"));
    try {
        qen::Settings(path).check();
        FAIL() << "a key of another section was taken";
    } catch (const qen::Error& e) {
        // The message names the key with the section it was found in, so a misplaced line can be
        // spotted.
        EXPECT_TRUE(e.text().contains(QStringLiteral("Other/ScriptPassword"))) << e.what();
    }
}

TEST(ShippedSettings, HoldBothPasswords)
{
    qen::Settings shipped(QStringLiteral(QEN_SHIPPED_SETTINGS));
    // Comes first because the comparison below means little unless both keys are present and well
    // formed.
    EXPECT_NO_THROW(shipped.check());
    // Both are the SYSDBA account's of the same files; the value lives only in the file.
    EXPECT_EQ(shipped.scriptPassword(), shipped.connectionPassword());
}

} // namespace
