/*
 * Turns the script lines into one UTF-8 buffer, hands it to the connection and answers the events
 * raised while it runs. Each Do method starts from a default answer, lets a handler overwrite it
 * by reference and returns the result. With no handler set, a script error throws, while the other
 * three return their default.
 */
#include "bridge/ibescript_component.h"

#include "bridge/bridge_errors.h"
#include "bridge/password_mask.h"

namespace qen {

TIBEScriptComponent::TIBEScriptComponent(QObject* AOwner)
    : TIBEScriptComponent(AOwner, QStringLiteral("IBEScript.dll"))
{
}

TIBEScriptComponent::TIBEScriptComponent(QObject* AOwner, const QString& libraryName)
    : QObject(AOwner), FIBEScriptDLL(libraryName)
{
    // The body runs after FIBEScriptDLL is set; in the initializer list this would run first,
    // since FConnection is declared before it.
    FConnection = std::make_unique<TIBESCDLLConnection>(this);
}

TIBEScriptComponent::~TIBEScriptComponent() = default;

void TIBEScriptComponent::ExecuteScript()
{
    // The UTF-8 buffer is a temporary that lives only until Execute returns.
    FConnection->Execute(FScript.text().toUtf8());
}

// Handlers are called through a copy, so one that replaces itself is safe.

bool TIBEScriptComponent::DoScriptError(const QString& AStatement, const QString& AError)
{
    bool AContinue = false;
    if (!FOnScriptError) {
        // The statement may hold a parameter string; its password is never shown.
        throw EIBEScriptError(
            maskPasswords(AError + QStringLiteral(" (\"") + AStatement + QStringLiteral("\")")));
    }
    const TIBESCScriptErrorProc handler = FOnScriptError;
    handler(AStatement, AError, AContinue);
    return AContinue;
}

bool TIBEScriptComponent::DoBeforeStatement(const QString& AStatement, const QString& AText)
{
    bool AContinue = true;
    if (FOnBeforeStatement) {
        const TIBESCBeforeStatementProc handler = FOnBeforeStatement;
        handler(AStatement, AText, AContinue);
    }
    return AContinue;
}

bool TIBEScriptComponent::DoAfterStatement(const QString& AStatement, bool ASuccess)
{
    // Follows the outcome: a failed statement answers false unless a handler sets true.
    bool AContinue = ASuccess;
    if (FOnAfterStatement) {
        const TIBESCAfterStatementProc handler = FOnAfterStatement;
        handler(AStatement, ASuccess, AContinue);
    }
    return AContinue;
}

bool TIBEScriptComponent::DoIBEBlockProgress(const QString& AProgressMessage)
{
    bool AContinue = true;
    if (FOnIBEBlockProgress) {
        const TIBESCIBEBlockProgressProc handler = FOnIBEBlockProgress;
        handler(AProgressMessage, AContinue);
    }
    return AContinue;
}

} // namespace qen
