#pragma once

#include "script_error.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace qen::script {

// A quoted text or the name of a local.
struct Expression {
    enum class Kind { Text, Local };
    Kind kind = Kind::Text;
    std::string value; // the text, or the local's name as written
    SourcePos pos;
};

struct Assignment {
    std::string local;
    Expression value;
};

struct Call {
    std::string function;
    std::vector<Expression> args;
};

struct Statement {
    std::variant<Assignment, Call> action;
    SourcePos pos;
    size_t begin = 0; // source bytes of the statement, without its ";"
    size_t end = 0;
};

struct Parameter {
    std::string name;
    std::string type;
    SourcePos pos;
};

// "execute ibeblock [(params)] as begin ... end"
struct Block {
    std::vector<Parameter> params;
    std::vector<Statement> body;
    SourcePos pos;
    size_t begin = 0; // from "execute" to "end", inclusive
    size_t end = 0;
};

struct Script {
    std::vector<Block> blocks;
};

} // namespace qen::script
