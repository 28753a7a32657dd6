#pragma once

#include <string>

namespace Firebird {
class IMaster;
class IStatus;
} // namespace Firebird

namespace qen::script {

// The engine's own multi-line text for a failed call.
std::string statusText(Firebird::IMaster* master, const Firebird::IStatus* status);

} // namespace qen::script
