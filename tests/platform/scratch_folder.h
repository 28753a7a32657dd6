#pragma once

#include <filesystem>
#include <string>

namespace qen::test {

// A fresh folder under the system's temporary folder, removed with all it holds
// when the object goes; its name has Vietnamese letters, so every path below it
// does too. Paths are UTF-8, as the platform layer takes them.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + '/' + name; }

private:
    std::string path_;
};

// A UTF-8 path as the standard library's, and back.
std::filesystem::path fsPath(const std::string& utf8);
std::string utf8Path(const std::filesystem::path& path);

// The file's bytes, or its bytes written anew.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

} // namespace qen::test
