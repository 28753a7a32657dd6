// "4. Tạo file" on the working copy in the folder given, killed by SIGKILL
// right after the package has been written, checked and flushed under its
// temporary name, and before it is renamed into place.
#include "data/connection.h"
#include "commands/create_package/create_package_command.h"
#include "data/dataset.h"
#include "common/durable_file.h"
#include "common/engine_process.h"
#include "bridge/ibescript_component.h"
#include "common/log_sink.h"
#include "scripts/package_scripts.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "data/transaction.h"
#include "archive/zipper.h"


#include <csignal>
#include <cstdio>

namespace {

class PrintedLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override { std::printf("%s\n", line.toUtf8().constData()); }
};

} // namespace

int main(int argc, char* argv[])
{
    qen::prepareEngineProcess();
    if (argc != 4)
        return 2;
    const QString source = QString::fromUtf8(argv[1]);
    const QString result = QString::fromUtf8(argv[2]);
    const QString password = QString::fromUtf8(argv[3]);

    qen::setFlushObserver([](qen::Flushed what, const QString& path) {
        if (what == qen::Flushed::File && path.endsWith(QStringLiteral(".part"))) {
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    });

    PrintedLog log;
    qen::TConnection cnn;
    qen::TTransaction Trans{cnn};
    qen::TUnitDataSet qdmdv{cnn, Trans};
    qen::TIBEScriptComponent IBEScriptCom{nullptr, QStringLiteral(ENGINE_LIBRARY)};
    qen::PackageScripts scripts{IBEScriptCom, log, [] {}};
    qen::Zipper zip;
    scripts.setPassword(password);
    cnn.setPassword(password);
    cnn.setDatabase(qen::ResultFolder(result).workingCopy());
    cnn.open();
    qdmdv.open();
    qen::CreatePackageCommand command({qen::ResultFolder(result), qen::SourceFolder(source),
                                       cnn, qdmdv, scripts, zip, log, password});
    command.run();
    return 0; // not reached: the run is killed first
}
