/*
 * Hands enginePathProblem a folder and the deepest file path in it, and reads the answer: empty
 * text means the path is taken, other text is the reason in Vietnamese. The checks look for
 * fragments of that reason, so its wording may change around them. Under PathStyle::Windows,
 * shares, device names, names ending in a dot or blank, forbidden characters and overlong paths
 * are refused; under PathStyle::Posix such names pass.
 */
#include "common/engine_path_rules.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using qen::enginePathProblem;
using qen::PathStyle;

// The engine's deepest file in a folder: what the check hands the rules.
QString deepest(const QString& folder)
{
    return folder + (folder.endsWith(u'\\') ? QString() : QStringLiteral("\\")) + QStringLiteral("ZAVEZO10.E.new");
}

TEST(EnginePathRules, WindowsPathsTheEngineCannotTakeAreRefusedWithTheReason)
{
    // The folder alone is 3 + 255 = 258 bytes and would fit; with the 15 of the file it comes to
    // 273.
    const QString longFolder = QStringLiteral("D:\\") + QString(255, u'k');
    // 259 bytes in all is the most the engine opens; "ổ" is 3 bytes of UTF-8.
    const QString atTheLimit = QStringLiteral("D:\\") + QString(259 - 3 - 15, u'k');
    // One k fewer and one accented letter: still 259 characters with the file, but 3 + 240 + 3 +
    // 15 = 261 bytes, so a rule counting characters would let it through.
    const QString overByAccent = QStringLiteral("D:\\") + QString(259 - 3 - 15 - 1, u'k') + QStringLiteral("ổ");
    // A device name is refused in small letters too, in the middle of a path and with an
    // extension, as con.txt shows, but only as the whole part before the dot: icon.con, COM10 and
    // LPT0 pass.
    const struct {
        QString folder;
        const char* expected; // a part of the reason; null: taken
    } cases[] = {
        {QStringLiteral("D:\\QEN10\\KQ"), nullptr},
        {QStringLiteral("D:\\"), nullptr},
        {QStringLiteral("E:\\Kết quả\\đơn vị 5"), nullptr},
        {QStringLiteral("D:\\a.b\\icon.con\\conx"), nullptr}, // names that only hold a device's
        {QStringLiteral("D:\\CONSOLE\\COM10\\LPT0"), nullptr},
        {QStringLiteral("D:\\QEN10\\..\\KQ"), nullptr},
        {atTheLimit, nullptr},
        {QStringLiteral("\\\\fileserver\\qen\\KQU"), "ổ mạng"},
        {QStringLiteral("//fileserver/qen/KQU"), "ổ mạng"},
        {QStringLiteral("\\\\?\\UNC\\fileserver\\qen\\KQU"), "ổ mạng"},
        {QStringLiteral("\\\\?\\D:\\KQunc"), "dạng thường: D:\\KQunc"},
        {QStringLiteral("\\\\.\\D:\\KQunc"), "dạng thường: D:\\KQunc"},
        {QStringLiteral("D:\\KQ\\CON"), "“CON”"},
        {QStringLiteral("D:\\con.txt\\KQ"), "“con.txt”"},
        {QStringLiteral("D:\\KQ\\Nul \\x"), "“Nul ”"},      // the trailing space comes first
        {QStringLiteral("D:\\KQ\\aux"), "dành cho thiết bị"},
        {QStringLiteral("D:\\KQ\\com1"), "dành cho thiết bị"},
        {QStringLiteral("D:\\KQ\\LPT9.log"), "dành cho thiết bị"},
        {QStringLiteral("D:\\KQ.\\x"), "dấu chấm hoặc dấu cách"},
        {QStringLiteral("D:\\KQ \\x"), "dấu chấm hoặc dấu cách"},
        {QStringLiteral("D:\\KQ..."), "dấu chấm hoặc dấu cách"},
        {QStringLiteral("D:\\K?Q"), "ký tự “?”"},
        {QStringLiteral("D:\\K\"Q"), "ký tự “\"”"},
        {QStringLiteral("D:\\KQ:dòng"), "ký tự “:”"},
        {QStringLiteral("D:\\K\tQ"), "mã 9"},
        {longFolder, "quá dài"},
        {overByAccent, "quá dài"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString problem = enginePathProblem(c.folder, deepest(c.folder), PathStyle::Windows);
        if (!c.expected) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            // Must leave before the search below: a null fragment becomes an empty string, which
            // every text contains.
            continue;
        }
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.expected))) << problem.toStdString();
        // The folder as given, and what to do next.
        EXPECT_TRUE(problem.contains(c.folder)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QStringLiteral("Hãy "))) << problem.toStdString();
    }
}

// One message must hold three things: that the data file cannot be opened on a share, where to put
// the folder instead, and that nothing has been copied yet.
TEST(EnginePathRules, TheShareMessageSaysWhyAndWhereToGoInstead)
{
    const QString folder = QStringLiteral("\\\\fileserver\\qen\\KQU");
    const QString problem = enginePathProblem(folder, deepest(folder), PathStyle::Windows);
    EXPECT_TRUE(problem.contains(QStringLiteral("không mở được file dữ liệu ở đó"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("trên máy này hoặc trên USB"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("chưa sao chép gì"))) << problem.toStdString();
}

// POSIX: the engine takes whatever the system takes (4,000 bytes measured);
// Windows' names mean nothing there.
TEST(EnginePathRules, PosixPathsAreLeftToTheSystem)
{
    // Each of these breaks a Windows rule: a device name, a trailing dot and blank, a length over
    // 259 bytes, a leading double slash.
    for (const QString& folder : {QStringLiteral("/srv/KQ/CON"), QStringLiteral("/mnt/kq./x "),
                                  QStringLiteral("/") + QString(1000, u'k'), QStringLiteral("//server/x")})
        EXPECT_TRUE(enginePathProblem(folder, folder + QStringLiteral("/ZAVEZO10.E.new"), PathStyle::Posix).isEmpty());
}

} // namespace
