#include "shell/startup.h"

#include "shell/derire_form.h"
#include "shell/error_box.h"
#include "shell/program_icon.h"
#include "shell/qt_catalogue.h"
#include "common/errors.h"
#include "vfs/script_library_provisioning.h"
#include "common/settings.h"
#include "shell/startup_dialogs.h"
#include "shell/termination_signals.h"
#include "shell/visual_style.h"

#include <QApplication>

#include <memory>

namespace qen {

namespace {

// The failure addresses name the start-up step that failed.
std::unique_ptr<TDERIREForm> createMainWindow(StartupDialogs& dialogs)
{
    return std::make_unique<TDERIREForm>(dialogs);
}

// Both passwords are needed by the commands; the program does not start on a
// file it would fail on later.
bool settingsUsable(StartupDialogs& dialogs)
{
    try {
        Settings().check();
        return true;
    } catch (const Error& e) {
        dialogs.showError(applicationTitle(), withFullStop(e.text()));
        return false;
    }
}

} // namespace

int runProgram(StartupDialogs& dialogs)
{
    // The desktop entry's name: the desktop shows the entry's icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("vn.qen10.qen10lic"));
    // The window's icon where no desktop entry is read (X11 without one, Windows).
    QApplication::setWindowIcon(programIcon());
    // Before the first box: its buttons are the toolkit's.
    installQtCatalogue();
    TerminationSignals endOnSignal;
    if (!settingsUsable(dialogs))
        return 1;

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
    endOnSignal.endWith(window.get());
    return QApplication::exec();
}

} // namespace qen
