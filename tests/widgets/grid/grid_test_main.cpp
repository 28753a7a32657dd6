/*
 * Runs the GridTest cases under a QApplication and reduces QTest's failure count to exit code 0 or
 * 1.
 */
#include "common/engine_process.h"
#include "grid_test.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    // Before anything loads the client library.
    qen::prepareEngineProcess();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("grid_test"));
    GridTest t;
    return QTest::qExec(&t, argc, argv) == 0 ? 0 : 1;
}
