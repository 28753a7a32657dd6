// The library's two entry points. Nothing but a caller's own exception leaves them.
#include "ibescript.h"

#include "callbacks.h"
#include "database_probe.h"
#include "firebird_services.h"
#include "script_runner.h"
#include "secret_mask.h"
#include "service_options.h"
#include "system_text.h"

#include <exception>
#include <string>

using namespace qen::script;

extern "C" IBES_EXPORT void IBES_CALL ExecScriptText2(const char* script, IBESScriptErrorCallback onError,
                                                      IBESBeforeStatementCallback onBefore,
                                                      IBESAfterStatementCallback onAfter,
                                                      IBESProgressCallback onProgress)
{
#if defined(_WIN32)
    const std::string text = fromSystemText(script ? script : "");
    const std::string_view source = text;
    const SystemTextCallbacks inCodePage({onError, onBefore, onAfter, onProgress});
    const Callbacks& callbacks = inCodePage.forEngine();
#else
    const std::string_view source = script ? script : "";
    const Callbacks callbacks{onError, onBefore, onAfter, onProgress};
#endif
    try {
        FirebirdServices services;
        runScript(source, callbacks, services);
    } catch (const CallbackFailure& f) {
        std::rethrow_exception(f.error);
    } catch (const std::exception& e) {
        const SecretMask mask(source);
        const std::string statement = mask.apply(source);
        const std::string error = mask.apply(std::string("Lỗi trong bộ máy kịch bản: ") + e.what());
        Callbacks::stops(callbacks.onError, statement.c_str(), error.c_str());
    }
}

extern "C" IBES_EXPORT int32_t IBES_CALL Connect(const char* params, IBESConnectErrorCallback onError)
{
#if defined(_WIN32)
    const std::string converted = fromSystemText(params ? params : "");
    const std::string_view text = converted;
#else
    const std::string_view text = params ? params : "";
#endif
    const SecretMask mask(text);
    std::string failure;
    try {
        const ConnectOptions options = parseConnectOptions(text);
        probeAttach(options.client, options.database);
        return 1;
    } catch (const std::exception& e) {
        failure = mask.apply(e.what());
    }
#if defined(_WIN32)
    failure = toSystemText(failure);
#endif
    try {
        Callbacks::stops(onError, failure.c_str());
    } catch (const CallbackFailure& f) {
        std::rethrow_exception(f.error);
    }
    return 0;
}
