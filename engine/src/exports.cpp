// The library's two entry points. Nothing leaves them but their results: the
// engine's own failures go to the error callback, and a callback's exception
// (which a callback must not let out) counts as its answer 1.
#include "ibescript.h"

#include "callbacks.h"
#include "code_page_text.h"
#include "database_probe.h"
#include "firebird_services.h"
#include "script_runner.h"
#include "secret_mask.h"
#include "service_options.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

using namespace qen::script;

namespace {

constexpr std::string_view kUnknownFailure = "lỗi không rõ";

// The last resort: the engine itself failed (out of memory, say). The texts
// are made with the password masked; when even that fails, nothing is said.
void reportEngineFailure(std::string_view source, const Callbacks& callbacks, std::string_view what) noexcept
{
    try {
        const SecretMask mask(source);
        const std::string statement = mask.apply(source);
        const std::string error = mask.apply(std::string("Lỗi trong bộ máy kịch bản: ") + std::string(what));
        Callbacks::stops(callbacks.onError, statement.c_str(), error.c_str());
    } catch (...) {
    }
}

void execScript(std::string_view source, const Callbacks& callbacks)
{
    try {
        FirebirdServices services;
        runScript(source, callbacks, services);
    } catch (const std::exception& e) {
        reportEngineFailure(source, callbacks, e.what());
    } catch (...) {
        reportEngineFailure(source, callbacks, kUnknownFailure);
    }
}

// The failure's text, password masked; none when the attachment succeeded.
std::optional<std::string> connect(std::string_view text)
{
    try {
        const SecretMask mask(text);
        try {
            const ConnectOptions options = parseConnectOptions(text);
            probeAttach(options.client, options.database);
            return std::nullopt;
        } catch (const std::exception& e) {
            return mask.apply(e.what());
        }
    } catch (...) {
        return std::string(kUnknownFailure);
    }
}

} // namespace

extern "C" IBES_EXPORT void IBES_CALL ExecScriptText2(const char* script, IBESScriptErrorCallback onError,
                                                      IBESBeforeStatementCallback onBefore,
                                                      IBESAfterStatementCallback onAfter,
                                                      IBESProgressCallback onProgress)
{
    try {
#if defined(_WIN32)
        const std::string text = fromSystemText(script ? script : "");
        const SystemTextCallbacks inCodePage({onError, onBefore, onAfter, onProgress});
        execScript(text, inCodePage.forEngine());
#else
        execScript(script ? script : "", Callbacks{onError, onBefore, onAfter, onProgress});
#endif
    } catch (...) {
        // no memory even for the script's text: nothing can be said
    }
}

extern "C" IBES_EXPORT int32_t IBES_CALL Connect(const char* params, IBESConnectErrorCallback onError)
{
    try {
#if defined(_WIN32)
        const std::optional<std::string> failure = connect(fromSystemText(params ? params : ""));
        if (!failure)
            return 1;
        Callbacks::stops(onError, toSystemText(*failure).c_str());
#else
        const std::optional<std::string> failure = connect(params ? params : "");
        if (!failure)
            return 1;
        Callbacks::stops(onError, failure->c_str());
#endif
    } catch (...) {
        // no memory even for the failure's text
    }
    return 0;
}
