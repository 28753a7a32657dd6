/*
 * Makes a folder under a random name, trying another name, up to 100 in all, only while the last
 * one was taken.
 */
#include "platform/own_folder.h"

#include <random>
#include <string>

namespace qen::platform {

// The same on every system: only makeOwnFolderIn differs.
std::error_code makeUniqueOwnFolderIn(const OwnFolder& parent, const std::string& prefix, OwnFolder& folder,
                                      bool privateMode)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        // sizeof counts the closing null: 63 - 1 leaves 62 characters, indexes 0 to 61.
        for (int i = 0; i < 6; ++i)
            name += letters[random() % (sizeof letters - 1)];
        const std::error_code e = makeOwnFolderIn(parent, name, folder, privateMode);
        // Success leaves here too, since an empty error differs from file_exists.
        if (e != std::errc::file_exists)
            return e;
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace qen::platform
