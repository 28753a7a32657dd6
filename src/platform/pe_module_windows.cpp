#include "platform/pe_module_windows.h"

#include "platform/pe_exports_windows.h"
#include "platform/pe_file_image_windows.h"
#include "platform/pe_load_error_windows.h"
#include "platform/pe_mapped_image_windows.h"
#include "platform/pe_steps_windows.h"
#include "platform/pe_unwind_table_windows.h"

namespace qen::platform::pe {

Module::Module(std::span<const std::byte> file)
{
    const FileImage checked(file);
    image_ = std::make_unique<MappedImage>(checked);
    applyRelocations(*image_);
    checkThreadLocalTemplate(*image_);
    resolveImports(*image_, imports_);
    protectSections(*image_, checked.sections());
    unwind_ = std::make_unique<UnwindTable>(*image_);
    tlsCallbacks_ = tlsCallbacks(*image_);
    entry_ = entryPoint(*image_);
    if (!tell(DLL_PROCESS_ATTACH)) {
        // As LoadLibrary does: the refusing library is told of its detach before it goes.
        tell(DLL_PROCESS_DETACH);
        fail(ERROR_DLL_INIT_FAILED, "DllMain của thư viện từ chối nạp");
    }
    ThreadNotices::add(*this);
}

Module::~Module()
{
    ThreadNotices::remove(*this);
    tell(DLL_PROCESS_DETACH);
}

// The TLS callbacks first, then DllMain, as the system's loader calls them;
// loaded at run time, as by LoadLibrary, so no reserved argument. DllMain's
// answer counts only for the attach.
bool Module::tell(DWORD reason)
{
    for (PIMAGE_TLS_CALLBACK callback : tlsCallbacks_)
        callback(image_->base(), reason, nullptr);
    return !entry_ || entry_(reinterpret_cast<HINSTANCE>(image_->base()), reason, nullptr) != FALSE;
}

void Module::threadNotice(DWORD reason)
{
    tell(reason);
}

void* Module::symbol(const char* name)
{
    try {
        return exportedSymbol(*image_, imports_, name);
    } catch (const LoadError&) {
        return nullptr; // as GetProcAddress answers for a forwarder it cannot follow
    }
}

} // namespace qen::platform::pe
