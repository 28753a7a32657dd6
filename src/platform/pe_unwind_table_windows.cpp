#include "platform/pe_unwind_table_windows.h"

#include "platform/pe_load_error_windows.h"
#include "platform/pe_mapped_image_windows.h"

#include <windows.h>

namespace qen::platform::pe {

#if defined(_WIN64)

UnwindTable::UnwindTable(const MappedImage& image)
{
    const IMAGE_DATA_DIRECTORY& entry = image.directory(IMAGE_DIRECTORY_ENTRY_EXCEPTION);
    const DWORD count = entry.Size / sizeof(RUNTIME_FUNCTION);
    if (entry.VirtualAddress == 0 || count == 0)
        return;
    auto* functions = image.at<RUNTIME_FUNCTION>(entry.VirtualAddress, count);
    if (!::RtlAddFunctionTable(functions, count, reinterpret_cast<DWORD64>(image.base())))
        fail(ERROR_NOT_ENOUGH_MEMORY, "hệ thống không nhận bảng gỡ ngăn xếp của thư viện");
    table_ = functions;
}

UnwindTable::~UnwindTable()
{
    if (table_)
        ::RtlDeleteFunctionTable(static_cast<RUNTIME_FUNCTION*>(table_));
}

#else

UnwindTable::UnwindTable(const MappedImage&) {}
UnwindTable::~UnwindTable() = default;

#endif

} // namespace qen::platform::pe
