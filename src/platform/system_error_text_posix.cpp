#include "platform/system_error_text.h"

#include <cerrno>

namespace qen::platform {

std::string systemText(const std::error_code& error)
{
    if (!error)
        return "lỗi không rõ";
    return error.message();
}

std::error_code lastSystemError()
{
    return {errno, std::generic_category()};
}

bool meansMissing(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory;
}

bool meansHeldByAnother(const std::error_code&)
{
    return false;
}

bool mayBeHeldByAnother(const std::error_code&)
{
    return false;
}

} // namespace qen::platform
