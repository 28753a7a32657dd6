// A stand-in for the script engine that calls the bridge's callbacks as its
// script says, one call per line, and records what they answered.
//   error|STATEMENT|MESSAGE   before|STATEMENT|TEXT
//   after|STATEMENT|N         progress|MESSAGE
// "<null>" in place of a text passes a null pointer. The run stops at the
// first answer other than 0, as the real engine does.
#include "ibescript.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string lastScript;
bool lastScriptWasNull = false;
std::string record;
IBESProgressCallback savedProgress = nullptr;

[[maybe_unused]] std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + separator.size();
    }
}

[[maybe_unused]] const char* argument(const std::vector<std::string>& fields, std::size_t index)
{
    if (index >= fields.size() || fields[index] == "<null>")
        return nullptr;
    return fields[index].c_str();
}

} // namespace

#ifndef SCRIPTED_ENGINE_NO_EXEC
extern "C" IBES_EXPORT void IBES_CALL ExecScriptText2(const char* script, IBESScriptErrorCallback onError,
                                                      IBESBeforeStatementCallback onBefore,
                                                      IBESAfterStatementCallback onAfter,
                                                      IBESProgressCallback onProgress)
{
    record.clear();
    lastScriptWasNull = script == nullptr;
    lastScript = script ? script : "";
    savedProgress = onProgress;
    for (const std::string& line : split(lastScript, "\r\n")) {
        const std::vector<std::string> fields = split(line, "|");
        const std::string& kind = fields[0];
        int32_t answer = 0;
        if (kind == "error")
            answer = onError(argument(fields, 1), argument(fields, 2));
        else if (kind == "before")
            answer = onBefore(argument(fields, 1), argument(fields, 2));
        else if (kind == "after")
            answer = onAfter(argument(fields, 1), fields.size() > 2 ? std::atoi(fields[2].c_str()) : 0);
        else if (kind == "progress")
            answer = onProgress(argument(fields, 1));
        else
            continue;
        record += kind + "=" + std::to_string(answer) + ";";
        if (answer != 0) {
            record += "stopped;";
            return;
        }
    }
}
#endif

#ifndef SCRIPTED_ENGINE_NO_CONNECT
extern "C" IBES_EXPORT int32_t IBES_CALL Connect(const char*, IBESConnectErrorCallback)
{
    return 0;
}
#endif

// Read back by the tests through dlsym.
extern "C" IBES_EXPORT const char* ScriptedEngineLastScript()
{
    return lastScript.c_str();
}

extern "C" IBES_EXPORT int ScriptedEngineLastScriptWasNull()
{
    return lastScriptWasNull ? 1 : 0;
}

extern "C" IBES_EXPORT const char* ScriptedEngineRecord()
{
    return record.c_str();
}

// Calls the progress callback of the last run again, after that run has ended.
extern "C" IBES_EXPORT int32_t ScriptedEngineProgressLater(const char* message)
{
    return savedProgress ? savedProgress(message) : -100;
}
