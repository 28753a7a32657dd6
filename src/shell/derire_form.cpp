#include "derire_form.h"

#include "ui_DERIRE.h"

#include "command_runner.h"
#include "create_package_command.h"
#include "dialogs.h"
#include "error_box.h"
#include "grid_view.h"
#include "open_command.h"
#include "prune_commands.h"
#include "result_path.h"
#include "source_folder.h"
#include "visual_style.h"
#include "work_monitor.h"

#include <QCloseEvent>
#include <QScopeGuard>

namespace qen {

TDERIREForm::TDERIREForm(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      IBEScriptCom(nullptr),
      ui_(std::make_unique<Ui::TDERIREForm>()),
      log_(nullptr),
      scripts_(IBEScriptCom, log_, [this] { monitor().pulse(); })
{
    ui_->setupUi(this);
    log_ = PlainTextLog(ui_->mLog);

    // Fixed dialog frame: close button only, no resizing.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(916, 489);
    setFont(windowFont());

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

    ui_->txtPathS->setFocus();
}

TDERIREForm::~TDERIREForm()
{
    // The grid lets go of the dataset before the dataset goes.
    ui_->DBGridEh1->setDataset(nullptr);
}

void TDERIREForm::run(void (TDERIREForm::*command)())
{
    if (busy_)
        return; // one command at a time; input is dropped meanwhile anyway
    runCommand(dialogs_, applicationTitle(), [this, command] {
        BusyWork work(this, {ui_->Button3, ui_->Button1, ui_->Button2, ui_->btChap_nhan, ui_->Button4,
                             ui_->txtPathS, ui_->txtPath, ui_->DBGridEh1});
        busy_ = &work;
        const auto done = qScopeGuard([this] { busy_ = nullptr; });
        work.pulse(); // shows the disabled window at once
        (this->*command)();
    });
    if (closeAsked_) {
        closeAsked_ = false;
        close();
    }
}

WorkMonitor& TDERIREForm::monitor()
{
    static NoWorkMonitor idle;
    return busy_ ? static_cast<WorkMonitor&>(*busy_) : idle;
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
    // Asked before the window goes busy: the question is the operator's to answer at leisure.
    bool go = false;
    runCommand(dialogs_, applicationTitle(), [this, &go] {
        // What the list shows, with what was typed into it.
        qdmdv.checkBrowseMode();
        batchUnits_.clear();
        batchUnits_.reserve(static_cast<size_t>(qdmdv.rowCount()));
        for (int row = 0; row < qdmdv.rowCount(); ++row) {
            const QVariant tt = qdmdv.value(row, TUnitDataSet::TT);
            if (tt.isValid())
                batchUnits_.push_back({tt.toLongLong()});
        }
        go = dialogs_.confirm(QStringLiteral("Tạo file cho %1 đơn vị đang hiện, mỗi đơn vị một thư mục theo TT trong "
                                             "thư mục %2?")
                                  .arg(batchUnits_.size())
                                  .arg(trimFolderText(ui_->txtPath->text())));
    });
    if (go)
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
        if (!closeAsked_)
            log_.appendLine(QStringLiteral("Chương trình sẽ đóng khi việc đang làm xong."));
        closeAsked_ = true;
        return;
    }
    QWidget::closeEvent(event);
}

void TDERIREForm::openCommand()
{
    runOpenCommand(ui_->txtPathS->text(), ui_->txtPath->text(), cnn, qdmdv, dialogs_,
                   settings_.connectionPassword(), monitor());
}

void TDERIREForm::keepSelectedUnitCommand()
{
    keepSelectedUnitOnly(qdmdv, log_, monitor());
}

void TDERIREForm::deleteSelectedUnitCommand()
{
    deleteSelectedUnit(qdmdv);
}

void TDERIREForm::createPackageCommand()
{
    if (!qdmdv.active())
        return;
    scripts_.setPassword(settings_.scriptPassword());
    const QString connectionPassword = settings_.connectionPassword();

    CreatePackageCommand command({[this] { return ui_->txtPath->text(); },
                                  [this] { return ui_->txtPathS->text(); }, cnn, qdmdv, scripts_, Zip, log_,
                                  connectionPassword, &monitor()});
    command.run();
}

void TDERIREForm::batchPackageCommand()
{
    scripts_.setPassword(settings_.scriptPassword()); // refuses what the scripts could not carry, before anything
    BatchPackageCommand command({ui_->txtPathS->text(), ui_->txtPath->text(), std::move(batchUnits_), log_, monitor(),
                                 settings_.connectionPassword(), QString(), settings_.scriptPassword()});
    command.run();
}

} // namespace qen
