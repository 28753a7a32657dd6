/*
 * Runs a command so that whatever it throws ends in an error box or in silence, not in the caller.
 */
#include "command_runner.h"

#include "dialogs.h"
#include "error_box.h"
#include "errors.h"

namespace qen {

void runCommand(Dialogs& dialogs, const QString& title, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        showCommandError(dialogs, title, e);
    } catch (...) {
        // Nothing may unwind into the event loop.
        dialogs.showError(title, QStringLiteral("Lỗi không xác định."));
    }
}

void showCommandError(Dialogs& dialogs, const QString& title, const std::exception& error)
{
    // The cast sees the error's dynamic type, so a class derived from SilentAbort is silent too.
    if (dynamic_cast<const SilentAbort*>(&error))
        return;
    dialogs.showError(title, withFullStop(exceptionText(error)));
}

} // namespace qen
