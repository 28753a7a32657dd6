#include "common/engine_process.h"
#include "shell/qt_dialogs.h"
#include "shell/runtime_folder.h"
#include "shell/startup.h"
#include "shell/termination_signals.h"

#include "platform/library.h"

#include <QApplication>

int main(int, char* argv[])
{
    qen::platform::restrictLibrarySearch();
    qen::TerminationSignals::block(); // before any thread starts
    qen::provideRuntimeFolder();
    qen::prepareEngineProcess();
    qen::ProgramName name(argv[0]);
    QApplication app(name.argc(), name.argv());
    qen::QtDialogs dialogs;
    return qen::runProgram(dialogs);
}
