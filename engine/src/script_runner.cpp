#include "script_runner.h"

#include "checker.h"
#include "evaluator.h"
#include "parser.h"
#include "secret_mask.h"

namespace qen::script {

void runScript(std::string_view source, const Callbacks& callbacks, ServicesBackend& backend)
{
    const SecretMask mask(source);
    Script script;
    try {
        // Far above any real script; keeps every pass over the text cheap whatever the input.
        if (source.size() > kMaxScriptBytes)
            throw ScriptError({}, "đoạn lệnh dài quá " + std::to_string(kMaxScriptBytes) + " byte");
        script = parseScript(source);
        checkScript(script);
    } catch (const ScriptError& e) {
        const std::string statement = mask.apply(source);
        const std::string error = mask.apply(e.what());
        Callbacks::stops(callbacks.onError, statement.c_str(), error.c_str());
        return;
    }
    Evaluator(source, callbacks, backend, mask).run(script);
}

} // namespace qen::script
