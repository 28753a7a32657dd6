// A process that starts as the program's do (prepareEngineProcess), opens the
// database named on its command line and says where the engine's lock files
// really are: "LOCK <folder>", then "MAP <path>" for each lock file it has
// mapped, as the system names it; or "ERROR: <text>".
#include "common/engine_process.h"
#include "common/errors.h"
#include "data/connection.h"

#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    qen::prepareEngineProcess();
    if (argc != 2)
        return 2;
    try {
        qen::requireEngineLockRoom();
        qen::TConnection cnn;
        cnn.setPassword(QStringLiteral("any"));
        cnn.setDatabase(QString::fromUtf8(argv[1]));
        cnn.open();
        std::printf("LOCK %s\n", qen::engineLockFolder().toUtf8().constData());
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : maps.readAll().split('\n')) {
                const qsizetype slash = line.indexOf('/');
                if (slash >= 0 && (line.contains("/fb_lock_") || line.contains("/fb12_") || line.contains("/fb_trace")))
                    std::printf("MAP %s\n", line.mid(slash).constData());
            }
        }
        cnn.close();
    } catch (const qen::Error& e) {
        std::printf("ERROR: %s\n", e.text().toUtf8().constData());
    }
    return 0;
}
