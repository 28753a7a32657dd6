#include "common/engine_process.h"
#include "common/errors.h"
#include "bridge/ibescript_component.h"
#include "scripts/package_scripts.h"
#include "sample_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RecordingLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override { lines << line; }
    QStringList lines;
};

const QString kPassword = QStringLiteral("secret-for-test");

class PackageScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The apostrophe would end a quoted script text early if it were not doubled, so every
        // path in these tests tries the quoting.
        folder = tmp.path() + QStringLiteral("/Thư mục O'Brien");
        ASSERT_TRUE(QDir().mkpath(folder));
        db = folder + QStringLiteral("/ZAVEZO10.E");
        QProcess p;
        p.start(QStringLiteral(MAKE_SAMPLE_DB), {"--out", db, "--units", "30", "--blob-bytes", "4000"});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        scripts.setPassword(kPassword);
    }

    int errorLines() const
    {
        int n = 0;
        // startsWith gives a bool, which adds 1 for each line that matches.
        for (const QString& l : log.lines)
            n += l.startsWith(QStringLiteral("Lỗi: "));
        return n;
    }

    void expectNoSecretsLogged() const
    {
        for (const QString& l : log.lines) {
            EXPECT_FALSE(l.contains(kPassword)) << l.toStdString();
            // The script's own calls start with ibec_, so this prefix in the log would mean that
            // script text got into it.
            EXPECT_FALSE(l.contains(QStringLiteral("ibec_"))) << "statement logged: " << l.toStdString();
        }
    }

    QTemporaryDir tmp;
    QString folder;
    QString db;
    RecordingLog log;
    int pumps = 0;
    qen::TIBEScriptComponent com{nullptr, QStringLiteral(ENGINE_LIBRARY)};
    // Built last and destroyed first, because it is given com and log and its callback uses pumps;
    // keep it below them.
    qen::PackageScripts scripts{com, log, [this] { ++pumps; }};
};

TEST_F(PackageScriptsTest, BackupAndRestoreThroughPathsWithQuotesAndVietnamese)
{
    const QString bk = folder + QStringLiteral("/ZAVEZO.BK");
    const QString restored = folder + QStringLiteral("/khôi phục.E");

    scripts.RunBackupScript(db, bk);
    EXPECT_FALSE(scripts.lastRunFailed()) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(bk));
    // The callback has to run while the script does, not just be stored.
    EXPECT_GT(pumps, 0);
    EXPECT_GT(log.lines.size(), 5);
    // The component still reports this path although it was built with ENGINE_LIBRARY.
    EXPECT_EQ(com.IBEScriptDLL(), QStringLiteral("C:\\IBEScript.dll"));

    log.lines.clear();
    scripts.RunRestoreScript(bk, restored);
    EXPECT_FALSE(scripts.lastRunFailed()) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(restored));
    EXPECT_EQ(errorLines(), 0);
    expectNoSecretsLogged();
}

// What the two scripts are for: after most units are deleted, the backup and
// restore give a smaller file that holds the same units, read by isql-fb.
TEST_F(PackageScriptsTest, BackupAndRestoreCompactToTheSameUnits)
{
    const QString big = folder + QStringLiteral("/lớn.E");
    qen::test::makeSampleDb(big, 400, 16000);
    // Keeps the units whose TT is a multiple of 5, which is 80 of the 400. The commit is needed
    // for the backup, on its own connection, to see the deletion.
    qen::test::runIsql(big, QStringLiteral("DELETE FROM DMDV WHERE MOD(TT, 5) <> 0;\nCOMMIT;\n"));
    const QString kept = qen::test::unitsDigest(big);
    // Two failed reads could give equal empty digests, and the comparison below would then prove
    // nothing.
    ASSERT_FALSE(kept.isEmpty());
    const QString bk = folder + QStringLiteral("/ZAVEZO.BK");
    const QString restored = folder + QStringLiteral("/lớn.E.new");

    scripts.RunBackupScript(big, bk);
    ASSERT_FALSE(scripts.lastRunFailed()) << log.lines.join('\n').toStdString();
    scripts.RunRestoreScript(bk, restored);
    ASSERT_FALSE(scripts.lastRunFailed()) << log.lines.join('\n').toStdString();

    // Deleting rows does not shrink a Firebird file, so big keeps its full size while the restored
    // one holds a fifth of the units.
    EXPECT_LT(QFileInfo(restored).size(), QFileInfo(big).size() / 2);
    EXPECT_EQ(qen::test::unitsDigest(restored), kept);
    // isql pads its output with spaces and line breaks, which simplified() takes away.
    EXPECT_EQ(qen::test::runIsql(restored, QStringLiteral("set heading off;\nselect count(*) from DMDV;\n")).simplified(),
              QStringLiteral("80"));
}

TEST_F(PackageScriptsTest, EngineErrorAddsExactlyOneLineAndStops)
{
    scripts.RunBackupScript(folder + QStringLiteral("/missing.E"), folder + QStringLiteral("/x.BK"));
    EXPECT_TRUE(scripts.lastRunFailed());
    EXPECT_EQ(errorLines(), 1) << log.lines.join('\n').toStdString();
    // The engine's text has several lines ("I/O error ..." then "-No such file ..."): one log line all the same.
    for (const QString& l : log.lines) {
        EXPECT_FALSE(l.contains(u'\n') || l.contains(u'\r')) << l.toStdString();
        if (l.startsWith(QStringLiteral("Lỗi: "))) {
            // The engine's second line starts with a hyphen. Finding it after a space shows that
            // the lines were joined and not cut after the first.
            EXPECT_TRUE(l.contains(QStringLiteral(" -"))) << "not the engine's whole text: " << l.toStdString();
        }
    }
    // A run that failed to open its source must not leave a backup that looks usable.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x.BK")));
    expectNoSecretsLogged();

    // The flag belongs to one run.
    log.lines.clear();
    // A good run after a failed one must clear the flag.
    scripts.RunBackupScript(db, folder + QStringLiteral("/ok.BK"));
    EXPECT_FALSE(scripts.lastRunFailed());
}

// What the parameter string carries as it stands runs; the rest is refused
// before any script, with a text that does not show it, and the password
// set before stays.
TEST_F(PackageScriptsTest, PasswordTheParameterStringCannotCarryIsRefusedWithoutShowingIt)
{
    for (const char* accepted : {"p'w=x\"y\"", "Mật khẩu 7", ""}) {
        SCOPED_TRACE(accepted);
        scripts.setPassword(QString::fromUtf8(accepted));
        log.lines.clear();
        const QString bk = folder + QStringLiteral("/accepted.BK");
        // Without this, the backup of the previous password would satisfy the check below.
        QFile::remove(bk);
        scripts.RunBackupScript(db, bk);
        EXPECT_FALSE(scripts.lastRunFailed()) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(QFile::exists(bk));
    }

    // Puts back a known password, which the refused ones below must not replace.
    scripts.setPassword(kPassword);
    // A semicolon separates the parameters, so it cannot be part of a value. The others have
    // blanks at an end, line breaks or a control character.
    for (const char* refused : {"maple;fern7", ";", " lead", "trail\t", "line\nbreak", "cr\rx", "nul\x01x"}) {
        SCOPED_TRACE(refused);
        const QString password = QString::fromUtf8(refused);
        try {
            scripts.setPassword(password);
            ADD_FAILURE() << "accepted";
        } catch (const qen::Error& e) {
            if (password.trimmed().size() > 1) { // the text names ";" itself
                EXPECT_FALSE(e.text().contains(password.trimmed())) << e.what();
            }
            // For "maple;fern7", showing only the part after the semicolon would give the password
            // away too.
            EXPECT_FALSE(e.text().contains(QStringLiteral("fern7"))) << e.what();
        }
    }
    log.lines.clear();
    // Runs after all the refusals, with the password that was set before them.
    scripts.RunBackupScript(db, folder + QStringLiteral("/after.BK"));
    EXPECT_FALSE(scripts.lastRunFailed()) << log.lines.join('\n').toStdString();
    expectNoSecretsLogged();
}

TEST_F(PackageScriptsTest, ConnectErrorHandlerLogsWithoutColon)
{
    scripts.IBEScriptComConnectError(QStringLiteral("x"));
    ASSERT_EQ(log.lines.size(), 1);
    // With no colon after "Lỗi", errorLines() does not count this line.
    EXPECT_EQ(log.lines.front(), QStringLiteral("Lỗi x"));
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before any test, and so before any fixture creates the engine component.
    qen::prepareEngineProcess();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
