#pragma once

// The script engine library as the tests of the platform layer's library seam
// load it: its bytes in a memory file, its entry points called.

#include "platform/library.h"
#include "platform/memory_file.h"

#include "ibescript.h"

#include <string>
#include <vector>

namespace qen::test {

using ExecProc = void(IBES_CALL*)(const char*, IBESScriptErrorCallback, IBESBeforeStatementCallback,
                                  IBESAfterStatementCallback, IBESProgressCallback);
using ConnectProc = int32_t(IBES_CALL*)(const char*, IBESConnectErrorCallback);

// The library file's bytes (QEN_ENGINE_LIBRARY), read once.
const std::string& engineBytes();

// A memory file holding bytes, written in pieces as the program copies its resource.
platform::MemoryFile memoryFile(const std::string& bytes);

template <class F>
F entry(const platform::Library& library, const char* name)
{
    return reinterpret_cast<F>(library.symbol(name));
}

// What the engine reported through its callbacks.
struct Recorded {
    static inline std::vector<std::string> errors;
    static inline std::vector<std::string> statements;
    static int32_t IBES_CALL onError(const char* statement, const char* error)
    {
        statements.push_back(statement);
        errors.push_back(error);
        return 0;
    }
    static int32_t IBES_CALL onConnectError(const char* error)
    {
        errors.push_back(error);
        return 0;
    }
    static void clear()
    {
        errors.clear();
        statements.clear();
    }
};

// A parse error is thrown deep in the engine's parser and caught where the
// script is run; it must come back as one error callback with its position.
void expectParseErrorReported(const platform::Library& engine);

} // namespace qen::test
