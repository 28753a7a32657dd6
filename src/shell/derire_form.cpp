#include "shell/derire_form.h"

#include "ui_DERIRE.h"

#include "shell/command_runner.h"
#include "common/dialogs.h"
#include "shell/error_box.h"
#include "widgets/grid/grid_view.h"
#include "commands/create_package/create_package_command.h"
#include "commands/open/open_command.h"
#include "scripts/package_scripts.h"
#include "commands/batch_package/worker_compaction.h"
#include "commands/prune/prune_job.h"
#include "common/result_folder.h"
#include "common/source_folder.h"
#include "shell/default_source_folder.h"
#include "shell/visual_style.h"
#include "common/work_monitor.h"
#include "common/errors.h"
#include "platform/taskbar_button.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <chrono>

namespace qen {

TDERIREForm::TDERIREForm(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      IBEScriptCom(nullptr),
      ui_(std::make_unique<Ui::TDERIREForm>()),
      log_(nullptr)
{
    ui_->setupUi(this);
    log_ = PlainTextLog(ui_->mLog);

    // Fixed dialog frame: close button only, no resizing.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(916, 489);
    setFont(windowFont());

    // What a screen reader says: the folder fields by their labels, their
    // buttons by what they choose (the buttons are named by their captions).
    ui_->Label1->setBuddy(ui_->txtPathS);
    ui_->Label3->setBuddy(ui_->txtPath);
    ui_->txtPathS->setAccessibleNames(ui_->Label1->text(), QStringLiteral("Chọn thư mục chứa file ZAVEZO10.E gốc"));
    ui_->txtPath->setAccessibleNames(ui_->Label3->text(), QStringLiteral("Chọn thư mục chứa file ZAVEZO10.E kết quả"));
    ui_->mLog->setAccessibleName(QStringLiteral("Nhật ký thực hiện"));

    ui_->txtPathS->setText(defaultSourceFolder());
    ui_->txtPath->setText(QString());

    ui_->DBGridEh1->setDataset(&qdmdv);
    ui_->DBGridEh1->setDialogs(&dialogs_);
    ui_->DBGridEh1->setErrorHandler(
        [this](const std::exception& e) { showCommandError(dialogs_, applicationTitle(), e); });

    connect(ui_->Button3, &QPushButton::clicked, this, &TDERIREForm::Button3Click);
    connect(ui_->Button1, &QPushButton::clicked, this, &TDERIREForm::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TDERIREForm::Button2Click);
    connect(ui_->btChap_nhan, &QPushButton::clicked, this, &TDERIREForm::btChap_nhanClick);
    connect(ui_->Button4, &QPushButton::clicked, this, &TDERIREForm::Button4Click);

    // Not a sixth button: the window keeps its fixed layout.
    batchPackage_.setText(QStringLiteral("Tạo file cho từng đơn vị đang hiện…"));
    batchPackage_.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    batchPackage_.setShortcutContext(Qt::WindowShortcut);
    addAction(&batchPackage_);
    ui_->DBGridEh1->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui_->DBGridEh1->view()->addAction(&batchPackage_);
    connect(&batchPackage_, &QAction::triggered, this, &TDERIREForm::batchPackageClick);

    // The parts that take input, not their frames: a control disabled with
    // its frame loses the focus, one disabled alone keeps it (focusNextPrevChild).
    commandControls_ = {ui_->Button3,
                        ui_->Button1,
                        ui_->Button2,
                        ui_->btChap_nhan,
                        ui_->Button4,
                        ui_->txtPathS->lineEdit(),
                        ui_->txtPathS->button(),
                        ui_->txtPath->lineEdit(),
                        ui_->txtPath->button(),
                        ui_->DBGridEh1->searchEdit(),
                        ui_->DBGridEh1->view()};
    // Enter on a focused button presses it, as Space does (the operators' habit).
    for (QWidget* control : commandControls_)
        if (auto* button = qobject_cast<QPushButton*>(control))
            button->installEventFilter(this);

    ui_->txtPathS->setFocus();
}

TDERIREForm::~TDERIREForm()
{
    // The grid lets go of the dataset before the dataset goes.
    ui_->DBGridEh1->setDataset(nullptr);
}

void TDERIREForm::run(Command (TDERIREForm::*prepare)())
{
    if (busy_)
        return; // one command at a time; input is dropped meanwhile anyway
    const QPointer<QWidget> focus = QApplication::focusWidget();
    Command command;
    runCommand(dialogs_, applicationTitle(), [&] { command = (this->*prepare)(); });
    if (!command.work) {
        // Refused, or done already on this thread.
        endCommand(focus);
        return;
    }
    if (!taskbar_)
        taskbar_ = std::make_unique<platform::TaskbarButton>(static_cast<std::uintptr_t>(winId()));
    holdFocus_ = true;
    busy_ = std::make_unique<BusyWork>(this, commandControls_, ui_->mLog, taskbar_.get());
    // A nested event loop, once: shows the disabled window at once and drops
    // what was queued before it went busy (an Esc among it counts: the work
    // starts stopped). A click it delivers finds the window busy.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const std::atomic<bool>* stop = &busy_->stopFlag();
    WorkProgress* progress = &busy_->progress();
    worker_.start(
        [work = command.work, stop, progress] {
            StopFlagMonitor monitor(*stop, progress);
            return work(monitor);
        },
        [this, command, focus](const CommandWorker::End& end) { commandDone(command, end, focus); });
}

namespace {

// What the taskbar button shows red: an error shown in a box, or an outcome
// that says so (a unit of the batch that failed, a package not made).
bool failed(const CommandWorker::End& end)
{
    if (end.outcome.isFailed())
        return true;
    if (!end.error)
        return false;
    try {
        std::rethrow_exception(end.error);
    } catch (const SilentAbort&) {
        return false;
    } catch (...) {
        return true;
    }
}

} // namespace

void TDERIREForm::commandDone(const Command& command, const CommandWorker::End& end, QPointer<QWidget> focus)
{
    if (command.finish)
        runCommand(dialogs_, applicationTitle(), [&] { command.finish(end); });
    busy_.reset();
    holdFocus_ = false;
    if (failed(end))
        taskbar_->failed();
    if (end.error)
        runCommand(dialogs_, applicationTitle(), [&] { std::rethrow_exception(end.error); });
    endCommand(command.focusList && qdmdv.rowCount() ? ui_->DBGridEh1->view() : focus.data());
}

// The window is the operator's again: the focus back, and a close asked for
// meanwhile carried out.
void TDERIREForm::endCommand(QWidget* focus)
{
    closeStops_ = false;
    closeStopsAfterLimit_ = false;
    restoreFocus(focus);
    emit commandEnded();
    if (closeAsked_) {
        closeAsked_ = false;
        close();
    }
}

// The focus is where it was unless the command moved it (the list it was in
// went away): then it goes into a grid with rows, never into the log.
void TDERIREForm::restoreFocus(QWidget* before)
{
    QWidget* grid = ui_->DBGridEh1->view();
    QWidget* target = before;
    const bool usable = target && target->window() == this && target->isEnabled() && target->isVisible();
    if (!usable || (target == grid && !qdmdv.rowCount()))
        target = qdmdv.rowCount() ? grid : nullptr;
    if (target && target != QApplication::focusWidget())
        target->setFocus(Qt::OtherFocusReason);
}

// Qt moves the focus off a control being disabled to the next one that takes
// it, and a screen reader says each; while a command runs it stays put.
bool TDERIREForm::focusNextPrevChild(bool next)
{
    if (holdFocus_)
        return true;
    return QWidget::focusNextPrevChild(next);
}

bool TDERIREForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier) && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDERIREForm::Button3Click()
{
    run(&TDERIREForm::openCommand);
}

void TDERIREForm::Button1Click()
{
    run(&TDERIREForm::keepSelectedUnitCommand);
}

void TDERIREForm::Button2Click()
{
    run(&TDERIREForm::deleteSelectedUnitCommand);
}

void TDERIREForm::btChap_nhanClick()
{
    run(&TDERIREForm::createPackageCommand);
}

void TDERIREForm::batchPackageClick()
{
    if (busy_ || !qdmdv.active())
        return;
    // A batch of all units runs for an hour: a close, or a logout's signal,
    // must not wait for it.
    closeStops_ = true;
    run(&TDERIREForm::batchPackageCommand);
}

void TDERIREForm::Button4Click()
{
    // No question: closing ends the program.
    close();
}

void TDERIREForm::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        // Freeing the components now would pull the working copy away from the
        // work; a box here would stall it until answered.
        event->ignore();
        if (!closeAsked_) {
            log_.appendLine(closeStops_ ? QStringLiteral("Chương trình sẽ đóng khi các đơn vị đang làm xong; không "
                                                         "bắt đầu đơn vị nào nữa.")
                                        : QStringLiteral("Chương trình sẽ đóng khi việc đang làm xong."));
            // A hung engine must not keep the program for good: once the
            // limit has passed, the close is an Esc.
            if (closeStopsAfterLimit_)
                QTimer::singleShot(std::chrono::seconds(kWorkerQuietLimitSeconds), this, [this] {
                    if (busy_ && closeAsked_)
                        busy_->requestStop();
                });
        }
        closeAsked_ = true;
        if (closeStops_)
            busy_->requestStop();
        return;
    }
    QWidget::closeEvent(event);
}

TDERIREForm::Command TDERIREForm::openCommand()
{
    auto job = std::make_shared<OpenJob>(OpenJob::check(SourceFolder(ui_->txtPathS->text()),
                                                        ResultFolder(ui_->txtPath->text()), qdmdv, dialogs_, &claim_));
    // The worker takes the connection; the list it fed is gone meanwhile.
    qdmdv.close();
    const QString password = settings_.connectionPassword();
    return {[this, job, password](WorkMonitor& monitor) {
                return job->prepare(cnn, qdmdv, password, &workLog_, &monitor);
            },
            [this, job](const CommandWorker::End& end) {
                if (end.error)
                    return;
                if (end.outcome.isFailed()) {
                    dialogs_.showMessage(end.outcome.why);
                    return;
                }
                job->finish(qdmdv, &log_);
            },
            /*focusList=*/true};
}

TDERIREForm::Command TDERIREForm::keepSelectedUnitCommand()
{
    return pruneCommand(PruneJob::keepSelectedUnit(qdmdv));
}

TDERIREForm::Command TDERIREForm::deleteSelectedUnitCommand()
{
    return pruneCommand(PruneJob::deleteSelectedUnit(qdmdv));
}

// The deletions on the worker, the list brought in line on the window's thread.
TDERIREForm::Command TDERIREForm::pruneCommand(PruneJob prepared)
{
    auto job = std::make_shared<PruneJob>(std::move(prepared));
    if (job->empty())
        return {};
    return {[this, job](WorkMonitor& monitor) { return job->run(workLog_, monitor); },
            [job](const CommandWorker::End&) { job->finish(); }};
}

TDERIREForm::Command TDERIREForm::createPackageCommand()
{
    if (!qdmdv.active())
        return {};
    const QString scriptPassword = settings_.scriptPassword();
    PackageScripts::checkPassword(scriptPassword);
    // The field may name another folder than the list's by now: the
    // compaction replaces the working copy there, which must be this window's.
    ResultFolder result(ui_->txtPath->text());
    claim_.claim(result);
    // The engine in a child process: its crash or abort must not take the window.
    auto engine = std::make_shared<WorkerCompaction>(settings_.connectionPassword(), scriptPassword);
    auto command = std::make_shared<CreatePackageCommand>(CreatePackageCommand::Context{
        std::move(result), SourceFolder(ui_->txtPathS->text()), cnn, qdmdv, worker_.scripts(), Zip, workLog_,
        settings_.connectionPassword(), nullptr, engine.get()});
    if (!command->release())
        return {};
    closeStopsAfterLimit_ = true;
    return {[command, engine](WorkMonitor& monitor) {
                command->watchedBy(&monitor);
                return command->makePackage();
            },
            {}};
}

TDERIREForm::Command TDERIREForm::batchPackageCommand()
{
    // What the list shows, with what was typed into it.
    qdmdv.checkBrowseMode();
    std::vector<BatchPackageCommand::Unit> units;
    units.reserve(static_cast<size_t>(qdmdv.rowCount()));
    for (int row = 0; row < qdmdv.rowCount(); ++row) {
        const QVariant tt = qdmdv.value(row, TUnitDataSet::TT);
        if (tt.isValid())
            units.push_back({tt.toLongLong()});
    }
    SourceFolder source(ui_->txtPathS->text());
    ResultFolder result(ui_->txtPath->text());
    // Held while the batch runs when it is not the list's folder: a batch of
    // another window there would clear this one's scratch folder as a killed
    // run's leftovers.
    auto batchClaim = std::make_shared<WorkingCopyClaim>();
    if (!claim_.holds(result))
        batchClaim->claim(result);
    // Asked before the window goes busy: the question is the operator's to answer at leisure.
    if (!dialogs_.confirm(QStringLiteral("Tạo file cho %1 đơn vị đang hiện, mỗi đơn vị một thư mục theo TT trong "
                                         "thư mục %2?")
                              .arg(units.size())
                              .arg(result.text())))
        return {};
    const QString scriptPassword = settings_.scriptPassword();
    PackageScripts::checkPassword(scriptPassword);
    auto shown = std::make_shared<std::vector<BatchPackageCommand::Unit>>(std::move(units));
    return {[this, shown, source = std::move(source), result = std::move(result),
             connectionPassword = settings_.connectionPassword(), scriptPassword](WorkMonitor& monitor) {
                BatchPackageCommand command(
                    {source, result, std::move(*shown), workLog_, monitor, connectionPassword, QString(), scriptPassword});
                const BatchPackageCommand::Outcome outcome = command.run();
                if (outcome.stopped)
                    return CommandOutcome::stopped();
                return outcome.failed ? CommandOutcome::failed(QStringLiteral("%1 đơn vị lỗi").arg(outcome.failed))
                                      : CommandOutcome::made();
            },
            [batchClaim](const CommandWorker::End&) { batchClaim->release(); }};
}

} // namespace qen
