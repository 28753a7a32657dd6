#pragma once

#include "platform/pe_imports_windows.h"
#include "platform/pe_thread_notices_windows.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace qen::platform::pe {

class MappedImage;
class UnwindTable;

// A DLL loaded from the bytes of its file by our own loader, as the system's
// would load it from disk: mapped, relocated, its imports resolved, its
// sections protected, its unwind table registered, its TLS callbacks and
// DllMain told of the attach, and of each thread that starts or ends. The
// destructor tells it of the detach and takes it all down in reverse.
// The system knows nothing of it: GetModuleHandle and GetProcAddress do not
// find it; symbol() does.
class Module : public ThreadListener {
public:
    // Raises LoadError; nothing of the image stays then.
    explicit Module(std::span<const std::byte> file);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The export of that name, or nullptr; a forwarder that leads nowhere too.
    void* symbol(const char* name);

private:
    void threadNotice(DWORD reason) override;
    bool tell(DWORD reason);

    ImportedModules imports_; // freed last, once none of the image's code runs
    std::unique_ptr<MappedImage> image_;
    std::unique_ptr<UnwindTable> unwind_;
    // Taken and checked once, so that telling the image never fails.
    std::vector<PIMAGE_TLS_CALLBACK> tlsCallbacks_;
    BOOL(WINAPI* entry_)(HINSTANCE, DWORD, LPVOID) = nullptr;
};

} // namespace qen::platform::pe
