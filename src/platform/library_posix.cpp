#include "platform/library.h"

#include "platform/memory_file.h"
#include "platform/memory_file_content_posix.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

#include <utility>

namespace qen::platform {

struct Library::Loaded {
    explicit Loaded(void* h) : handle(h) {}
    ~Loaded() { ::dlclose(handle); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    void* handle;
};

namespace {

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// dlerror gives only a text; find the errno it ends with, so the caller gets
// a code as the system would report it, with the system's words for it.
std::error_code describe(const char* dlText, std::string& text)
{
    const std::string said = dlText ? dlText : "";
    for (int code = 1; code < 134; ++code) {
        const std::string systemText = std::strerror(code);
        if (endsWith(said, ": " + systemText)) {
            text = systemText;
            return {code, std::generic_category()};
        }
    }
    // Not a library the loader understands ("invalid ELF header", "file too short", ...).
    text = said;
    return {ENOEXEC, std::generic_category()};
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

Library::Library() = default;
Library::~Library() = default;
Library::Library(Library&& other) noexcept = default;
Library& Library::operator=(Library&& other) noexcept = default;

std::error_code Library::load(const std::string& nameOrPath, std::string& text)
{
    unload();
    void* handle = ::dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return describe(::dlerror(), text);
    loaded_ = std::make_shared<Loaded>(handle);
    return {};
}

std::error_code Library::load(const MemoryFile& image, const std::string& name, std::string& text)
{
    unload();
    if (!image.isOpen()) {
        text = std::strerror(EBADF);
        return {EBADF, std::generic_category()};
    }
    // The same descriptor is the same file to the loader: loaded once, counted.
    const std::string fdPath = "/proc/self/fd/" + std::to_string(image.content_->fd);
    const std::error_code error = load(fdPath, text);
    // The descriptor's path means nothing to the operator.
    replaceAll(text, fdPath, name);
    return error;
}

bool Library::isLoaded() const
{
    return loaded_ != nullptr;
}

void* Library::symbol(const char* name) const
{
    if (!loaded_ || !name)
        return nullptr;
    return ::dlsym(loaded_->handle, name);
}

void Library::unload()
{
    loaded_.reset();
}

void restrictLibrarySearch()
{
}

} // namespace qen::platform
