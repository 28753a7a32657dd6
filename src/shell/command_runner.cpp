#include "shell/command_runner.h"

#include "common/dialogs.h"
#include "shell/error_box.h"
#include "common/errors.h"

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
