#pragma once

#include <QString>

#include <functional>

namespace qen {

class Dialogs;

// The one place where an error that leaves a command is shown: the silent
// abort shows nothing, every other error goes to the error box titled
// title, and the window stays usable.
void runCommand(Dialogs& dialogs, const QString& title, const std::function<void()>& command);

} // namespace qen
