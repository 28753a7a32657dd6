/*
 * Runs two test classes in turn under one QApplication, each destroyed before the next is built;
 * failures in either make the exit code 1.
 */
#include "cell_search_test.h"
#include "engine_process.h"
#include "grid_test.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    // Before anything loads the client library.
    qen::prepareEngineProcess();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("grid_test"));
    int failed = 0;
    {
        CellSearchTest t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        GridTest t;
        failed += QTest::qExec(&t, argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
