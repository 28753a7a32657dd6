#pragma once

#include "ibescript.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace qen {

// The library's side: its two entry points and the callbacks it reports through.
using TIBESCExecuteScriptProc = void(IBES_CALL*)(const char* AScript, IBESScriptErrorCallback AErrorCallbackProc,
                                                 IBESBeforeStatementCallback ABeforeCallbackProc,
                                                 IBESAfterStatementCallback AAfterCallbackProc,
                                                 IBESProgressCallback AIBEBlockProgressProc);
using TIBESCConnectErrorCallbackProc = IBESConnectErrorCallback;
using TIBESCConnectDBProc = int32_t(IBES_CALL*)(const char* AConnectParams,
                                                TIBESCConnectErrorCallbackProc AConnectErrorCallbacFunc);
using TIBESCScriptErrorCallbackProc = IBESScriptErrorCallback;
using TIBESCBeforeExecStatementCallbackProc = IBESBeforeStatementCallback;
using TIBESCAfterExecStatementCallbackProc = IBESAfterStatementCallback;
using TIBESCIBEBlockProgressCallbackProc = IBESProgressCallback;

// The component's events. AContinue comes in with the bridge's default and
// goes out as the handler's answer: true lets the script go on, false stops it.
using TIBESCConnectErrorProc = std::function<void(const QString& AError)>;
using TIBESCScriptErrorProc =
    std::function<void(const QString& AStatement, const QString& AError, bool& AContinue)>;
using TIBESCBeforeStatementProc =
    std::function<void(const QString& AStatement, const QString& AText, bool& AContinue)>;
using TIBESCAfterStatementProc =
    std::function<void(const QString& AStatement, bool ASuccess, bool& AContinue)>;
using TIBESCIBEBlockProgressProc = std::function<void(const QString& AProgressMessage, bool& AContinue)>;

} // namespace qen
