// Paths as Windows names them: drive letters, either separator, shares, and
// names that are the same in any case.
#include "common/engine_folder.h"
#include "common/errors.h"
#include "common/result_folder.h"
#include "common/separate_folders.h"
#include "common/source_folder.h"
#include "common/result_path.h"
#include "common/same_folder.h"
#include "common/settings.h"
#include "shell/default_source_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes both texts through the same three steps: trimmed, resolved, then compared. The comparison
// is given resolved folders, never the raw text.
bool sameFolder(const char* a, const char* b)
{
    return qen::sameResolvedFolder(qen::resolvedFolder(qen::trimFolderText(QString::fromUtf8(a))),
                                   qen::resolvedFolder(qen::trimFolderText(QString::fromUtf8(b))));
}

// Goes through UTF-8 to the overload above, so that Vietnamese names survive and there is one path
// to test.
bool sameFolder(const QString& a, const QString& b)
{
    return sameFolder(a.toUtf8().constData(), b.toUtf8().constData());
}

TEST(WindowsPaths, TheSameFolderGuardSeesThroughDotDotCaseSeparatorsAndShares)
{
    // In the first row, D:\a\..\b resolves to D:/b, which equals d:\B once case is ignored. The
    // rows that differ only by drive, share or last folder guard against a comparison that accepts
    // too much.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"D:\\a\\..\\b", "d:\\B", true},
        {"D:\\QEN10", "D:/qen10/", true},
        {" D:\\QEN10\\.\\ ", "D:\\QEN10", true},
        {"D:\\QEN10", "E:\\QEN10", false},
        {"D:\\a\\b", "D:\\a\\c", false},
        {"D:\\..\\..\\QEN10", "D:\\QEN10", true}, // ".." stops at the drive
        {"\\\\server\\share\\x\\..\\y", "\\\\SERVER\\Share\\Y", true},
        {"\\\\server\\share\\..\\..\\y", "\\\\server\\share\\y", true}, // and at the share
        {"\\\\server\\share1\\y", "\\\\server\\share2\\y", false},
        {"\\\\server\\share\\y", "D:\\y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameFolder(c.a, c.b), c.same) << c.a << " | " << c.b;
    // The resolved form has forward slashes and keeps the case it was typed in, so ignoring case
    // is left to the comparison.
    EXPECT_EQ(qen::resolvedFolder(QStringLiteral("D:\\a\\..\\b")), QStringLiteral("D:/b"));
}

TEST(WindowsPaths, AnExistingFolderInAnotherCaseIsTheSameFolder)
{
    QTemporaryDir folder;
    // A folder that really exists, with letters beyond ASCII in its name: upper and lower case
    // must match for ư and ụ as well.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Thư mục")));
    const QString real = QDir::toNativeSeparators(folder.path() + QStringLiteral("/Thư mục"));
    EXPECT_TRUE(sameFolder(real, real.toUpper()));
    // Steps out of the folder and back in by name, compared with the lower-case spelling.
    EXPECT_TRUE(sameFolder(real + QStringLiteral("\\..\\Thư mục"), real.toLower()));
    EXPECT_FALSE(sameFolder(real, QDir::toNativeSeparators(folder.path())));
}

TEST(WindowsPaths, ResultPathsUseBackslashesAndTheSourceFolderIsDQen10)
{
    // The spaces around the folder go, and in the next check a backslash already at the end is not
    // doubled. An empty folder still gets the separator, which makes the path \ZAVEZO.BK.
    EXPECT_EQ(qen::resultPath(QStringLiteral(" D:\\KQ "), qen::kDatabaseFileName), QStringLiteral("D:\\KQ\\ZAVEZO10.E"));
    EXPECT_EQ(qen::resultPath(QStringLiteral("D:\\KQ\\"), qen::kPackageFileName), QStringLiteral("D:\\KQ\\QEN10LIC.ZIP"));
    EXPECT_EQ(qen::resultPath(QString(), qen::kBackupFileName), QStringLiteral("\\ZAVEZO.BK"));
    EXPECT_EQ(qen::defaultSourceFolder(), QStringLiteral("D:\\QEN10"));
}

// The machine's file, where the installer keeps it across installs, first;
// else the one beside the executable (a folder copied whole).
TEST(WindowsPaths, TheSettingsFileIsUnderProgramDataOrBesideTheExecutable)
{
    // Both places are passed to pathFor as arguments, so the test stands on two temporary folders
    // and leaves the machine's real settings alone.
    QTemporaryDir programFolder;
    QTemporaryDir programData;
    const QString exe = QDir::toNativeSeparators(programFolder.path());
    const QString data = QDir::toNativeSeparators(programData.path());
    const QString machine = data + QStringLiteral("\\qen10lic\\qen10lic.ini");
    // Neither file exists yet, and the machine's path is the answer. Only when no ProgramData
    // folder is given does the executable's folder take over.
    EXPECT_EQ(qen::Settings::pathFor(exe, data), machine);
    EXPECT_EQ(qen::Settings::pathFor(exe, QString()), exe + QStringLiteral("\\qen10lic.ini"));

    QFile beside(exe + QStringLiteral("\\qen10lic.ini"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    // Now the file beside the executable exists and the machine's does not, so the existing one
    // wins.
    EXPECT_EQ(qen::Settings::pathFor(exe, data), exe + QStringLiteral("\\qen10lic.ini"));

    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("qen10lic")));
    QFile machineFile(machine);
    ASSERT_TRUE(machineFile.open(QIODevice::WriteOnly));
    machineFile.close();
    // With both present the machine's file comes first, though the other is still there.
    EXPECT_EQ(qen::Settings::pathFor(exe, data), machine);
    ASSERT_TRUE(machineFile.remove());

    // With neither, the machine's file is named.
    try {
        // The data folder also plays the executable's folder here, because the real one still
        // holds the qen10lic.ini made above and would be found.
        qen::Settings(qen::Settings::pathFor(data, data)).check();
        FAIL() << "no error";
    } catch (const qen::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Không tìm thấy file cài đặt ") + data + QStringLiteral("\\qen10lic\\qen10lic.ini"));
    }
}

} // namespace

namespace {

// Turns a refusal into its text, and gives an empty string when the check passes. Only qen::Error
// is caught; any other exception ends the test as a failure.
QString refusal(const std::function<void()>& check)
{
    try {
        check();
    } catch (const qen::Error& e) {
        return e.text();
    }
    return {};
}

TEST(WindowsPaths, TheSameFolderMessageShowsTheFolderWithBackslashes)
{
    // The two spellings differ in case, separator and the closing slash, yet name one folder. The
    // message may quote either, so the search ignores case, but no forward slash may appear in it.
    const QString text = refusal([] {
        qen::requireSeparateFolders(qen::SourceFolder(QStringLiteral("D:\\QEN10")),
                                    qen::ResultFolder(QStringLiteral("d:/qen10/")));
    });
    EXPECT_TRUE(text.contains(QStringLiteral("D:\\QEN10"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains(u'/')) << text.toStdString();
}

// The rules as the Windows build applies them, the system's view of the
// drive included; nothing is made on the way.
TEST(WindowsPaths, AResultFolderTheEngineCannotOpenIsRefusedBeforeAnythingIsMade)
{
    QTemporaryDir folder;
    const QString local = QDir::toNativeSeparators(folder.path());
    // Each expected text is a fragment that only has to occur in the message. The last folder adds
    // 256 characters to the temporary folder's own path.
    const struct {
        QString folder;
        const char* expected;
    } cases[] = {
        {QStringLiteral("\\\\fileserver\\qen\\KQU"), "ổ mạng"},
        {QStringLiteral("\\\\?\\") + local + QStringLiteral("\\KQunc"), "dạng thường"},
        {local + QStringLiteral("\\CON"), "“CON”"},
        {local + QStringLiteral("\\KQ."), "dấu chấm hoặc dấu cách"},
        {local + u'\\' + QString(255, u'k'), "quá dài"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString text = refusal([&] { qen::requireEngineFolder(qen::ResultFolder(c.folder), {}, -1); });
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected))) << text.toStdString();
    }
    // An ordinary name under the same temporary folder passes, so the refusals above come from the
    // names and not from the place.
    EXPECT_TRUE(refusal([&] { qen::requireEngineFolder(qen::ResultFolder(local + QStringLiteral("\\KQ")), {}, -1); })
                    .isEmpty());
    // Checked after the accepted folder too: passing the check must not create KQ either.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
