// As start-up prepares the program, then the tests.
#include "common/engine_process.h"
#include "vfs/script_library_provisioning.h"
#include "shell/visual_style.h"

#include <QApplication>

#include <gtest/gtest.h>

// Sets up the process, falls back to the offscreen platform if QT_QPA_PLATFORM is unset or empty,
// then runs the tests, or returns 1 beforehand if the visual style cannot be applied.
int main(int argc, char* argv[])
{
    qen::prepareEngineProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qen::provisionScriptLibrary();
    QApplication::setFont(qen::windowFont());
    if (!qen::applyVisualStyle(qen::kVisualStyleName))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
