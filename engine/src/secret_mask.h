#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qen::script {

// Keeps passwords out of every text handed to a callback. Built from the
// script (or parameter string) the caller gave: each "Password=" value found
// there is hidden wherever it shows up later, and any "Password=" value in a
// text is replaced by stars.
class SecretMask {
public:
    explicit SecretMask(std::string_view source);

    std::string apply(std::string_view text) const;

private:
    std::vector<std::string> secrets_;
};

} // namespace qen::script
