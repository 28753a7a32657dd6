#pragma once

namespace qen {

class StartupDialogs;

// What the application object is given of the command line: the program's
// name alone. The program reads no option, and the toolkit's own ("-reverse",
// "-style", ...) would otherwise change the window. Must outlive the
// application object, which keeps a reference to the count.
class ProgramName {
public:
    explicit ProgramName(char* argv0) : argv_{argv0, nullptr} {}
    int& argc() { return argc_; }
    char** argv() { return argv_; }

private:
    int argc_ = 1;
    char* argv_[2];
};

// The program's start-up and message loop; returns the process's exit code.
// Needs the QApplication already made (the start-up boxes need it), and the
// process prepared for the engine. First the toolkit's texts in Vietnamese
// (installQtCatalogue), then in order:
// 0. the settings file, readable and complete (otherwise a box naming the
//    file and the problem, exit code 1, no window);
// 1. provisioning of the script engine library (any failure: the "Error"
//    box "Runtime error 217 at ...", exit code 217, no window);
// 2. the window font and the style "Cyan Dusk" (missing: a box, then the
//    default look);
// 3. the settings file, read whole (a fault: its box, exit code 1);
// 4. the main window, which loads the library (failure: the "Application
//    Error" box, exit code 1); every later box is owned by it;
// 5. the message loop until the window closes.
// Throughout, SIGTERM, SIGINT and SIGHUP (on Windows the session's end and a
// console's Ctrl+C) end it as the close button would (see TerminationSignals;
// main holds them before any thread starts).
int runProgram(StartupDialogs& dialogs);

} // namespace qen
