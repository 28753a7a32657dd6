/*
 * Runs qen::copyFileNoReplace on real files in a temporary folder and looks at what is left there
 * afterwards. The flush observer shows the order of flushing and naming, the progress callback
 * shows the amounts reported, and a lowered file size limit makes a write fail midway. The
 * observer, the limit and the signal handler belong to the whole process, so a test that sets them
 * clears or restores them before it checks the outcome.
 */
#include "common/durable_file.h"
#include "common/errors.h"
#include "commands/open/file_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString absolute(const QString& path)
{
    // Both sides of a path comparison go through here, so a relative and an absolute spelling of
    // one folder compare equal. Symbolic links are not resolved.
    return QFileInfo(path).absoluteFilePath();
}

// The copy "2. Open" works on is on the device before it takes its name, and
// its name after; a temporary file that a killed copy left goes, one that
// another copy still writes stays.
TEST(FileCopy, CopyIsFlushedBeforeItsNameAndTheFolderAfterAndOrphansGo)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("kết quả"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString from = tmp.filePath(QStringLiteral("ZAVEZO10.E"));
    const QString to = folder + QStringLiteral("/ZAVEZO10.E");
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 << 20, 'u'));
    }
    const QString orphan = to + QStringLiteral(".copying-AbC123");
    const QString alive = to + QStringLiteral(".copying-XyZ789");
    // Both leftovers get the same content and the same kind of name, so the lock taken below is
    // all that tells them apart.
    for (const QString& p : {orphan, alive}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
    }
    const int aliveFd = ::open(QFile::encodeName(alive).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(aliveFd, 0);
    // The lock stands for a copy still running. flock belongs to the open file description, so
    // another open of this file conflicts with it even inside this process.
    ASSERT_EQ(::flock(aliveFd, LOCK_EX), 0);

    struct Flush {
        qen::Flushed what;
        QString path;
        bool named;
    };
    QList<Flush> flushes;
    // Whether the final name exists is recorded at the moment of the flush, since afterwards it
    // would be true for both entries. The lambda refers to locals, so it is removed before an
    // ASSERT can leave the test.
    qen::setFlushObserver(
        [&](qen::Flushed what, const QString& path) { flushes.push_back({what, path, QFile::exists(to)}); });
    const bool copied = qen::copyFileNoReplace(from, to);
    qen::setFlushObserver({});
    ::close(aliveFd);

    ASSERT_TRUE(copied);
    ASSERT_EQ(flushes.size(), 2);
    EXPECT_EQ(flushes[0].what, qen::Flushed::File);
    EXPECT_TRUE(flushes[0].path.startsWith(to + QStringLiteral(".copying-"))) << flushes[0].path.toStdString();
    EXPECT_FALSE(flushes[0].named);
    EXPECT_EQ(flushes[1].what, qen::Flushed::Folder);
    EXPECT_EQ(absolute(flushes[1].path), absolute(folder));
    EXPECT_TRUE(flushes[1].named);

    EXPECT_FALSE(QFile::exists(orphan));
    EXPECT_TRUE(QFile::exists(alive));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"ZAVEZO10.E", "ZAVEZO10.E.copying-XyZ789"}));
    EXPECT_EQ(QFileInfo(to).size(), 3 << 20);
}

// Progress tells how much is on the device, in order, and says once that only
// the flush is left; the copy is whole.
TEST(FileCopy, ProgressRisesAndEndsWithTheFlush)
{
    QTemporaryDir tmp;
    const QString from = tmp.filePath(QStringLiteral("gốc"));
    const QString to = tmp.filePath(QStringLiteral("bản sao"));
    const qint64 size = (qint64(70) << 20) + 12345; // several pieces and a short last one
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7 + i / 251);
        // The last round writes the 12345 bytes left after 70 full blocks; left then turns
        // negative and ends the loop.
        for (qint64 left = size; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    QList<qint64> seen;
    ASSERT_TRUE(qen::copyFileNoReplace(from, to, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, size);
        seen << done;
    }));
    // Guards the index size() - 2 below.
    ASSERT_GE(seen.size(), 3);
    // The full size may be reported once only, so with rising values the report before the last is
    // below it.
    EXPECT_EQ(seen.count(size), 1);
    EXPECT_EQ(seen.last(), size);
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]);
    EXPECT_GT(seen[seen.size() - 2], 0) << "some of it reported on the device before the end";
    QFile a(from), b(to);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
}

// A device that fails while the master is copied (here: a file size limit, as
// a full disk would) is the operator's message, not a missing working copy.
TEST(FileCopy, AFailingWriteIsTheErrorAndLeavesNothing)
{
    QTemporaryDir tmp;
    const QString from = tmp.filePath(QStringLiteral("ZAVEZO10.E"));
    const QString folder = tmp.filePath(QStringLiteral("kết quả"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString to = folder + QStringLiteral("/ZAVEZO10.E");
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 << 20, 'u'));
    }
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit drops, to 1 MiB against a 3 MiB source, so it can be raised again
    // without privileges. The source has to be written before this.
    limited.rlim_cur = 1 << 20;
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString text;
    try {
        // If nothing is thrown, text stays empty and the checks below fail.
        qen::copyFileNoReplace(from, to);
    } catch (const qen::Error& e) {
        text = e.text();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(text.startsWith(QStringLiteral("Không ghi được file: ") + to + QStringLiteral(".copying-")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(": File too large"))) << text.toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(FileCopy, CompleteCopyNeverReplacesAndLeavesNoTemporaryFile)
{
    QTemporaryDir tmp;
    const QString from = tmp.filePath(QStringLiteral("nguồn"));
    const QString to = tmp.filePath(QStringLiteral("đích"));
    QByteArray content(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, out of step with power-of-two buffers, so a misplaced
    // piece shows; i = 1 gives 7919 % 251 = 138. The index must be 64-bit, as the product reaches
    // about 24.9 billion.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7919 % 251);
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ASSERT_TRUE(qen::copyFileNoReplace(from, to));
    {
        QFile copy(to);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == content);
    }

    {
        // The source shrinks to a few bytes, so a replaced target would show by its size alone.
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("khác");
    }
    EXPECT_FALSE(qen::copyFileNoReplace(from, to)); // an existing file stays as it was
    EXPECT_EQ(QFileInfo(to).size(), content.size());
    // A missing source is reported by false, not by an exception, and the count below shows that
    // no target was made for it.
    EXPECT_FALSE(qen::copyFileNoReplace(tmp.filePath(QStringLiteral("không có")), tmp.filePath(QStringLiteral("x"))));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2);
}

} // namespace
