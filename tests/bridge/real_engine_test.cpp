// The bridge driving the real script engine: a backup and a restore of a
// sample database, checked by isql-fb as an independent reader.
#include "bridge/bridge_errors.h"
#include "bridge/ibescript_component.h"
#include "scripts/script_text.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qen::TIBEScriptComponent;

// Goes only into the generated scripts; dumpRows gives isql-fb a user name and no password.
const QString kPassword = QStringLiteral("not-checked-when-embedded");

QString isql()
{
    // value() gives an empty string for a missing variable, so ISQL unset and ISQL set to nothing
    // both fall back to isql-fb.
    const QString fromEnvironment = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ISQL"));
    return fromEnvironment.isEmpty() ? QStringLiteral("isql-fb") : fromEnvironment;
}

// Every row with its blob's length and hash, as isql-fb prints them.
QString dumpRows(const QString& database)
{
    QProcess process;
    process.start(isql(), {QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                           QStringLiteral("UTF8"), QStringLiteral("-q"), database});
    // The order by makes two dumps of the same rows comparable as plain text.
    process.write("select TT, TEN_CQ1, TEN_CQ2, MA_DVSDNS, octet_length(DULIEU), hash(DULIEU) "
                  "from DMDV order by TT;\nselect count(*) from THAMSO;\n");
    // isql-fb reads its statements from standard input and ends at end of input; left open, the
    // wait below would run out its 60 seconds.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("isql-fb failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

class BridgeRealEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Answering false asks the engine not to go on after an error, and the lists let a test
        // check afterwards what was reported.
        bridge.setOnScriptError([this](const QString&, const QString& AError, bool& AContinue) {
            errors << AError;
            AContinue = false;
        });
        bridge.setOnAfterStatement([](const QString&, bool, bool& AContinue) { AContinue = true; });
        bridge.setOnIBEBlockProgress([this](const QString& AProgressMessage, bool& AContinue) {
            progress << AProgressMessage;
            AContinue = true;
        });
    }

    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // A failed ASSERT here leaves only this helper, not the calling test, which therefore checks
    // the rows itself before going on.
    void makeSample(const QString& database, int units)
    {
        QProcess maker;
        maker.start(QStringLiteral(MAKE_SAMPLE_DB_PATH),
                    {QStringLiteral("--out"), database, QStringLiteral("--units"), QString::number(units),
                     QStringLiteral("--blob-bytes"), QStringLiteral("3000"), QStringLiteral("--seed"),
                     QStringLiteral("11")});
        ASSERT_TRUE(maker.waitForFinished(60000));
        ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().constData();
    }

    void run(const QString& script)
    {
        // Cleared on each run, so the checks after a restore do not see events of the backup
        // before it.
        errors.clear();
        progress.clear();
        bridge.setIBEScriptDLL(QStringLiteral("C:\\IBEScript.dll"));
        bridge.Script().setText(script);
        bridge.ExecuteScript();
    }

    QTemporaryDir folder;
    // Declared after folder, so it is destroyed first, before the temporary directory is removed.
    TIBEScriptComponent bridge{nullptr, QStringLiteral(REAL_ENGINE_PATH)};
    QStringList errors;
    QStringList progress;
};

TEST_F(BridgeRealEngine, BackupAndRestoreKeepEveryRow)
{
    const QString database = path("ZAVEZO10.E");
    const QString backup = path("ZAVEZO.BK");
    makeSample(database, 40);
    const QString rows = dumpRows(database);
    // dumpRows reports a failure as ordinary text, and two equal failures would pass the
    // comparison at the end. So the first dump must show a unit's code and the 3000 bytes asked
    // for each blob.
    ASSERT_TRUE(rows.contains(QStringLiteral("DV100040")) && rows.contains(QStringLiteral("3000")))
        << rows.toStdString();

    run(qen::backupScript(database, backup, kPassword));
    EXPECT_EQ(errors, QStringList());
    EXPECT_FALSE(progress.isEmpty()) << "the backup's progress lines reach the handler";
    ASSERT_TRUE(QFile::exists(backup));

    // With the original gone, the rows read at the end can only come from the backup; the ASSERT
    // above keeps it from being deleted without one.
    ASSERT_TRUE(QFile::remove(database));
    run(qen::restoreScript(backup, database, kPassword));
    EXPECT_EQ(errors, QStringList());
    EXPECT_FALSE(progress.isEmpty()) << "the restore's progress lines reach the handler";
    EXPECT_EQ(dumpRows(database), rows);
}

TEST_F(BridgeRealEngine, FailedBackupIsOneErrorEventAndNoFile)
{
    run(qen::backupScript(path("missing.E"), path("ZAVEZO.BK"), kPassword));
    // Fatal, because front() below needs a non-empty list.
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(errors.front().isEmpty());
    EXPECT_FALSE(QFile::exists(path("ZAVEZO.BK")));
}

TEST_F(BridgeRealEngine, WithoutAnErrorHandlerTheFailureComesOutMasked)
{
    // Takes away the handler SetUp installed, so the failure has to come out as an exception.
    bridge.setOnScriptError(nullptr);
    const QString secret = QStringLiteral("Zq7-secret");
    bridge.Script().setText(qen::backupScript(path("missing.E"), path("ZAVEZO.BK"), secret));
    try {
        bridge.ExecuteScript();
        FAIL() << "no error came out of ExecuteScript";
    } catch (const qen::EIBEScriptError& error) {
        EXPECT_FALSE(error.text().contains(secret)) << error.what();
        // The closing quote and bracket must survive the masking; a message cut short would fail
        // here.
        EXPECT_TRUE(error.text().endsWith(QStringLiteral("\")"))) << error.what();
    }
}

} // namespace
