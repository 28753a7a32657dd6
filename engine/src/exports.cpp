// Entry points; the interpreter behind them is being built.
#include "ibescript.h"

extern "C" IBES_EXPORT void IBES_CALL ExecScriptText2(const char*, IBESScriptErrorCallback onError,
                                                      IBESBeforeStatementCallback,
                                                      IBESAfterStatementCallback, IBESProgressCallback)
{
    if (onError)
        onError("", "script engine not built yet");
}

extern "C" IBES_EXPORT int32_t IBES_CALL Connect(const char*, IBESConnectErrorCallback onError)
{
    if (onError)
        onError("script engine not built yet");
    return 0;
}
