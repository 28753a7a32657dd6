/*
 * Checks that ResultFolder and SourceFolder turn the same typed text into paths by one rule: outer
 * white space goes, a separator is added only if none ends the text, and the file name follows.
 * Each case runs through both classes, so they cannot drift apart unnoticed.
 */
#include "common/result_folder.h"

#include "common/source_folder.h"

#include <gtest/gtest.h>

// Every path is the trimmed text, one separator, then the file name.
TEST(Folders, PathsFollowTheResultPathRule)
{
    struct Case {
        QString text, trimmed, folderPart;
    };
    // "/a/b//" keeps both its separators, and a blank text gives "/", so its files land in the
    // root folder.
    const Case cases[] = {
        {QStringLiteral("/a/b"), QStringLiteral("/a/b"), QStringLiteral("/a/b/")},
        {QStringLiteral(" \t/a/b/\n "), QStringLiteral("/a/b/"), QStringLiteral("/a/b/")},
        {QStringLiteral("/a/b//"), QStringLiteral("/a/b//"), QStringLiteral("/a/b//")},
        {QStringLiteral("   "), QString(), QStringLiteral("/")},
        {QString(), QString(), QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        const qen::ResultFolder result(c.text);
        EXPECT_EQ(result.text(), c.trimmed) << c.text.toStdString();
        EXPECT_EQ(result.workingCopy(), c.folderPart + QStringLiteral("ZAVEZO10.E"));
        EXPECT_EQ(result.package(), c.folderPart + QStringLiteral("QEN10LIC.ZIP"));
        EXPECT_EQ(result.file(QStringLiteral("ZAVEZO.BK")), c.folderPart + QStringLiteral("ZAVEZO.BK"));
        const qen::SourceFolder source(c.text);
        EXPECT_EQ(source.text(), c.trimmed);
        EXPECT_EQ(source.master(), c.folderPart + QStringLiteral("ZAVEZO10.E"));
    }
}
