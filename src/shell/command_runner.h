#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace qen {

class Dialogs;

// The one place where an error that leaves a command is shown: the silent
// abort shows nothing, every other error goes to the error box titled
// title, and the window stays usable.
void runCommand(Dialogs& dialogs, const QString& title, const std::function<void()>& command);

// Shows one error as runCommand would; the silent abort shows nothing.
void showCommandError(Dialogs& dialogs, const QString& title, const std::exception& error);

} // namespace qen
