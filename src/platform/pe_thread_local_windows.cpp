#include "platform/pe_steps_windows.h"

#include "platform/pe_load_error_windows.h"
#include "platform/pe_mapped_image_windows.h"

#include <algorithm>
#include <cstdint>

namespace qen::platform::pe {

namespace {

const IMAGE_TLS_DIRECTORY* tlsDirectory(const MappedImage& image)
{
    const IMAGE_DATA_DIRECTORY& entry = image.directory(IMAGE_DIRECTORY_ENTRY_TLS);
    if (entry.VirtualAddress == 0)
        return nullptr;
    return image.at<const IMAGE_TLS_DIRECTORY>(entry.VirtualAddress);
}

} // namespace

void checkThreadLocalTemplate(const MappedImage& image)
{
    const IMAGE_TLS_DIRECTORY* tls = tlsDirectory(image);
    if (!tls)
        return;
    // The directory holds addresses, relocated by now.
    const std::uint64_t size = tls->EndAddressOfRawData > tls->StartAddressOfRawData
                                   ? tls->EndAddressOfRawData - tls->StartAddressOfRawData
                                   : 0;
    const auto* data = size ? image.at<const std::byte>(image.rvaOf(static_cast<std::uintptr_t>(tls->StartAddressOfRawData)), size)
                            : nullptr;
    // mingw-w64's runtime leaves its start marker there, one pointer of zeros,
    // which no code reads; a thread-local variable would add to it.
    const bool runtimeMarkerOnly = size <= sizeof(void*) && tls->SizeOfZeroFill == 0
                                   && std::all_of(data, data + size, [](std::byte b) { return b == std::byte {0}; });
    if (!runtimeMarkerOnly)
        fail(ERROR_NOT_SUPPORTED, "thư viện cần dữ liệu riêng từng luồng tĩnh (__declspec(thread)), "
                                  "thứ mà một thư viện nạp từ bộ nhớ không có");
}

std::vector<PIMAGE_TLS_CALLBACK> tlsCallbacks(const MappedImage& image)
{
    std::vector<PIMAGE_TLS_CALLBACK> callbacks;
    const IMAGE_TLS_DIRECTORY* tls = tlsDirectory(image);
    if (!tls || tls->AddressOfCallBacks == 0)
        return callbacks;
    // A list of addresses that ends with 0, each inside the image.
    for (std::uint64_t at = image.rvaOf(static_cast<std::uintptr_t>(tls->AddressOfCallBacks));; at += sizeof(ULONG_PTR)) {
        const ULONG_PTR address = *image.at<const ULONG_PTR>(at);
        if (address == 0)
            return callbacks;
        image.rvaOf(address);
        callbacks.push_back(reinterpret_cast<PIMAGE_TLS_CALLBACK>(address));
    }
}

} // namespace qen::platform::pe
