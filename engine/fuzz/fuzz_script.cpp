// libFuzzer target: any bytes as a script, run against a recording backend
// (no files touched). The first byte picks how the callbacks answer, so stop
// and go-on paths are both explored. The same bytes go to the reader of the
// Firebird service's answers too.

#include "recording_backend.h"
#include "script_runner.h"
#include "service_output.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

int befores = 0;
int afters = 0;
int progressCalls = 0;
uint8_t answers = 0;

int32_t IBES_CALL onError(const char*, const char*)
{
    return answers & 1;
}
int32_t IBES_CALL onBefore(const char*, const char*)
{
    ++befores;
    return 0;
}
int32_t IBES_CALL onAfter(const char*, int32_t success)
{
    ++afters;
    if (success != 0 && success != 1)
        std::abort();
    return (answers >> 1) & 1;
}
int32_t IBES_CALL onProgress(const char*)
{
    return ((answers >> 2) & 3) != 0 && ++progressCalls % ((answers >> 2) & 3) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    answers = size ? data[0] : 0;
    befores = afters = progressCalls = 0;
    qen::script::RecordingBackend backend;
    const qen::script::Callbacks callbacks{onError, onBefore, onAfter, onProgress};
    qen::script::runScript(std::string_view(reinterpret_cast<const char*>(data), size), callbacks, backend);
    if (befores != afters) // every block begun is reported as ended
        std::abort();
    try {
        const qen::script::ServiceAnswer a = qen::script::readServiceAnswer(data, size);
        if (a.kind == qen::script::ServiceAnswer::Kind::Line && a.line.size() > size)
            std::abort();
    } catch (const qen::script::BackendError&) {
        // an answer that cannot be read is refused
    }
    return 0;
}
