#include "bridge/ibesc_dll_connection.h"

#include "bridge/bridge_errors.h"
#include "bridge/ibescript_component.h"
#include "vfs/library_loader.h"

#include <exception>
#include <utility>

namespace qen {

namespace {

// The run in progress: the library's callbacks carry no context, so they find
// their component here. The library calls back on the thread that started the
// run, so each thread has its own: one run at a time per thread.
thread_local TIBESCDLLConnection* currentConnection = nullptr;
thread_local bool running = false;
// The first error raised inside a callback. It must not unwind through the
// library's frames, so it waits here until the library has returned.
thread_local std::exception_ptr pendingError;

QString fromLibrary(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Once an error is pending the run is being stopped: later callbacks only say stop.
template <typename Dispatch>
int32_t answer(Dispatch&& dispatch) noexcept
{
    if (!running || pendingError || !currentConnection)
        return 1;
    try {
        return dispatch(*currentConnection->Parent()) ? 0 : 1;
    } catch (...) {
        pendingError = std::current_exception();
        return 1;
    }
}

class RunScope {
public:
    explicit RunScope(TIBESCDLLConnection* connection)
    {
        currentConnection = connection;
        running = true;
        pendingError = nullptr;
    }
    ~RunScope() { running = false; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

} // namespace

TIBESCDLLConnection::TIBESCDLLConnection(TIBEScriptComponent* AParent) : FParent(AParent)
{
    LibraryLoadError error;
    void* handle = loadLibrary(FParent->IBEScriptDLL(), &error);
    if (!handle)
        throw EOSError(error.code, error.text);

    FExecProc = reinterpret_cast<TIBESCExecuteScriptProc>(librarySymbol(handle, "ExecScriptText2"));
    FConnectProc = FExecProc ? reinterpret_cast<TIBESCConnectDBProc>(librarySymbol(handle, "Connect")) : nullptr;
    if (!FExecProc || !FConnectProc) {
        unloadLibrary(handle);
        throw EIBEScriptError(QStringLiteral("Invalid Library"));
    }
    FLibHandle = reinterpret_cast<std::uintptr_t>(handle);
}

TIBESCDLLConnection::~TIBESCDLLConnection()
{
    if (currentConnection == this)
        currentConnection = nullptr;
    if (FLibHandle)
        unloadLibrary(reinterpret_cast<void*>(FLibHandle));
}

void TIBESCDLLConnection::Execute(const QByteArray& AScript)
{
    if (running)
        throw EIBEScriptError(
            QStringLiteral("Một script khác đang chạy; chỉ chạy được một script mỗi lần"));

    // Never a null pointer, even for an empty script.
    const char* text = AScript.isEmpty() ? "" : AScript.constData();
    {
        RunScope run(this);
        FExecProc(text, &ScriptErrorCallback, &BeforeExecStatementCallback, &AfterExecStatementCallback,
                  &IBEBlockProgressCallback);
    }
    if (pendingError)
        std::rethrow_exception(std::exchange(pendingError, nullptr));
}

int32_t IBES_CALL TIBESCDLLConnection::ScriptErrorCallback(const char* AStmtText, const char* AErrMessage)
{
    return answer([&](TIBEScriptComponent& component) {
        return component.DoScriptError(fromLibrary(AStmtText), fromLibrary(AErrMessage));
    });
}

int32_t IBES_CALL TIBESCDLLConnection::BeforeExecStatementCallback(const char* AStmtText, const char* AText)
{
    return answer([&](TIBEScriptComponent& component) {
        return component.DoBeforeStatement(fromLibrary(AStmtText), fromLibrary(AText));
    });
}

int32_t IBES_CALL TIBESCDLLConnection::AfterExecStatementCallback(const char* AStmtText, int32_t Success)
{
    return answer([&](TIBEScriptComponent& component) {
        return component.DoAfterStatement(fromLibrary(AStmtText), Success == 1);
    });
}

int32_t IBES_CALL TIBESCDLLConnection::IBEBlockProgressCallback(const char* AProgressMessage)
{
    return answer([&](TIBEScriptComponent& component) {
        return component.DoIBEBlockProgress(fromLibrary(AProgressMessage));
    });
}

} // namespace qen
