#pragma once

#include "bridge/ibesc_types.h"

#include <QByteArray>

#include <cstdint>

namespace qen {

class TIBEScriptComponent;

// The loaded script engine library: loads it by the parent's IBEScriptDLL
// when built, unloads it when destroyed. A failed construction leaves
// nothing loaded.
class TIBESCDLLConnection {
public:
    // Throws EOSError when the library cannot be loaded and EIBEScriptError
    // "Invalid Library" when an entry point is missing.
    explicit TIBESCDLLConnection(TIBEScriptComponent* AParent);
    ~TIBESCDLLConnection();

    TIBESCDLLConnection(const TIBESCDLLConnection&) = delete;
    TIBESCDLLConnection& operator=(const TIBESCDLLConnection&) = delete;

    TIBEScriptComponent* Parent() const { return FParent; }

    // Makes this the current connection and runs the script; an error raised
    // inside a callback comes out of here once the library has returned.
    // Refuses to start while another run is going on.
    void Execute(const QByteArray& AScript);

private:
    // Handed to the library; each finds the component through the current
    // connection and answers 0 (go on) or 1 (stop).
    static int32_t IBES_CALL ScriptErrorCallback(const char* AStmtText, const char* AErrMessage);
    static int32_t IBES_CALL BeforeExecStatementCallback(const char* AStmtText, const char* AText);
    static int32_t IBES_CALL AfterExecStatementCallback(const char* AStmtText, int32_t Success);
    static int32_t IBES_CALL IBEBlockProgressCallback(const char* AProgressMessage);

    TIBESCConnectDBProc FConnectProc = nullptr;
    TIBESCExecuteScriptProc FExecProc = nullptr;
    TIBEScriptComponent* FParent;
    std::uintptr_t FLibHandle = 0;
};

} // namespace qen
