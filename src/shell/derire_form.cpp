#include "derire_form.h"

#include "ui_DERIRE.h"

#include "command_runner.h"
#include "create_package_command.h"
#include "dialogs.h"
#include "error_box.h"
#include "open_command.h"
#include "prune_commands.h"
#include "source_folder.h"
#include "visual_style.h"
#include "work_monitor.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace qen {

TDERIREForm::TDERIREForm(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      IBEScriptCom(nullptr),
      ui_(std::make_unique<Ui::TDERIREForm>()),
      log_(nullptr),
      scripts_(IBEScriptCom, log_, [] { QCoreApplication::processEvents(); })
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

    ui_->txtPathS->setFocus();
}

TDERIREForm::~TDERIREForm()
{
    // The grid lets go of the dataset before the dataset goes.
    ui_->DBGridEh1->setDataset(nullptr);
}

void TDERIREForm::run(void (TDERIREForm::*command)())
{
    runCommand(dialogs_, applicationTitle(), [this, command] { (this->*command)(); });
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

void TDERIREForm::Button4Click()
{
    // No question: closing ends the program.
    close();
}

void TDERIREForm::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        // The engine still works on the working copy; freeing it now would pull it away.
        event->ignore();
        dialogs_.showMessage(QStringLiteral("Đang tạo file, xin đợi đến khi xong rồi hãy đóng chương trình."));
        return;
    }
    QWidget::closeEvent(event);
}

void TDERIREForm::openCommand()
{
    NoWorkMonitor monitor;
    runOpenCommand(ui_->txtPathS->text(), ui_->txtPath->text(), cnn, qdmdv, dialogs_,
                   settings_.connectionPassword(), monitor);
}

void TDERIREForm::keepSelectedUnitCommand()
{
    NoWorkMonitor monitor;
    keepSelectedUnitOnly(qdmdv, log_, monitor);
}

void TDERIREForm::deleteSelectedUnitCommand()
{
    deleteSelectedUnit(qdmdv);
}

void TDERIREForm::setCommandsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->Button3, ui_->Button1, ui_->Button2, ui_->btChap_nhan,
                                                      ui_->Button4, ui_->txtPathS, ui_->txtPath})
        w->setEnabled(enabled);
}

void TDERIREForm::createPackageCommand()
{
    if (!qdmdv.active())
        return;
    scripts_.setPassword(settings_.scriptPassword());
    const QString connectionPassword = settings_.connectionPassword();

    busy_ = true;
    setCommandsEnabled(false);
    struct Done {
        TDERIREForm* form;
        ~Done()
        {
            form->busy_ = false;
            form->setCommandsEnabled(true);
        }
    } done{this};

    CreatePackageCommand command({[this] { return ui_->txtPath->text(); },
                                  [this] { return ui_->txtPathS->text(); }, cnn, qdmdv, scripts_, Zip, log_,
                                  connectionPassword});
    command.run();
}

} // namespace qen
