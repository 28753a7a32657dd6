/*
 * Prepares the process before Qt is up, then runs the program and returns its result as the exit
 * code.
 */
#include "engine_process.h"
#include "qt_dialogs.h"
#include "startup.h"
#include "termination_signals.h"

#include <QApplication>

int main(int, char* argv[])
{
    qen::TerminationSignals::block(); // before any thread starts
    qen::prepareEngineProcess();
    // QApplication keeps referring to argc and argv, so their holder is declared first and
    // outlives it.
    qen::ProgramName name(argv[0]);
    QApplication app(name.argc(), name.argv());
    qen::QtDialogs dialogs;
    return qen::runProgram(dialogs);
}
