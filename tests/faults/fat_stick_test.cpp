// A result folder on a FAT32 or exFAT stick, where the kernel refuses every
// fchmod: Firebird's restore makes one on the database it creates, so "4." and
// the batch restore elsewhere and bring the copy over; and a FAT32 stick takes
// no master of 4 GiB. The stick is a folder under a preload library that
// refuses those calls and says vfat as the kernel does.
#include "sample_db.h"
#include "spawned_program.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qen::test;

struct Stick {
    QTemporaryDir tmp;
    QString source = tmp.filePath(QStringLiteral("nguồn"));
    QString stick = tmp.filePath(QStringLiteral("usb"));
    QString result = stick + QStringLiteral("/kết quả");
    QString scratch = tmp.filePath(QStringLiteral("tạm")); // the system's temporary folder

    Stick()
    {
        EXPECT_TRUE(QDir().mkpath(source) && QDir().mkpath(result) && QDir().mkpath(scratch));
        makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 3);
    }

    Spawned run(const QString& step, bool refused = true) const
    {
        std::map<QString, QString> environment{{QStringLiteral("FIREBIRD_LOCK"), QString()},
                                               {QStringLiteral("TMPDIR"), scratch}};
        if (refused) {
            environment[QStringLiteral("LD_PRELOAD")] = QStringLiteral(FAT_STICK_SHIM);
            environment[QStringLiteral("QEN_FAT_STICK_ROOT")] = stick;
        }
        return spawnProgram(QStringLiteral(FAULT_DRIVER), {step, source, result, QStringLiteral("2")},
                            {kTestPassword.toUtf8() + '\n', environment});
    }
};

void expectSoundPackage(const QString& folder)
{
    const Spawned unzip = spawnProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), folder + "/QEN10LIC.ZIP"});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    EXPECT_TRUE(unzip.output.contains("testing: ZAVEZO10.E")) << unzip.output.toStdString();
    EXPECT_GT(QFileInfo(folder + "/ZAVEZO10.E").size(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/ZAVEZO10.E.new"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/ZAVEZO.BK"));
}

TEST(FatStick, ThePackageIsMadeWithTheEnginesChmodRefused)
{
    Stick s;
    const Spawned run = s.run(QStringLiteral("package"));
    const QString out = QString::fromUtf8(run.output);
    ASSERT_EQ(run.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("LOG: Đã thực hiện xong!\nOK"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("(ổ FAT32 hoặc exFAT): bản phục hồi được làm trong ") + s.scratch
                             + QStringLiteral("/qen10lic-phuc-hoi-")))
        << out.toStdString();
    expectSoundPackage(s.result);
    EXPECT_TRUE(QDir(s.scratch).isEmpty()) << "the restore's folder aside stays";
}

TEST(FatStick, ABatchUnitIsMadeThere)
{
    Stick s;
    const Spawned run = s.run(QStringLiteral("batch"));
    const QString out = QString::fromUtf8(run.output);
    ASSERT_EQ(run.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("OK made=1"))) << out.toStdString();
    expectSoundPackage(s.result + QStringLiteral("/2"));
    EXPECT_TRUE(QDir(s.scratch).isEmpty());
}

// Where the folder takes permission bits nothing goes aside.
TEST(FatStick, AFolderThatTakesModesRestoresInPlace)
{
    Stick s;
    const Spawned run = s.run(QStringLiteral("package"), false);
    const QString out = QString::fromUtf8(run.output);
    ASSERT_EQ(run.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("LOG: Đã thực hiện xong!\nOK"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("FAT32"))) << out.toStdString();
    expectSoundPackage(s.result);
}

// The size is checked before anything is copied: the master here is a sparse
// file, no database.
TEST(FatStick, AMasterOf4GiBIsRefusedBeforeTheCopy)
{
    Stick s;
    const QString master = s.source + QStringLiteral("/ZAVEZO10.E");
    ASSERT_TRUE(QFile::resize(master, qint64(4) << 30));
    const Spawned run = s.run(QStringLiteral("open"));
    const QString out = QString::fromUtf8(run.output);
    ASSERT_EQ(run.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ERROR: File gốc dài 4,0 GiB, mà thư mục kết quả ") + s.result
                             + QStringLiteral(" nằm trên một ổ FAT32")))
        << out.toStdString();
    EXPECT_TRUE(QDir(s.result).isEmpty()) << "something was copied";
}

} // namespace
