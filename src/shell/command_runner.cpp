#include "command_runner.h"

#include "dialogs.h"
#include "error_box.h"
#include "errors.h"

namespace qen {

void runCommand(Dialogs& dialogs, const QString& title, const std::function<void()>& command)
{
    try {
        command();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        dialogs.showError(title, withFullStop(exceptionText(e)));
    } catch (...) {
        // Nothing may unwind into the event loop.
        dialogs.showError(title, QStringLiteral("Lỗi không xác định."));
    }
}

} // namespace qen
