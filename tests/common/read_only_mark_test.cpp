// The operator's mark on a package: no write bit at all, for anyone.
#include "common/read_only_mark.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ReadOnlyMark, OnlyAFileWithNoWriteBitAtAllIsMarked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("QEN10LIC.ZIP"));
    // Asked before the file is created: a missing file has no write bit either, yet must not count
    // as marked.
    EXPECT_FALSE(qen::markedReadOnly(path)) << "a missing file";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    using P = QFileDevice;
    // Any single write bit, be it the owner's, the group's or the others', undoes the mark. A file
    // with no permissions at all is marked, so the answer cannot depend on being able to read it.
    const struct {
        QFileDevice::Permissions permissions;
        bool marked;
    } cases[] = {
        {P::ReadOwner | P::ReadGroup | P::ReadOther, true},
        {P::ReadOwner, true},
        {{}, true},
        {P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther, false},
        {P::ReadOwner | P::WriteGroup, false},
        {P::ReadOwner | P::WriteOther, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));
        EXPECT_EQ(qen::markedReadOnly(path), c.marked) << std::hex << int(c.permissions);
    }
    // Gives the write bit back so that the temporary folder can be removed on systems that refuse
    // to delete a read-only file.
    QFile::setPermissions(path, P::ReadOwner | P::WriteOwner);
}

} // namespace
