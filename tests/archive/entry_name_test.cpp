/*
 * Checks that bareEntryName() keeps just the last part of a path, with either kind of slash or a
 * bare drive prefix, and gives an empty name when that part is a dot, two dots or missing.
 */
#include "archive/entry_name.h"

#include <gtest/gtest.h>

namespace qen {
namespace {

TEST(BareEntryName, DropsDriveFoldersAndDots)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"ZAVEZO10.E", "ZAVEZO10.E"},
        {"/srv/kết quả/ZAVEZO10.E", "ZAVEZO10.E"},
        {"C:\\QEN10\\ZAVEZO10.E", "ZAVEZO10.E"},
        {"D:ZAVEZO10.E", "ZAVEZO10.E"},
        {"../../ZAVEZO10.E", "ZAVEZO10.E"},
        {"/a/./b/../ZAVEZO10.E", "ZAVEZO10.E"},
        {"/a/b/..", ""},
        {"/a/b/.", ""},
        {"/a/b/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bareEntryName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

} // namespace
} // namespace qen
