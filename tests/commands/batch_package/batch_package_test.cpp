// Packages for many units in one run, against what the manual way makes.
#include "batch_package_command.h"
#include "connection.h"
#include "create_package_command.h"
#include "dataset.h"
#include "errors.h"
#include "ibescript_component.h"
#include "log_sink.h"
#include "package_scripts.h"
#include "prune_commands.h"
#include "sample_db.h"
#include "transaction.h"
#include "work_monitor.h"
#include "zipper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qen::test;
using Unit = qen::BatchPackageCommand::Unit;

const QString kPassword = QStringLiteral("any-password");

class RecordingLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override
    {
        lines << line;
        if (onLine)
            onLine(line);
    }
    QStringList lines;
    std::function<void(const QString&)> onLine;
};

class StopFlag : public qen::WorkMonitor {
public:
    void pulse() override {}
    bool stopRequested() const override { return stop; }
    bool stop = false;
};

// Every table the sample holds, row by row, blobs by length and hash.
QString databaseDigest(const QString& path)
{
    return runIsql(path, QStringLiteral("set heading off;\n"
                                        "select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0;\n"
                                        "select TT, TEN_CQ1, TEN_CQ2, MA_DVSDNS, octet_length(DULIEU), hash(DULIEU) "
                                        "from DMDV order by TT;\n"
                                        "select * from THAMSO order by MA;\n"))
        .simplified();
}

class BatchPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        source = tmp.path() + QStringLiteral("/gốc");
        result = tmp.path() + QStringLiteral("/kết quả 'lô'");
        ASSERT_TRUE(QDir().mkpath(source));
        ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 9, 5000));
        masterHash = fileHash(source + QStringLiteral("/ZAVEZO10.E"));
        scripts.setPassword(kPassword);
    }

    // One unit after the other, or that many side by side.
    qen::BatchPackageCommand::Outcome runBatch(std::vector<Unit> units, unsigned threads = 1)
    {
        qen::BatchPackageCommand command({source, result, std::move(units), scripts, log, monitor, kPassword,
                                          QStringLiteral(UNIT_WORKER), kPassword, threads});
        return command.run();
    }

    // "2. Open", "3.1" keeping the unit and "4. Tạo file", as the operator does them.
    void manualPackage(qint64 tt, const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("/ZAVEZO10.E"), folder + QStringLiteral("/ZAVEZO10.E")));
        qen::TConnection cnn;
        qen::TTransaction trans(cnn);
        qen::TUnitDataSet units(cnn, trans);
        cnn.setPassword(kPassword);
        cnn.setDatabase(folder + QStringLiteral("/ZAVEZO10.E"));
        cnn.open();
        units.open();
        for (int row = 0; row < units.rowCount(); ++row)
            if (units.value(row, qen::TUnitDataSet::TT).toLongLong() == tt)
                units.setCurrentRow(row);
        qen::NoWorkMonitor none;
        RecordingLog manualLog;
        qen::keepSelectedUnitOnly(units, manualLog, none);
        ASSERT_EQ(units.rowCount(), 1);
        qen::Zipper zip;
        const auto redirected = &scripts.redirectLog(manualLog);
        qen::CreatePackageCommand({[folder] { return folder; }, [this] { return source; }, cnn, units, scripts, zip,
                                   manualLog, kPassword})
            .run();
        scripts.redirectLog(*redirected);
        ASSERT_EQ(manualLog.lines.last(), QStringLiteral("Đã thực hiện xong!"));
    }

    // The database inside a package, unpacked beside it.
    QString unpacked(const QString& folder)
    {
        const QString out = folder + QStringLiteral("/unpacked");
        int rc = -1;
        runTool(QStringLiteral("unzip"), {"-q", "-o", folder + QStringLiteral("/QEN10LIC.ZIP"), "-d", out}, &rc);
        EXPECT_EQ(rc, 0);
        return out + QStringLiteral("/ZAVEZO10.E");
    }

    QString unitFolder(qint64 tt) const { return result + u'/' + QString::number(tt); }
    QStringList resultEntries() const
    {
        return QDir(result).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir tmp;
    QString source, result;
    QByteArray masterHash;
    RecordingLog log;
    StopFlag monitor;
    qen::TIBEScriptComponent IBEScriptCom{nullptr, QStringLiteral(ENGINE_LIBRARY)};
    qen::PackageScripts scripts{IBEScriptCom, log, [] {}};
};

TEST_F(BatchPackageTest, EachUnitGetsWhatTheManualWayMakes)
{
    // Side by side, one more unit than threads.
    const auto out = runBatch({{2}, {5}, {9}}, 2);
    EXPECT_EQ(out.made, 3) << log.lines.join('\n').toStdString();
    EXPECT_EQ(out.failed, 0);
    EXPECT_EQ(resultEntries(), (QStringList{"2", "5", "9"})) << "the scratch copy is gone";
    EXPECT_EQ(fileHash(source + QStringLiteral("/ZAVEZO10.E")), masterHash);
    EXPECT_EQ(log.lines.filter(QStringLiteral(": xong")).size(), 3);
    EXPECT_EQ(log.lines.filter(QStringLiteral("] TT ")),
              (QStringList{"[1/3] TT 2: xong", "[2/3] TT 5: xong", "[3/3] TT 9: xong"}))
        << "the units' order, whichever ends first";
    EXPECT_TRUE(log.lines.last().startsWith(QStringLiteral("Kết quả: tạo được 3, lỗi 0, bỏ qua 0")));
    EXPECT_TRUE(log.lines.filter(QStringLiteral("gbak")).isEmpty()) << "engine lines stay out of the log";

    for (qint64 tt : {2, 5, 9}) {
        SCOPED_TRACE(tt);
        const QString folder = unitFolder(tt);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));
        int rc = -1;
        runTool(QStringLiteral("unzip"), {"-tq", folder + QStringLiteral("/QEN10LIC.ZIP")}, &rc);
        EXPECT_EQ(rc, 0);
        const QString manual = tmp.path() + QStringLiteral("/tay/") + QString::number(tt);
        ASSERT_NO_FATAL_FAILURE(manualPackage(tt, manual));
        const QString expected = databaseDigest(unpacked(manual));
        EXPECT_TRUE(expected.contains(QStringLiteral(" %1 ").arg(tt))) << expected.toStdString();
        EXPECT_EQ(databaseDigest(unpacked(folder)), expected);
        EXPECT_EQ(databaseDigest(folder + QStringLiteral("/ZAVEZO10.E")), expected);
    }
}

TEST_F(BatchPackageTest, WorkDoneByHandIsSkippedAndAFailingUnitStopsNoOther)
{
    ASSERT_TRUE(QDir().mkpath(unitFolder(4)));
    {
        QFile hand(unitFolder(4) + QStringLiteral("/ZAVEZO10.E"));
        ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
        hand.write("work done by hand");
    }
    const QByteArray handHash = fileHash(unitFolder(4) + QStringLiteral("/ZAVEZO10.E"));

    // TT 77 is not in the master; side by side.
    const auto out = runBatch({{77}, {4}, {6}}, 3);
    EXPECT_EQ(out.made, 1) << log.lines.join('\n').toStdString();
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(fileHash(unitFolder(4) + QStringLiteral("/ZAVEZO10.E")), handHash);
    EXPECT_EQ(QDir(unitFolder(4)).entryList(QDir::Files), QStringList{"ZAVEZO10.E"});
    EXPECT_FALSE(QFileInfo::exists(unitFolder(77))) << "a failed unit leaves nothing to be taken for a result";
    EXPECT_TRUE(QFileInfo::exists(unitFolder(6) + QStringLiteral("/QEN10LIC.ZIP")));
    ASSERT_EQ(log.lines.filter(QStringLiteral("[1/3] TT 77: lỗi: ")).size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_EQ(log.lines.filter(QStringLiteral("[2/3] TT 4: bỏ qua")).size(), 1);
    EXPECT_EQ(log.lines.filter(QStringLiteral("[3/3] TT 6: xong")).size(), 1);
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains(kPassword));
}

TEST_F(BatchPackageTest, EscStopsAfterTheCurrentUnit)
{
    log.onLine = [this](const QString& line) {
        if (line.startsWith(QStringLiteral("[1/3]")))
            monitor.stop = true;
    };
    const auto out = runBatch({{3}, {1}, {8}});
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.made, 1);
    EXPECT_TRUE(QFileInfo::exists(unitFolder(3) + QStringLiteral("/QEN10LIC.ZIP")));
    EXPECT_EQ(resultEntries(), QStringList{"3"});
    EXPECT_TRUE(log.lines.last().contains(QStringLiteral("chưa làm 2"))) << log.lines.last().toStdString();
}

// A trigger may make a deletion do more than remove its row (here it notes
// the order of deletions, which deleting in two steps would change): then
// every unit is made from the master, with the deletions of "3.1", and says so.
TEST_F(BatchPackageTest, ADmdvWithATriggerTakesThePlainWay)
{
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    runIsql(master, QStringLiteral("create table XOA_LOG (N integer, TT bigint);\n"
                                   "set term ^;\n"
                                   "create trigger DMDV_AD for DMDV after delete as begin\n"
                                   "  insert into XOA_LOG values ((select count(*) from XOA_LOG), old.TT);\n"
                                   "end^\n"
                                   "set term ;^\n"
                                   "commit;\n"));
    const auto out = runBatch({{3}, {8}});
    EXPECT_EQ(out.made, 2) << log.lines.join('\n').toStdString();
    EXPECT_EQ(log.lines.filter(QStringLiteral("có trigger")).size(), 1);
    for (qint64 tt : {3, 8}) {
        SCOPED_TRACE(tt);
        const QString manual = tmp.path() + QStringLiteral("/tay/") + QString::number(tt);
        ASSERT_NO_FATAL_FAILURE(manualPackage(tt, manual));
        const auto logged = [](const QString& path) {
            return runIsql(path, QStringLiteral("set heading off;\nselect N, TT from XOA_LOG order by N;\n")).simplified();
        };
        EXPECT_EQ(logged(unpacked(unitFolder(tt))), logged(unpacked(manual)));
        EXPECT_EQ(databaseDigest(unpacked(unitFolder(tt))), databaseDigest(unpacked(manual)));
    }
}

TEST_F(BatchPackageTest, RefusedBeforeAnythingIsMade)
{
    const struct {
        const char* name;
        QString resultFolder;
        std::vector<Unit> units;
        QString expected;
    } cases[] = {
        {"twin TT", result, {{2}, {3}, {2}}, QStringLiteral("TT = 2 có nhiều dòng")},
        {"no units", result, {}, QStringLiteral("không có đơn vị nào")},
        {"empty result folder", QStringLiteral("  "), {{2}}, QStringLiteral("Unable to create directory")},
        {"the source folder", source + u'/', {{2}}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qen::BatchPackageCommand command(
            {source, c.resultFolder, c.units, scripts, log, monitor, kPassword, QStringLiteral(UNIT_WORKER)});
        try {
            command.run();
            ADD_FAILURE() << "accepted";
        } catch (const qen::Error& e) {
            EXPECT_TRUE(e.text().contains(c.expected)) << e.text().toStdString();
        }
        EXPECT_TRUE(!QFileInfo::exists(result) || resultEntries().isEmpty());
        EXPECT_EQ(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ZAVEZO10.E"});
    }
    EXPECT_EQ(fileHash(source + QStringLiteral("/ZAVEZO10.E")), masterHash);
}

} // namespace
