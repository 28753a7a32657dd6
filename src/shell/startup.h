#pragma once

namespace qen {

class StartupDialogs;

// The program's start-up and message loop; returns the process's exit code.
// Needs the QApplication already made (the start-up boxes need it), and the
// process prepared for the engine. In order:
// 0. the settings file, readable and complete (otherwise a box naming the
//    file and the problem, exit code 1, no window);
// 1. provisioning of the script engine library (any failure: the "Error"
//    box "Runtime error 217 at ...", exit code 217, no window);
// 2. the window font and the style "Cyan Dusk" (missing: a box, then the
//    default look);
// 3. the main window, which loads the library (failure: the "Application
//    Error" box, exit code 1);
// 4. the message loop until the window closes.
int runProgram(StartupDialogs& dialogs);

} // namespace qen
