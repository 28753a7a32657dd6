/*
 * Checks that requireSeparateFolders throws when source and result are one folder, or when the
 * result's working copy leads to the source's master. Real folders and links are made in a
 * temporary directory, because the answer depends on what the disk holds and not on the text
 * alone.
 */
#include "common/separate_folders.h"

#include "common/errors.h"
#include "common/result_folder.h"
#include "common/source_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Only qen::Error counts as a refusal; another exception passes through and fails the test.
bool refused(const QString& sourceText, const QString& resultText)
{
    try {
        qen::requireSeparateFolders(qen::SourceFolder(sourceText), qen::ResultFolder(resultText));
        return false;
    } catch (const qen::Error&) {
        return true;
    }
}

} // namespace

// One folder however it is written: through links, "..", blanks, separators.
TEST(SeparateFolders, OneFolderWrittenTwoWaysIsRefused)
{
    QTemporaryDir tmp;
    const QString a = tmp.path() + QStringLiteral("/a");
    ASSERT_TRUE(QDir().mkpath(a + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(a + QStringLiteral("/sub"), tmp.path() + QStringLiteral("/to-sub")));
    struct Case {
        QString x, y;
        bool same;
    };
    // Links are followed before ".." is applied: to-sub/.. is the parent of a/sub, hence a, while
    // shortening the text would give the temporary folder. The part that does not exist yet, "chưa
    // có/x", is kept behind the resolved part. Names differing only in case count as two folders
    // here, and an empty text is the root.
    const Case cases[] = {
        {a, a + u'/', true},
        {a, QStringLiteral(" ") + a + QStringLiteral("\t"), true},
        {a, tmp.path() + QStringLiteral("/to-sub/.."), true}, // ".." of a link leaves its target
        {a + QStringLiteral("/sub"), tmp.path() + QStringLiteral("/to-sub"), true},
        {a + QStringLiteral("/chưa có/x"), tmp.path() + QStringLiteral("/to-sub/../chưa có/x/"), true},
        {a, a + QStringLiteral("/sub"), false},
        {a, tmp.path() + QStringLiteral("/A"), false},
        {QString(), QStringLiteral("/"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qen::SourceFolder(c.x).resolved() == qen::ResultFolder(c.y).resolved(), c.same)
            << c.x.toStdString() << " vs " << c.y.toStdString();
        // The refusal must agree with the comparison of resolved paths in every case, the two
        // allowed pairs included.
        EXPECT_EQ(refused(c.x, c.y), c.same) << c.x.toStdString() << " vs " << c.y.toStdString();
    }
}

// Two folders, but the working copy would be the master itself.
TEST(SeparateFolders, WorkingCopyLinkedToTheMasterIsRefused)
{
    QTemporaryDir tmp;
    const QString source = tmp.path() + QStringLiteral("/gốc");
    const QString result = tmp.path() + QStringLiteral("/kq");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(result));
    QFile master(source + QStringLiteral("/ZAVEZO10.E"));
    ASSERT_TRUE(master.open(QIODevice::WriteOnly));
    master.close();
    // The same pair passes before the link is made, so the refusal below can come only from the
    // link.
    EXPECT_FALSE(refused(source, result));
    ASSERT_TRUE(QFile::link(master.fileName(), result + QStringLiteral("/ZAVEZO10.E")));
    EXPECT_TRUE(refused(source, result));
}
