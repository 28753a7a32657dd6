#include "platform/removable_drive.h"
#include "platform/removable_drive_posix.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qen::platform {

namespace {

std::string canonical(const std::string& path)
{
    // With a null buffer realpath() allocates the result itself, so free() has to release it.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

bool isOnRemovableDriveUnder(const std::string& folder, const std::string& sysfsRoot)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;

    // /sys/dev/block/MAJ:MIN links to the device's folder, whatever its name.
    const std::string link =
        sysfsRoot + "/dev/block/" + std::to_string(major(st.st_dev)) + ':' + std::to_string(minor(st.st_dev));
    std::string device = canonical(link);
    if (device.empty())
        return false;
    // The flag belongs to the whole disk, so a partition goes one folder up: .../sda/sda1 becomes
    // .../sda.
    if (exists(device + "/partition"))
        device = device.substr(0, device.rfind('/'));

    std::ifstream flag(device + "/removable", std::ios::binary);
    std::string text;
    if (!flag || !std::getline(flag, text, '\0'))
        return false;
    const auto first = text.find_first_not_of(" \t\n\r\v\f");
    const auto last = text.find_last_not_of(" \t\n\r\v\f");
    // The flag's text ends in a line break: "1\n" is trimmed to "1". Blank text stops at the npos
    // test, before substr() could throw.
    return first != std::string::npos && text.substr(first, last - first + 1) == "1";
}

bool isOnRemovableDrive(const std::string& folder)
{
    return isOnRemovableDriveUnder(folder, "/sys");
}

} // namespace qen::platform
