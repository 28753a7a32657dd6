// Where the program looks for its settings, and which files it refuses.
#include "common/errors.h"
#include "common/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The settings path follows from the program's folder alone. A folder ending in the install bin
// folder maps to the install settings under the same prefix, so an unpacked tree reads its own
// copy and not the system's. Any other folder holds its own qen10lic.ini. The last case swaps the
// final four characters for "_bin": were the bin folder /usr/bin, it would become /usr_bin, which
// must not count as installed.
TEST(SettingsPath, InstalledUnpackedAndBuildTreeEachReadTheirOwnFile)
{
    const QString bin = QStringLiteral(QEN_TEST_INSTALL_BINDIR);
    const QString etc = QStringLiteral(QEN_TEST_INSTALL_SETTINGS);
    const struct {
        QString folder;
        QString expected;
    } cases[] = {
        {bin, etc},
        {QStringLiteral("/tmp/unpacked root") + bin, QStringLiteral("/tmp/unpacked root") + etc},
        {QStringLiteral("/work/build/src/shell"), QStringLiteral("/work/build/src/shell/qen10lic.ini")},
        // Only a whole folder name matches.
        {QStringLiteral("/tmp/x") + bin.chopped(4) + QStringLiteral("_bin"),
         QStringLiteral("/tmp/x") + bin.chopped(4) + QStringLiteral("_bin/qen10lic.ini")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qen::Settings::pathFor(c.folder), c.expected) << c.folder.toStdString();
}

TEST(SettingsCheck, TheShippedFilePasses)
{
    EXPECT_NO_THROW(qen::Settings(QStringLiteral(QEN_TEST_SHIPPED_SETTINGS)).check());
}

// Returns the message of the refusal, or an empty string when the check passes. An exception of
// another type is not caught here and fails the calling test.
QString errorOf(const QString& path)
{
    try {
        qen::Settings(path).check();
    } catch (const qen::Error& e) {
        return e.text();
    }
    return QString();
}

TEST(SettingsCheck, EachFaultIsNamedWithTheFileAndNoPassword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* const password = "s3cr3t-pass";
    const struct {
        const char* name;
        const char* content; // nullptr: no file
        const char* expected;
    } cases[] = {
        {"missing", nullptr, "Không tìm thấy file cài đặt %1"},
        {"no connection password", "[Database]\nScriptPassword=s3cr3t-pass\n",
         "File cài đặt %1 thiếu mục Database/ConnectionPassword"},
        {"no script password", "[Database]\nConnectionPassword=s3cr3t-pass\n",
         "File cài đặt %1 thiếu mục Database/ScriptPassword"},
        {"empty password", "[Database]\nConnectionPassword=\nScriptPassword=s3cr3t-pass\n",
         "File cài đặt %1 để trống mục Database/ConnectionPassword"},
        {"misspelt key",
         "[Database]\nConnectionPassword=s3cr3t-pass\nScriptPassword=s3cr3t-pass\nScriptPasword=s3cr3t-pass\n",
         "File cài đặt %1, dòng 4: mục không xác định Database/ScriptPasword"},
        {"key outside the section",
         "ConnectionPassword=s3cr3t-pass\n[Database]\nConnectionPassword=s3cr3t-pass\nScriptPassword=s3cr3t-pass\n",
         "File cài đặt %1, dòng 1: mục không xác định ConnectionPassword"},
        {"empty file", "", "File cài đặt %1 thiếu mục Database/ConnectionPassword"},
        {"key without =", "[Database]\nConnectionPassword\nScriptPassword=s3cr3t-pass\n",
         "File cài đặt %1, dòng 2: không có dạng Tên=giá trị"},
        {"not an ini file", "just words\n", "File cài đặt %1, dòng 1: không có dạng Tên=giá trị"},
        {"section not closed", "[Database\nConnectionPassword=s3cr3t-pass\nScriptPassword=s3cr3t-pass\n",
         "File cài đặt %1, dòng 1: thiếu dấu \"]\" sau tên mục"},
        {"quoted empty password", "[Database]\nConnectionPassword=s3cr3t-pass\nScriptPassword=\"\"\n",
         "File cài đặt %1 để trống mục Database/ScriptPassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".ini"));
        // A null content leaves the path without a file, while an empty string still creates one
        // of zero bytes; the two expect different messages.
        if (c.content) {
            // The file object must go out of scope before errorOf reads the path, since its
            // destructor flushes and closes what was written.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const QString text = errorOf(path);
        EXPECT_EQ(text.toStdString(), QString::fromUtf8(c.expected).arg(path).toStdString());
        // Most contents carry this password, so a message that quoted the offending line would be
        // caught here.
        EXPECT_FALSE(text.contains(QString::fromLatin1(password)));
    }
}

TEST(SettingsCheck, AFolderIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("qen10lic.ini"));
    // The folder bears the settings file's usual name, so only its kind can cause the refusal.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(errorOf(folder), QStringLiteral("%1 không phải là file cài đặt").arg(folder));
}

TEST(SettingsCheck, AnUnreadableFileIsRefused)
{
    // Permission bits do not stop root from reading, so the expected refusal could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString locked = dir.filePath(QStringLiteral("locked.ini"));
    // A copy of the shipped file, which passes the check when readable, leaves the permissions as
    // the only reason to refuse.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QEN_TEST_SHIPPED_SETTINGS), locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::WriteOwner));
    EXPECT_EQ(errorOf(locked), QStringLiteral("Không có quyền đọc file cài đặt %1").arg(locked));
}

} // namespace
