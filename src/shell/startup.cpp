#include "startup.h"

#include "derire_form.h"
#include "error_box.h"
#include "script_library_provisioning.h"
#include "settings.h"
#include "startup_dialogs.h"
#include "visual_style.h"

#include <QApplication>

#include <memory>

namespace qen {

namespace {

// The failure addresses name the start-up step that failed.
std::unique_ptr<TDERIREForm> createMainWindow(StartupDialogs& dialogs)
{
    return std::make_unique<TDERIREForm>(dialogs);
}

} // namespace

int runProgram(StartupDialogs& dialogs)
{
    try {
        provisionScriptLibrary();
    } catch (const std::exception&) {
        // Start-up ends here as a runtime error: the error's own text is not shown.
        using Provision = void (*)();
        dialogs.showError(kErrorTitle,
                          runtimeErrorText(217, reinterpret_cast<const void*>(
                                                    static_cast<Provision>(&provisionScriptLibrary))));
        return 217;
    }

    QApplication::setFont(windowFont());
    if (!applyVisualStyle(kVisualStyleName))
        dialogs.showErrorWithClose(kErrorTitle, QStringLiteral("Style '%1' not found").arg(kVisualStyleName));

    // A fault in the settings file shows now, not as a changed password later.
    try {
        Settings().check();
    } catch (const std::exception& e) {
        dialogs.showError(applicationTitle(), withFullStop(exceptionText(e)));
        return 1;
    }

    std::unique_ptr<TDERIREForm> window;
    try {
        window = createMainWindow(dialogs);
    } catch (const std::exception& e) {
        dialogs.showError(kApplicationErrorTitle,
                          applicationErrorText(exceptionKind(e), executableFileName(),
                                               reinterpret_cast<const void*>(&createMainWindow), exceptionText(e)));
        return 1;
    }
    dialogs.setOwner(window.get());
    window->show();
    return QApplication::exec();
}

} // namespace qen
