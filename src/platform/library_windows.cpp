#include "platform/library.h"

#include "platform/memory_file_content_windows.h"
#include "platform/pe_load_error_windows.h"
#include "platform/pe_module_windows.h"
#include "platform/system_error_text.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <mutex>
#include <new>
#include <utility>

namespace qen::platform {

// One of the two: a library of the system's loader, or one of ours.
struct Library::Loaded {
    HMODULE system = nullptr;
    std::shared_ptr<pe::Module> memory;

    Loaded() = default;
    ~Loaded()
    {
        if (system)
            ::FreeLibrary(system);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

namespace {

// Guards each memory file's link to the library made of it.
std::mutex& sharingLock()
{
    static std::mutex lock;
    return lock;
}

std::error_code failed(DWORD code, const std::string& text, std::string& out)
{
    out = text;
    return {static_cast<int>(code), std::system_category()};
}

} // namespace

Library::Library() = default;
Library::~Library() = default;
Library::Library(Library&& other) noexcept = default;
Library& Library::operator=(Library&& other) noexcept = default;

void restrictLibrarySearch()
{
    // Every later search by name: the program's folder, then System32.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Loads with an altered path (a library's own folder first) keep the old
    // order, the current folder in it: this takes that folder out.
    ::SetDllDirectoryW(L"");
}

std::error_code Library::load(const std::string& nameOrPath, std::string& text)
{
    unload();
    const HMODULE module = ::LoadLibraryW(wideText(nameOrPath).c_str());
    if (!module) {
        const std::error_code error = lastSystemError();
        text = systemText(error);
        return error;
    }
    auto loaded = std::make_shared<Loaded>();
    loaded->system = module;
    loaded_ = std::move(loaded);
    return {};
}

std::error_code Library::load(const MemoryFile& image, const std::string& name, std::string& text)
{
    unload();
    if (!image.isOpen())
        return failed(ERROR_INVALID_HANDLE, name + ": " + systemText({ERROR_INVALID_HANDLE, std::system_category()}), text);
    try {
        auto loaded = std::make_shared<Loaded>();
        {
            // The same file loads once while it is loaded, as one file does for LoadLibrary.
            const std::lock_guard lock(sharingLock());
            loaded->memory = image.content_->loaded.lock();
            if (!loaded->memory) {
                loaded->memory = std::make_shared<pe::Module>(image.content_->bytes);
                image.content_->loaded = loaded->memory;
            }
        }
        loaded_ = std::move(loaded);
        return {};
    } catch (const pe::LoadError& e) {
        return failed(e.code, name + ": " + e.detail, text);
    } catch (const std::bad_alloc&) {
        return failed(ERROR_NOT_ENOUGH_MEMORY, name + ": " + systemText({ERROR_NOT_ENOUGH_MEMORY, std::system_category()}), text);
    }
}

bool Library::isLoaded() const
{
    return loaded_ != nullptr;
}

void* Library::symbol(const char* name) const
{
    if (!loaded_ || !name)
        return nullptr;
    if (loaded_->memory)
        return loaded_->memory->symbol(name);
    return reinterpret_cast<void*>(::GetProcAddress(loaded_->system, name));
}

void Library::unload()
{
    loaded_.reset();
}

} // namespace qen::platform
