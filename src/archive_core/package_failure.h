#pragma once

#include <exception>
#include <string>

namespace qen {

// A failure of the package core with the operator's text in UTF-8. The core
// has no Qt, so it cannot throw qen::Error itself; the Qt layer turns this into
// one with the same text (see core_errors.h), and the pack tool prints it.
class PackageFailure : public std::exception {
public:
    explicit PackageFailure(std::string text) : text_(std::move(text)) {}
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

} // namespace qen
