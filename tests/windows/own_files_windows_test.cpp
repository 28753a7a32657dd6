// A file of the command's own held open by another program (a virus scanner
// looking at a file just closed, an archiver showing an old package): waited
// for a few seconds, then refused in the system's words and ours.
#include "common/own_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// As another program holds a file: open, sharing nothing.
HANDLE holdExclusively(const QString& path)
{
    return ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                         GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void makeFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("gói cũ");
}

TEST(OwnFiles, AFileHeldForAMomentIsRemovedOnceLetGo)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("QEN10LIC.ZIP"));
    makeFile(package);
    const HANDLE held = holdExclusively(package);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread letGo([held] {
        ::Sleep(1000);
        ::CloseHandle(held);
    });
    const std::error_code error = qen::removeOwnFile(package);
    letGo.join();
    EXPECT_FALSE(error) << qen::failureWords(error).toStdString();
    EXPECT_FALSE(QFileInfo::exists(package));

    // A rename onto one, as the compacted copy replaces the working copy.
    const QString working = folder.filePath(QStringLiteral("ZAVEZO10.E"));
    const QString restored = folder.filePath(QStringLiteral("ZAVEZO10.E.new"));
    makeFile(working);
    makeFile(restored);
    const HANDLE alsoHeld = holdExclusively(working);
    ASSERT_NE(alsoHeld, INVALID_HANDLE_VALUE);
    std::thread alsoLetGo([alsoHeld] {
        ::Sleep(1000);
        ::CloseHandle(alsoHeld);
    });
    const std::error_code renamed = qen::replaceOwnFile(restored, working);
    alsoLetGo.join();
    EXPECT_FALSE(renamed) << qen::failureWords(renamed).toStdString();
    EXPECT_FALSE(QFileInfo::exists(restored));

    // Held for good: refused in the end, with a word on why it may be.
    makeFile(restored);
    const HANDLE forGood = holdExclusively(working);
    ASSERT_NE(forGood, INVALID_HANDLE_VALUE);
    const std::error_code refused = qen::replaceOwnFile(restored, working);
    ::CloseHandle(forGood);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(qen::failureWords(refused).contains(QStringLiteral("một chương trình khác đang mở")))
        << qen::failureWords(refused).toStdString();
}

TEST(OwnFiles, AFileHeldForGoodIsRefusedAfterTheWaitSayingAnotherProgramHasItOpen)
{
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("ZAVEZO.BK"));
    makeFile(backup);
    const HANDLE held = holdExclusively(backup);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    QElapsedTimer waited;
    waited.start();
    const std::error_code error = qen::removeOwnFile(backup);
    const qint64 ms = waited.elapsed();
    ::CloseHandle(held);
    ASSERT_TRUE(error);
    EXPECT_GE(ms, qen::kHeldFileWaitMs - 200);
    EXPECT_LT(ms, qen::kHeldFileWaitMs + 3000);
    const QString words = qen::failureWords(error);
    EXPECT_TRUE(words.contains(QStringLiteral("một chương trình khác đang mở file này"))) << words.toStdString();
    EXPECT_GT(words.indexOf(QStringLiteral(" (")), 0) << "the system's own words come first: " << words.toStdString();
    EXPECT_TRUE(QFileInfo::exists(backup));
}

} // namespace
