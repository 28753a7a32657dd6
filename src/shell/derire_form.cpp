#include "derire_form.h"

#include "ui_DERIRE.h"

#include "command_runner.h"
#include "error_box.h"
#include "source_folder.h"
#include "visual_style.h"

namespace qen {

TDERIREForm::TDERIREForm(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), ui_(std::make_unique<Ui::TDERIREForm>()), log_(nullptr)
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

    connect(ui_->Button3, &QPushButton::clicked, this, &TDERIREForm::Button3Click);
    connect(ui_->Button1, &QPushButton::clicked, this, &TDERIREForm::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TDERIREForm::Button2Click);
    connect(ui_->btChap_nhan, &QPushButton::clicked, this, &TDERIREForm::btChap_nhanClick);
    connect(ui_->Button4, &QPushButton::clicked, this, &TDERIREForm::Button4Click);

    ui_->txtPathS->setFocus();
}

TDERIREForm::~TDERIREForm() = default;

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

void TDERIREForm::openCommand()
{
    // Filled in by the integrator: the Open command.
}

void TDERIREForm::keepSelectedUnitCommand()
{
    // Filled in by the integrator: delete all units but the selected one.
}

void TDERIREForm::deleteSelectedUnitCommand()
{
    // Filled in by the integrator: delete the selected unit.
}

void TDERIREForm::createPackageCommand()
{
    // Filled in by the integrator: the create-package command.
}

} // namespace qen
