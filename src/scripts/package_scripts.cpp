#include "scripts/package_scripts.h"

#include "common/errors.h"
#include "bridge/ibescript_component.h"
#include "common/log_line.h"
#include "scripts/script_text.h"

#include <utility>

namespace qen {

PackageScripts::PackageScripts(TIBEScriptComponent& bridge, LogSink& log,
                               std::function<void()> processEvents)
    : bridge_(bridge), log_(&log), processEvents_(std::move(processEvents))
{
    bridge_.setOnScriptError([this](const QString& s, const QString& e, bool& c) {
        IBEScriptComScriptError(s, e, c);
    });
    bridge_.setOnAfterStatement([this](const QString& s, bool ok, bool& c) {
        IBEScriptComAfterStatement(s, ok, c);
    });
    bridge_.setOnIBEBlockProgress([this](const QString& m, bool& c) { IBEScriptComIBEBlockProgress(m, c); });
    bridge_.setOnConnectError([this](const QString& e) { IBEScriptComConnectError(e); });
}

void PackageScripts::checkPassword(const QString& password)
{
    if (!parametersCanCarry(password))
        throw Error(QStringLiteral("Mật khẩu của script trong file cài đặt có ký tự không dùng được: dấu \";\", "
                                   "ký tự điều khiển, hoặc khoảng trắng ở đầu hay ở cuối. Hãy đổi mật khẩu"));
}

void PackageScripts::setPassword(const QString& password)
{
    // Throws before the assignment, so a refused password leaves the earlier one in place.
    checkPassword(password);
    password_ = password;
}

LogSink& PackageScripts::redirectLog(LogSink& log)
{
    // The caller can hand the returned sink back in a second call to restore it; sinks are not
    // owned here and must outlive their use.
    return *std::exchange(log_, &log);
}

void PackageScripts::RunBackupScript(const QString& databasePath, const QString& backupPath)
{
    run(backupScript(databasePath, backupPath, password_));
}

void PackageScripts::RunRestoreScript(const QString& backupPath, const QString& databasePath)
{
    run(restoreScript(backupPath, databasePath, password_));
}

void PackageScripts::run(const QString& script)
{
    errors_ = 0;
    // Stored only: the library was loaded by its bare name when the component was built.
    bridge_.setIBEScriptDLL(QStringLiteral("C:\\IBEScript.dll"));
    bridge_.Script().setText(script);
    bridge_.ExecuteScript();
}

void PackageScripts::IBEScriptComScriptError(const QString&, const QString& AError, bool& AContinue)
{
    // The statement holds the parameter string: never logged.
    ++errors_;
    log_->appendLine(QStringLiteral("Lỗi: ") + oneLogLine(AError));
    AContinue = false;
}

void PackageScripts::IBEScriptComAfterStatement(const QString&, bool, bool& AContinue)
{
    AContinue = true;
}

void PackageScripts::IBEScriptComIBEBlockProgress(const QString& AProgressMessage, bool& AContinue)
{
    log_->appendLine(oneLogLine(AProgressMessage));
    AContinue = true;
    // Calling an empty std::function would throw, and the callback is optional.
    if (processEvents_)
        processEvents_();
}

void PackageScripts::IBEScriptComConnectError(const QString& AError)
{
    log_->appendLine(QStringLiteral("Lỗi ") + oneLogLine(AError));
}

} // namespace qen
