// Runs one command the way the window would, without a window, so that a
// preloaded fault library can fail the disk under it. What comes before the
// command (opening the list, choosing the kept unit) runs with the faults
// disarmed; only the command itself runs armed.
//
//   fault_driver open|prune|package|batch <source folder> <result folder> <TT>
//
// "batch" makes one unit the way the batch's worker process does.
//
// The connection password comes on standard input, one line. Standard output
// gets one line per event: "MESSAGE: " for a box the command showed, "LOG: "
// for a log line, then "ERROR: " for the error box, "SILENT" for the silent
// abort, or "OK". The exit code is 0 whenever the command came to its end.
#include "data/connection.h"
#include "commands/create_package/create_package_command.h"
#include "data/dataset.h"
#include "common/dialogs.h"
#include "common/engine_process.h"
#include "common/errors.h"
#include "bridge/ibescript_component.h"
#include "common/log_sink.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "commands/open/open_command.h"
#include "scripts/package_scripts.h"
#include "commands/prune/prune_commands.h"
#include "data/transaction.h"
#include "commands/batch_package/unit_job.h"
#include "commands/batch_package/unit_maker.h"
#include "commands/batch_package/worker_compaction.h"
#include "common/work_monitor.h"
#include "archive/zipper.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

#include <dlfcn.h>

namespace {

void print(const char* kind, const QString& text)
{
    // An engine error of several lines stays one line here.
    std::printf("%s%s\n", kind, QString(text).replace(u'\n', u' ').toUtf8().constData());
    std::fflush(stdout);
}

class PrintedLog final : public qen::LogSink {
public:
    void appendLine(const QString& line) override { print("LOG: ", line); }
};

class PrintedBoxes final : public qen::Dialogs {
public:
    void showMessage(const QString& text) override { print("MESSAGE: ", text); }
    void showError(const QString&, const QString& text) override { print("MESSAGE: ", text); }
    bool confirm(const QString&) override { return true; }
};

// The preloaded library's switch; absent when nothing is preloaded.
void armFaults(bool on)
{
    using Arm = void (*)(int);
    if (auto arm = reinterpret_cast<Arm>(::dlsym(RTLD_DEFAULT, "qen_fault_arm")))
        arm(on ? 1 : 0);
}

struct Session {
    qen::TConnection cnn;
    qen::TTransaction Trans{cnn};
    qen::TUnitDataSet qdmdv{cnn, Trans};
};

int run(const std::string& step, const QString& source, const QString& result, qint64 tt, const QString& password)
{
    PrintedLog log;
    PrintedBoxes boxes;
    qen::NoWorkMonitor monitor;
    Session s;
    qen::TIBEScriptComponent IBEScriptCom{nullptr, QStringLiteral(ENGINE_LIBRARY)};
    qen::PackageScripts scripts{IBEScriptCom, log, [] {}};
    scripts.setPassword(password);
    qen::Zipper zip;

    try {
        if (step == "open") {
            armFaults(true);
            qen::runOpenCommand(qen::SourceFolder(source), qen::ResultFolder(result), s.cnn, s.qdmdv, boxes, password,
                                monitor);
            armFaults(false);
            print("OK rows=", QString::number(s.qdmdv.rowCount()));
            return 0;
        }
        if (step == "batch") {
            // One unit as the batch's worker process makes it, in this process
            // so that the faults reach it.
            qen::UnitJob job;
            job.tt = tt;
            job.sourceFolder = source;
            job.masterFolder = source;
            job.stagingFolder = result + QStringLiteral("/.qen10lic-tam/") + QString::number(tt);
            job.unitFolder = result + u'/' + QString::number(tt);
            job.connectionPassword = password;
            job.scriptPassword = password;
            armFaults(true);
            qen::makeUnit(job, scripts, monitor);
            armFaults(false);
            print("OK made=", QStringLiteral("1"));
            return 0;
        }
        qen::runOpenCommand(qen::SourceFolder(source), qen::ResultFolder(result), s.cnn, s.qdmdv, boxes, password,
                            monitor);
        if (step == "prune") {
            for (int row = 0; row < s.qdmdv.rowCount(); ++row) {
                s.qdmdv.setCurrentRow(row);
                if (s.qdmdv.asInt64(qen::TUnitDataSet::TT) == tt)
                    break;
            }
            armFaults(true);
            qen::keepSelectedUnitOnly(s.qdmdv, log, monitor);
            armFaults(false);
        } else if (step == "package") {
            armFaults(true);
            // As the window runs it: the engine in a worker process.
            qen::WorkerCompaction engine(password, password);
            qen::CreatePackageCommand command({qen::ResultFolder(result), qen::SourceFolder(source), s.cnn, s.qdmdv,
                                               scripts, zip, log, password, nullptr, &engine});
            command.run();
            armFaults(false);
        } else {
            return 2;
        }
        print("OK", QString());
    } catch (const qen::SilentAbort&) {
        armFaults(false);
        print("SILENT", QString());
    } catch (const qen::Error& e) {
        armFaults(false);
        print("ERROR: ", e.text());
    } catch (const std::exception& e) {
        armFaults(false);
        print("ERROR: ", QString::fromLocal8Bit(e.what()));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string password;
    std::getline(std::cin, password); // before standard input goes to /dev/null
    qen::prepareEngineProcess();
    if (argc != 5)
        return 2;
    return run(argv[1], QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]).toLongLong(),
               QString::fromStdString(password));
}
