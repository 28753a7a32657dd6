// Two windows of the real program, in two processes, on one result folder:
// the second one's "2. Open" says in Vietnamese that the working copy is
// open in another window, naming the file, before the engine is asked, and
// changes nothing; by whatever path the folder is named. Once the first
// window is gone (killed, here), its folder is free again. A batch holds its
// result folder likewise while it runs.
#include "sample_db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <signal.h>

namespace {

using namespace qen::test;

// The real program with its window worked from inside (the signal driver).
class Window {
public:
    Window(const QString& source, const QString& result, const QString& step = QStringLiteral("open"),
           const QString& there = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SIGNAL_DRIVER));
        env.insert(QStringLiteral("QEN_DRIVER_STEP"), step);
        env.insert(QStringLiteral("QEN_DRIVER_THERE"), there);
        env.insert(QStringLiteral("QEN_DRIVER_SOURCE"), source);
        env.insert(QStringLiteral("QEN_DRIVER_RESULT"), result);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(PROGRAM));
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~Window()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // The driver's lines up to one starting with `marker`; false at the deadline.
    bool waitFor(const QString& marker, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            while (process_.canReadLine()) {
                lines << QString::fromUtf8(process_.readLine()).trimmed();
                if (lines.last().startsWith(marker))
                    return true;
            }
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
        }
        return false;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    bool finished() { return process_.waitForFinished(30000); }
    QString output() const { return lines.join(u'\n'); }

    QStringList lines;

private:
    QProcess process_;
};

// What the folder holds, each file with its bytes' digest.
QStringList contents(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(entry.filePath());
        QByteArray digest;
        if (entry.isFile() && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        out << entry.fileName() + u' ' + QString::number(entry.size()) + u' ' + QString::fromLatin1(digest);
    }
    return out;
}

TEST(SecondWindow, OnTheSameWorkingCopySaysSoAndChangesNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    const QString result = tmp.filePath(QStringLiteral("kết quả"));
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(result + QStringLiteral("/con")));
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 40, 4000));
    ASSERT_TRUE(QFile::link(result, tmp.filePath(QStringLiteral("liên kết"))));

    auto first = std::make_unique<Window>(source, result);
    ASSERT_TRUE(first->waitFor(QStringLiteral("OPENED|"))) << first->output().toStdString();
    ASSERT_EQ(first->lines.last(), QStringLiteral("OPENED|40"));
    const QStringList before = contents(result);
    ASSERT_EQ(before.size(), 3); // the working copy, the folder "con" and the lock file

    const QString ways[] = {result, tmp.filePath(QStringLiteral("liên kết")), result + QStringLiteral("/con/.."),
                            QStringLiteral("  ") + result + QStringLiteral("/ ")};
    for (const QString& way : ways) {
        SCOPED_TRACE(way.toStdString());
        Window second(source, way);
        ASSERT_TRUE(second.waitFor(QStringLiteral("BOX|"))) << second.output().toStdString();
        const QString working = way.trimmed() + (way.trimmed().endsWith(u'/') ? QString() : QStringLiteral("/")) +
                                QStringLiteral("ZAVEZO10.E");
        EXPECT_EQ(second.lines.last().toStdString(), QStringLiteral("BOX|File %1 đang mở trong một cửa sổ khác của chương trình. Hãy "
                                                      "làm tiếp trong cửa sổ đó, hoặc đóng cửa sổ đó rồi làm lại; ở "
                                                      "đây chưa có gì thay đổi.")
                                           .arg(working)
                                           .toStdString());
        second.signal(SIGTERM);
        ASSERT_TRUE(second.waitFor(QStringLiteral("ENDED"))) << second.output().toStdString();
        EXPECT_TRUE(second.finished());
        // One box, no line in the log: nothing was copied, opened or listed.
        EXPECT_EQ(second.lines.filter(QRegularExpression(QStringLiteral("^(BOX|LOG)\\|"))).size(), 1)
            << second.output().toStdString();
        EXPECT_EQ(contents(result), before);
    }

    // "4. Tạo file" in a window whose list is open elsewhere, on the folder the
    // first window holds: the same box, nothing made there, its own list open.
    {
        const QString elsewhere = tmp.filePath(QStringLiteral("nơi khác"));
        Window second(source, elsewhere, QStringLiteral("package-there"), result);
        ASSERT_TRUE(second.waitFor(QStringLiteral("OPENED|"))) << second.output().toStdString();
        EXPECT_EQ(second.lines.last(), QStringLiteral("OPENED|40"));
        ASSERT_TRUE(second.waitFor(QStringLiteral("BOX|"))) << second.output().toStdString();
        EXPECT_TRUE(second.lines.last().startsWith(
            QStringLiteral("BOX|File %1/ZAVEZO10.E đang mở trong một cửa sổ khác của chương trình.").arg(result)))
            << second.lines.last().toStdString();
        second.signal(SIGTERM);
        ASSERT_TRUE(second.waitFor(QStringLiteral("ENDED"))) << second.output().toStdString();
        // Its log holds its own Open alone: no backup, no package.
        EXPECT_EQ(second.lines.filter(QRegularExpression(QStringLiteral("^LOG\\|"))).size(), 3)
            << second.output().toStdString();
        EXPECT_EQ(contents(result), before);
    }

    // A window that dies lets go of its folder with it.
    first->signal(SIGKILL);
    EXPECT_TRUE(first->finished());
    first.reset();
    Window third(source, result);
    ASSERT_TRUE(third.waitFor(QStringLiteral("OPENED|"))) << third.output().toStdString();
    EXPECT_EQ(third.lines.last(), QStringLiteral("OPENED|40"));
    EXPECT_TRUE(third.lines.filter(QStringLiteral("BOX|")).isEmpty()) << third.output().toStdString();
    third.signal(SIGTERM);
    EXPECT_TRUE(third.waitFor(QStringLiteral("ENDED")));
}

// A batch into a folder other than its list's holds that folder while it
// runs: another window's batch there stops at once with a box, and leaves the
// first batch's scratch folder alone (it would clear it as a killed run's).
TEST(SecondWindow, ABatchHoldsItsFolderWhileItRuns)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("nguồn"));
    const QString units = tmp.filePath(QStringLiteral("từng đơn vị"));
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(units));
    ASSERT_NO_FATAL_FAILURE(makeSampleDb(source + QStringLiteral("/ZAVEZO10.E"), 400, 4000));

    Window first(source, tmp.filePath(QStringLiteral("một")), QStringLiteral("batch-there"), units);
    ASSERT_TRUE(first.waitFor(QStringLiteral("BATCHING"))) << first.output().toStdString();
    const QString scratch = units + QStringLiteral("/.qen10lic-tam");
    ASSERT_TRUE(QFileInfo::exists(scratch));

    Window second(source, tmp.filePath(QStringLiteral("hai")), QStringLiteral("batch-there"), units);
    ASSERT_TRUE(second.waitFor(QStringLiteral("BOX|"))) << second.output().toStdString();
    EXPECT_EQ(second.lines.last().toStdString(),
              QStringLiteral("BOX|Thư mục %1 đang được một cửa sổ khác của chương trình dùng. Hãy đợi cửa sổ đó làm "
                             "xong, hoặc chọn thư mục khác; ở đây chưa có gì thay đổi.")
                  .arg(units)
                  .toStdString());
    EXPECT_TRUE(QFileInfo::exists(scratch)) << "the second window's batch cleared the first's";
    second.signal(SIGTERM);
    ASSERT_TRUE(second.waitFor(QStringLiteral("ENDED"))) << second.output().toStdString();
    EXPECT_TRUE(second.lines.filter(QStringLiteral("] TT ")).isEmpty()) << second.output().toStdString();

    // The first batch stopped by its close: its question the one box, no error of the hold.
    first.signal(SIGTERM);
    ASSERT_TRUE(first.waitFor(QStringLiteral("ENDED"), 120000)) << first.output().toStdString();
    EXPECT_EQ(first.lines.filter(QStringLiteral("BOX|")).size(), 1) << first.output().toStdString();
    EXPECT_EQ(first.lines.filter(QStringLiteral("lỗi 0,")).size(), 1) << first.output().toStdString();
}

} // namespace
