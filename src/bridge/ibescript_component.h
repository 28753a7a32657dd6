#pragma once

#include "bridge/ibesc_dll_connection.h"
#include "bridge/ibesc_types.h"
#include "bridge/script_lines.h"

#include <QObject>
#include <QString>

#include <memory>

namespace qen {

// The script engine library as a component: a script, a run operation and
// typed events. The library is loaded, by the name "IBEScript.dll", when the
// component is built (construction fails with EOSError or EIBEScriptError when
// it cannot be) and unloaded when the component is destroyed; IBEScriptDLL
// only stores a name and never reloads.
//
// Contract: a component is used on the thread that built it. One run at a
// time per thread: the library calls back on the thread that started the run,
// and the callbacks find their component through that thread's current
// connection, so ExecuteScript refuses to start while a run is going on there
// (a handler that tries gets an error). Threads may run components of their
// own at the same time. A handler must not destroy the component.
//
// Events are raised only during ExecuteScript. An error raised by a handler,
// or by the default script-error event, stops the script and comes out of
// ExecuteScript after the library has returned. OnConnectError can be set but
// nothing raises it.
class TIBEScriptComponent : public QObject {
    Q_OBJECT

public:
    explicit TIBEScriptComponent(QObject* AOwner = nullptr);
    // Loads the library named here instead of "IBEScript.dll".
    TIBEScriptComponent(QObject* AOwner, const QString& libraryName);
    ~TIBEScriptComponent() override;

    const QString& IBEScriptDLL() const { return FIBEScriptDLL; }
    void setIBEScriptDLL(const QString& value) { FIBEScriptDLL = value; }

    ScriptLines& Script() { return FScript; }
    const ScriptLines& Script() const { return FScript; }

    const TIBESCConnectErrorProc& OnConnectError() const { return FOnConnectError; }
    void setOnConnectError(TIBESCConnectErrorProc handler) { FOnConnectError = std::move(handler); }
    const TIBESCScriptErrorProc& OnScriptError() const { return FOnScriptError; }
    void setOnScriptError(TIBESCScriptErrorProc handler) { FOnScriptError = std::move(handler); }
    const TIBESCBeforeStatementProc& OnBeforeStatement() const { return FOnBeforeStatement; }
    void setOnBeforeStatement(TIBESCBeforeStatementProc handler) { FOnBeforeStatement = std::move(handler); }
    const TIBESCAfterStatementProc& OnAfterStatement() const { return FOnAfterStatement; }
    void setOnAfterStatement(TIBESCAfterStatementProc handler) { FOnAfterStatement = std::move(handler); }
    const TIBESCIBEBlockProgressProc& OnIBEBlockProgress() const { return FOnIBEBlockProgress; }
    void setOnIBEBlockProgress(TIBESCIBEBlockProgressProc handler) { FOnIBEBlockProgress = std::move(handler); }

    // Runs the current script (its lines, each followed by CR LF, as UTF-8)
    // and returns when the library returns.
    void ExecuteScript();

private:
    friend class TIBESCDLLConnection;

    // Each returns the final AContinue: true to go on, false to stop.
    bool DoScriptError(const QString& AStatement, const QString& AError);
    bool DoBeforeStatement(const QString& AStatement, const QString& AText);
    bool DoAfterStatement(const QString& AStatement, bool ASuccess);
    bool DoIBEBlockProgress(const QString& AProgressMessage);

    // Members are destroyed in reverse: the script list first, then the
    // connection, which unloads the library.
    std::unique_ptr<TIBESCDLLConnection> FConnection;
    ScriptLines FScript;
    QString FIBEScriptDLL;
    TIBESCConnectErrorProc FOnConnectError;
    TIBESCScriptErrorProc FOnScriptError;
    TIBESCBeforeStatementProc FOnBeforeStatement;
    TIBESCAfterStatementProc FOnAfterStatement;
    TIBESCIBEBlockProgressProc FOnIBEBlockProgress;
};

} // namespace qen
