#pragma once

#include <stdexcept>
#include <string>

namespace qen::script {

// Where something stands in a script: lines and columns count from 1, columns in characters.
struct SourcePos {
    int line = 1;
    int column = 1;
};

// A script the engine will not run; its text names the place.
class ScriptError : public std::runtime_error {
public:
    ScriptError(SourcePos pos, const std::string& message)
        : std::runtime_error("Dòng " + std::to_string(pos.line) + ", cột " + std::to_string(pos.column) + ": " +
                             message),
          pos_(pos)
    {
    }
    SourcePos pos() const { return pos_; }

private:
    SourcePos pos_;
};

} // namespace qen::script
