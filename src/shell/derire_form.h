#pragma once

#include "commands/batch_package/batch_package_command.h"
#include "shell/busy_work.h"
#include "shell/command_worker.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "bridge/ibescript_component.h"
#include "shell/plain_text_log.h"
#include "shell/queued_log.h"
#include "common/settings.h"
#include "common/working_copy_claim.h"
#include "data/transaction.h"
#include "archive/zipper.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class TDERIREForm;
}

namespace qen {

namespace platform {
class TaskbarButton;
}
class Dialogs;
class PruneJob;
class WorkMonitor;

// The program's one window: the unit list, the two folder fields, the five
// command buttons and the operation log. Its layout is resources/DERIRE.ui.
//
// It owns every component: the script engine bridge first, since building it
// loads the library and there is no window without one; then the connection,
// transaction and unit dataset the grid shows, the archiver, and the worker
// thread with a bridge of its own.
//
// A command starts from its button's click handler: on the window's thread it
// checks, asks and hands over what the work needs (a pending edit posted, the
// rows chosen, the list closed where the work takes the file); the long work
// runs on the worker thread; its end comes back here, where the list is
// filled or updated and an error goes to the error box. The handler returns
// at once, with the window busy (BusyWork): it repaints, the controls are
// disabled and what the operator clicks or types meanwhile is dropped; Esc
// asks "3.1" and the batch to stop. A close asked for meanwhile is noted in
// the log and carried out once the command has ended. The focus stays where
// it was all along (on a control now disabled, which a screen reader says
// unavailable, not on each control in turn); after "2. Open" it goes to the
// list when there is one.
class TDERIREForm : public QWidget {
    Q_OBJECT

public:
    explicit TDERIREForm(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TDERIREForm() override;

    Ui::TDERIREForm& controls() { return *ui_; }
    LogSink& log() { return log_; }
    Dialogs& dialogs() { return dialogs_; }
    TUnitDataSet& units() { return qdmdv; }
    QAction& batchPackageAction() { return batchPackage_; }
    // True while a command runs.
    bool busy() const { return busy_ != nullptr; }

signals:
    // A command has ended and the window is back in reach.
    void commandEnded();

public slots:
    // The click handlers keep the names of the buttons they belong to.
    void Button3Click();     // "2. Open"
    void Button1Click();     // "3.1 Xóa tất trừ đơn vị đã chọn"
    void Button2Click();     // "3.2 Xóa"
    void btChap_nhanClick(); // "4. Tạo file"
    void Button4Click();     // "5. Thoát"
    // "Tạo file cho từng đơn vị đang hiện…": the grid's context menu and
    // Ctrl+Shift+T anywhere in the window.
    void batchPackageClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A command as the window runs it: `work` on the worker thread, `finish`
    // back on the window's thread, whether the work returned or threw.
    struct Command {
        std::function<CommandOutcome(WorkMonitor& monitor)> work;
        std::function<void(const CommandWorker::End& end)> finish;
        bool focusList = false; // afterwards the focus goes to the list, when it shows rows
    };

    Command openCommand();
    Command keepSelectedUnitCommand();
    Command deleteSelectedUnitCommand();
    Command pruneCommand(PruneJob prepared);
    Command createPackageCommand();
    Command batchPackageCommand();

    void run(Command (TDERIREForm::*prepare)());
    void commandDone(const Command& command, const CommandWorker::End& end, QPointer<QWidget> focus);
    void endCommand(QWidget* focus);
    void restoreFocus(QWidget* before);

    Dialogs& dialogs_;
    // The window's components keep their names; ours end in an underscore.
    TIBEScriptComponent IBEScriptCom; // the script engine bridge (the worker thread has its own)
    std::unique_ptr<Ui::TDERIREForm> ui_;
    PlainTextLog log_;
    Settings settings_;
    WorkingCopyClaim claim_;          // the result folder this window works on
    TConnection cnn;                  // the connection to the working copy
    TTransaction Trans{cnn};          // the transaction of the list's statements
    TUnitDataSet qdmdv{cnn, Trans};   // the unit list the grid shows (DMDV)
    Zipper Zip;                       // the archiver of "4. Tạo file"
    QAction batchPackage_;
    std::vector<QWidget*> commandControls_;            // out of reach while a command runs
    std::unique_ptr<BusyWork> busy_;                    // the running command's, while there is one
    std::unique_ptr<platform::TaskbarButton> taskbar_;  // its progress on Windows; red after a failure
    bool closeAsked_ = false;
    bool holdFocus_ = false;  // while a command runs: disabling a control leaves the focus on it
    bool closeStops_ = false; // the running command stops on a close, as on Esc (the batch)
    bool closeStopsAfterLimit_ = false; // ... once the worker's limit has passed after the close ("4.")
    QueuedLog workLog_{this, log_};
    // Last: its thread ends before anything a job may hold goes.
    CommandWorker worker_{workLog_};
};

} // namespace qen
