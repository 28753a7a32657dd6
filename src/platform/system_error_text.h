#pragma once

#include <string>
#include <system_error>

namespace qen::platform {

// The system's own words for a failure, in UTF-8, as shown after a path in our
// messages: strerror's text on POSIX, FormatMessage's on Windows.
std::string systemText(const std::error_code& error);

// The error the last failed system call left: errno, or GetLastError() on Windows.
std::error_code lastSystemError();

// True for the errors that say the path or a folder on it does not exist.
bool meansMissing(const std::error_code& error);

// True for the errors that say another program has the file open: Windows'
// sharing and lock violations, which a virus scanner holding a file it has
// just seen closed gives for a moment. Never on POSIX, which has no such lock.
bool meansHeldByAnother(const std::error_code& error);

// True also for Windows' access denied, which a rename onto a file another
// program holds gives, as a read-only file or a missing right does.
bool mayBeHeldByAnother(const std::error_code& error);

} // namespace qen::platform
