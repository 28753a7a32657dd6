// The whole task as an operator runs it, through the real window: "2. Open",
// select a unit, "3.1", "4. Tạo file".
#include "command_end.h"
#include "data/dataset.h"
#include "widgets/grid/dbgrideh.h"
#include "widgets/grid/grid_view.h"
#include "shell/derire_form.h"
#include "widgets/folder_edit/folder_edit.h"
#include "recording_dialogs.h"
#include "sample_db.h"
#include "ui_DERIRE.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unzip.h>

namespace {

using namespace qen::test;

// Drives one window through the three commands in order, each relying on the state the last one
// left: Open lists 25 units, "3.1" cuts them to the chosen one, and the package is built from that
// working copy. commandEnds follows each click, so results are read only once the command is over.
// The package is then opened with two independent readers, and its database is compared with both
// the master and the working copy.
TEST(WholeTask, OpenKeepOneUnitAndCreateThePackage)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.path() + QStringLiteral("/QEN10 gốc");
    const QString result = tmp.path() + QStringLiteral("/kết quả/đơn vị 1");
    ASSERT_TRUE(QDir().mkpath(source));
    const QString master = source + QStringLiteral("/ZAVEZO10.E");
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(master, 25, 30000));
    int rc = -1;
    // Reading it attaches, which rewrites its header: take the hash after that.
    const QString masterUnits = unitsDigest(master);
    const QByteArray masterHash = fileHash(master);

    RecordingDialogs dialogs;
    qen::TDERIREForm window(dialogs);
    window.show();
    if (const QByteArray dir = qgetenv("QEN_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/screenshot-window.png"));
    Ui::TDERIREForm& ui = window.controls();
    ui.txtPathS->setText(source);
    // The folder is entered with a trailing slash, while the checks below build their paths from
    // the form without it; both must lead to the same files.
    ui.txtPath->setText(result + QStringLiteral("/"));

    QTest::mouseClick(ui.Button3, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    qen::TUnitDataSet& units = window.units();
    ASSERT_TRUE(units.active());
    ASSERT_EQ(units.rowCount(), 25);

    if (const QByteArray dir = qgetenv("QEN_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/screenshot-units.png"));

    // The operator clicks the ninth row.
    QAbstractItemView* rows = ui.DBGridEh1->view();
    // Model rows count from 0, so index 8 is the ninth row. Making it current also moves the
    // dataset's current record, which is why TT reads 9 next.
    rows->setCurrentIndex(rows->model()->index(8, 1));
    const qint64 kept = units.asInt64(qen::TUnitDataSet::TT);
    EXPECT_EQ(kept, 9);

    QTest::mouseClick(ui.Button1, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    EXPECT_EQ(units.rowCount(), 1);
    // The count alone would also be 1 if the wrong unit had survived, so the remaining one is
    // identified by its TT.
    EXPECT_EQ(units.asInt64(qen::TUnitDataSet::TT), kept);

    // While the engine works, the window handles events: nothing else may start then.
    bool sawRunning = false;
    bool commandsDisabled = false;
    bool stillOpenAfterClose = false;
    // Queued before the click, because the lambda can run only when events are next handled, which
    // is during the command. It just stores what it sees in the locals above, and they are checked
    // after the run.
    QTimer::singleShot(0, &window, [&] {
        sawRunning = window.busy();
        commandsDisabled = !ui.Button3->isEnabled() && !ui.Button1->isEnabled() && !ui.Button2->isEnabled()
                        && !ui.btChap_nhan->isEnabled() && !ui.txtPath->lineEdit()->isEnabled()
                        && !ui.txtPathS->lineEdit()->isEnabled() && !ui.DBGridEh1->view()->isEnabled();
        // Closing in mid-run must leave the window visible for now; the request is remembered and
        // carried out when the command ends.
        window.close();
        stillOpenAfterClose = window.isVisible();
    });
    QTest::mouseClick(ui.btChap_nhan, Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));

    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(commandsDisabled);
    EXPECT_TRUE(stillOpenAfterClose);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << "a box would stall the engine";
    EXPECT_FALSE(window.isVisible()) << "the close asked for during the run follows it";
    EXPECT_TRUE(ui.Button3->isEnabled());
    EXPECT_TRUE(ui.txtPath->lineEdit()->isEnabled());

    const QStringList log = ui.mLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("Đã thực hiện xong!"));
    // This counts whole lines equal to the text, so the single close request must be announced
    // exactly once.
    EXPECT_EQ(log.count(QStringLiteral("Chương trình sẽ đóng khi việc đang làm xong.")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Bắt đầu thực hiện nén file...")));
    EXPECT_GT(log.filter(QStringLiteral("gbak")).size(), 5) << "progress lines of the backup and the restore";
    EXPECT_TRUE(log.filter(QStringLiteral("Lỗi")).isEmpty()) << log.join('\n').toStdString();
    EXPECT_FALSE(units.active());

    // What the result folder holds.
    EXPECT_FALSE(QFile::exists(result + QStringLiteral("/ZAVEZO.BK")));
    EXPECT_EQ(fileHash(master), masterHash);
    const QString package = result + QStringLiteral("/QEN10LIC.ZIP");
    // QDir::Files leaves out hidden entries, so dot files do not count here. Sorting by name puts
    // the package first.
    EXPECT_EQ(QDir(result).entryList(QDir::Files, QDir::Name), (QStringList{"QEN10LIC.ZIP", "ZAVEZO10.E"}));

    const QString tested = runTool(QStringLiteral("unzip"), {"-t", package}, &rc);
    EXPECT_EQ(rc, 0) << tested.toStdString();

    // zlib's own reader: one entry, bare name, bits 1 and 2, CRC right.
    unzFile zip = unzOpen64(QFile::encodeName(package).constData());
    ASSERT_NE(zip, nullptr);
    unz_global_info64 info{};
    ASSERT_EQ(unzGetGlobalInfo64(zip, &info), UNZ_OK);
    EXPECT_EQ(info.number_entry, 1u);
    ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
    char name[256] = {};
    unz_file_info64 entry{};
    // The buffer starts zeroed and its last byte is held back, so the name stays terminated even
    // if it fills the other 255.
    ASSERT_EQ(unzGetCurrentFileInfo64(zip, &entry, name, sizeof name - 1, nullptr, 0, nullptr, 0), UNZ_OK);
    EXPECT_STREQ(name, "ZAVEZO10.E");
    // The mask 0x6 is 2 + 4; comparing with the full mask fails if only one of the two bits is
    // set.
    EXPECT_EQ(entry.flag & 0x6, 0x6u);
    const QString unpacked = tmp.path() + QStringLiteral("/unpacked.E");
    {
        // The inner scope closes the file, flushing its buffered bytes, before unitsDigest opens
        // it below.
        QFile out(unpacked);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        int n = 0;
        // A read gives the byte count, 0 at the end or a negative error code. Both of the latter
        // stop the loop, so the check after it tells a complete read from a failed one.
        while ((n = unzReadCurrentFile(zip, buffer.data(), buffer.size())) > 0)
            out.write(buffer.constData(), n);
        EXPECT_EQ(n, 0);
        // The CRC is compared at close, and only when the entry was read to its end, so this must
        // follow the full loop.
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << "CRC";
    }
    unzClose(zip);

    // Only the kept unit, its data as in the master.
    const QString keptUnit = unitsDigest(unpacked);
    // The space after 9 ends the number, so a longer one that begins with 9 would not match.
    EXPECT_TRUE(keptUnit.startsWith(QStringLiteral("9 "))) << keptUnit.toStdString();
    EXPECT_TRUE(masterUnits.contains(keptUnit)) << keptUnit.toStdString();
    EXPECT_EQ(keptUnit, unitsDigest(result + QStringLiteral("/ZAVEZO10.E")));

    // For the README: the window after a run.
    if (const QByteArray dir = qgetenv("QEN_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/screenshot-after-run.png"));

    // Now the window closes.
    window.close();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
