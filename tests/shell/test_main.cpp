// Widgets need the application object; the window needs the script engine
// library provisioned and the toolkit's texts in Vietnamese, as start-up
// does before any window exists.
#include "common/engine_process.h"
#include "shell/qt_catalogue.h"
#include "vfs/script_library_provisioning.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    qen::prepareEngineProcess();
#ifndef _WIN32 // Wine keeps the QT_ variables out; there the tests use Wine's screen
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#endif
    QApplication app(argc, argv);
    qen::provisionScriptLibrary();
    if (!qen::installQtCatalogue())
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
