// "2. Open" on Windows with a master the engine cannot read (its read errors
// say "ReadFile" here): named in Vietnamese with the engine's words after,
// the copy this Open made removed, and a good master put there later opens.
#include "commands/open/open_command.h"
#include "common/dialogs.h"
#include "common/engine_process.h"
#include "common/errors.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "common/work_monitor.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Shows nothing and waits for no click, so a command can run unattended. Errors and plain messages
// land in one list, and every question is answered with yes.
class NoBoxes : public qen::Dialogs {
public:
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString&, const QString& text) override { messages << text; }
    bool confirm(const QString&) override { return true; }
    QStringList messages;
};

// Truncates first, as the masters written to the one path differ in length. An empty array counts
// as written, since 0 bytes accepted equals its size.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

TEST(OpenBadMaster, IsNamedItsCopyRemovedAndAGoodOneOpensLater)
{
    // ASCII names: this program has no manifest of the UTF-8 code page, which
    // the engine's paths need (the program's has).
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString good = QDir::toNativeSeparators(tmp.filePath(QStringLiteral("tot.E")));
    QProcess maker;
    maker.start(QStringLiteral(QEN_MAKE_SAMPLE_DB), {QStringLiteral("--out"), good, QStringLiteral("--units"),
                                                     QStringLiteral("20")});
    ASSERT_TRUE(maker.waitForFinished(120000) && maker.exitCode() == 0) << maker.readAllStandardError().toStdString();
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // Kept in memory for two uses: cut in half as a bad master, and written whole at the end.
    const QByteArray goodBytes = goodFile.readAll();
    goodFile.close();

    const QString source = QDir::toNativeSeparators(tmp.filePath(QStringLiteral("goc")));
    const QString result = QDir::toNativeSeparators(tmp.filePath(QStringLiteral("ket qua")));
    ASSERT_TRUE(QDir().mkpath(source));
    const QString master = source + QStringLiteral("\\ZAVEZO10.E");
    // The same 64 KiB on every run, so a failure repeats: byte 0 is 13 and byte 1 is (7919 + 13) %
    // 251 = 151.
    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);

    qen::TConnection cnn;
    qen::TTransaction trans{cnn};
    qen::TUnitDataSet units{cnn, trans};
    NoBoxes boxes;
    qen::NoWorkMonitor monitor;
    // Every open goes through the same connection, transaction and dataset, so anything a refused
    // master left behind in them would spoil the next one.
    const auto open = [&] {
        qen::runOpenCommand(qen::SourceFolder(source), qen::ResultFolder(result), cnn, units, boxes,
                            QStringLiteral("masterkey"), monitor);
    };
    // Bytes that were never a database, an empty file, and a database that begins properly but
    // stops halfway.
    for (const QByteArray& bytes : {noise, QByteArray(), goodBytes.left(goodBytes.size() / 2)}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(write(master, bytes));
        // Stays empty if open() does not throw, and then the check of the first words fails too.
        QString error;
        try {
            open();
        } catch (const qen::Error& e) {
            error = e.text();
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("File gốc %1 không phải là file dữ liệu đọc được").arg(master)))
            << error.toStdString();
        // A line break must follow somewhere, as the engine's own words come below the Vietnamese
        // sentence.
        EXPECT_EQ(error.count(u'\n') >= 1, true) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(result + QStringLiteral("\\ZAVEZO10.E")));
        EXPECT_FALSE(units.active());
    }
    ASSERT_TRUE(write(master, goodBytes));
    open();
    // The number given to the sample maker as --units.
    EXPECT_EQ(units.rowCount(), 20);
    // The list has gathered since the first bad master, so this also shows that the refusals came
    // as exceptions and not as boxes.
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join(u'|').toStdString();
    cnn.close();
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything loads the client library.
    qen::prepareEngineProcess();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
