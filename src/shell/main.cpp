#include "engine_process.h"
#include "qt_dialogs.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    qen::prepareEngineProcess();
    QApplication app(argc, argv);
    qen::QtDialogs dialogs;
    return qen::runProgram(dialogs);
}
