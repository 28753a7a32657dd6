// The batch on its own in a process, for a test to kill it in the middle:
//   batch_run_child SOURCE RESULT WORKER WORKERS TT...
// The password comes on standard input, as a program would hold it.
#include "commands/batch_package/batch_package_command.h"
#include "common/engine_process.h"
#include "common/log_sink.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "common/work_monitor.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

class PrintedLog : public qen::LogSink {
public:
    void appendLine(const QString& line) override
    {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 6)
        return 2;
    std::string password;
    std::getline(std::cin, password);
    qen::prepareEngineProcess();
    std::vector<qen::BatchPackageCommand::Unit> units;
    for (int i = 5; i < argc; ++i)
        units.push_back({std::stoll(argv[i])});
    PrintedLog log;
    const QString pw = QString::fromStdString(password);
    qen::NoWorkMonitor monitor;
    qen::BatchPackageCommand command({qen::SourceFolder(QString::fromUtf8(argv[1])),
                                      qen::ResultFolder(QString::fromUtf8(argv[2])), units, log, monitor, pw,
                                      QString::fromUtf8(argv[3]), pw,
                                      static_cast<unsigned>(std::stoul(argv[4]))});
    const auto out = command.run();
    return out.failed == 0 ? 0 : 1;
}
