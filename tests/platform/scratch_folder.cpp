/*
 * Makes and removes the temporary folders of the tests, and reads and writes whole files in them.
 * Every path goes through fsPath, so UTF-8 names work whatever the system's own narrow encoding
 * is.
 */
#include "scratch_folder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qen::test {

namespace fs = std::filesystem;

fs::path fsPath(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Path(const fs::path& path)
{
    // The generic form has forward slashes on Windows too, so paths can be joined and compared as
    // text.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

ScratchFolder::ScratchFolder()
{
    static std::atomic<unsigned> count {0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock sets runs apart, and the counter sets apart folders made within one tick.
    path_ = utf8Path(fs::temp_directory_path()) + "/thư mục thử " + std::to_string(stamp) + '-'
            + std::to_string(count++);
    // False means the folder was already there, and sharing it would mix two tests.
    if (!fs::create_directory(fsPath(path_)))
        throw std::runtime_error("cannot make " + path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // A test may have taken rights away, and without them the folder could not be emptied. Errors
    // are dropped because a destructor must not throw.
    fs::permissions(fsPath(path_), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(fsPath(path_), ignored);
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(fsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed open or write while it can still be reported.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace qen::test
