#pragma once

#include "common/log_sink.h"

#include <QString>

#include <functional>

namespace qen {

class TIBEScriptComponent;

// Runs the backup and restore scripts through the bridge and turns its events
// into log lines. It installs its handlers on the component it is given.
//
// Used on the thread of its component. `processEvents`, when given, runs after
// each progress line; the window's worker gives none.
class PackageScripts {
public:
    PackageScripts(TIBEScriptComponent& bridge, LogSink& log, std::function<void()> processEvents);

    // Refuses, with qen::Error and without showing it, a password that the
    // parameter string cannot carry as it stands: the engine would cut it, and
    // what follows the cut would show in its error text.
    void setPassword(const QString& password);
    // The same refusal without scripts at hand.
    static void checkPassword(const QString& password);

    // Both return when the engine returns. Whether the engine reported an
    // error during the run is kept for the caller: a run that reported one
    // must not be taken for a good backup or restore.
    void RunBackupScript(const QString& databasePath, const QString& backupPath);
    void RunRestoreScript(const QString& backupPath, const QString& databasePath);
    bool lastRunFailed() const { return errors_ > 0; }

    // Where the handlers' lines go; returns where they went before. A batch
    // of packages keeps the engine's lines per unit instead of in the window's log.
    LogSink& redirectLog(LogSink& log);

    // The handlers of the bridge's events, named as the window's handlers of
    // IBEScriptCom are: an error or a progress message of several lines is
    // logged as one line.
    void IBEScriptComScriptError(const QString& AStatement, const QString& AError, bool& AContinue);
    void IBEScriptComAfterStatement(const QString& AStatement, bool ASuccess, bool& AContinue);
    void IBEScriptComIBEBlockProgress(const QString& AProgressMessage, bool& AContinue);
    void IBEScriptComConnectError(const QString& AError);

private:
    void run(const QString& script);

    TIBEScriptComponent& bridge_;
    LogSink* log_;
    std::function<void()> processEvents_;
    QString password_;
    int errors_ = 0;
};

} // namespace qen
