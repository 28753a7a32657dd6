/*
 * Reduces a path to its last component: "C:\db\a.bak" and "C:a.bak" both give "a.bak", while
 * "db/", "." and ".." give an empty name.
 */
#include "archive_core/bare_name.h"

namespace qen {

std::string bareName(const std::string& path)
{
    std::string name = path;
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    const auto asciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.size() > 2 && name[1] == ':' && asciiLetter(name[0]))
        name = name.substr(2);
    if (name == "." || name == "..")
        return {};
    return name;
}

} // namespace qen
