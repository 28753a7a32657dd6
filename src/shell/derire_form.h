#pragma once

#include "plain_text_log.h"
#include "script_library_check.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TDERIREForm;
}

namespace qen {

class Dialogs;

// The program's one window: the unit list, the two folder fields, the five
// command buttons and the operation log. Its layout is resources/DERIRE.ui.
// Each command runs from its button's click handler through runCommand, so an
// error is shown in the error box and the window stays usable.
// Building it loads the script engine library; that raises when the library
// is missing or unusable, and then there is no window.
class TDERIREForm : public QWidget {
    Q_OBJECT

public:
    explicit TDERIREForm(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TDERIREForm() override;

    Ui::TDERIREForm& controls() { return *ui_; }
    LogSink& log() { return log_; }
    Dialogs& dialogs() { return dialogs_; }

public slots:
    void Button3Click();
    void Button1Click();
    void Button2Click();
    void btChap_nhanClick();
    void Button4Click();

private:
    // The commands; the integrator fills these in from the unit database and package code.
    void openCommand();
    void keepSelectedUnitCommand();
    void deleteSelectedUnitCommand();
    void createPackageCommand();

    void run(void (TDERIREForm::*command)());

    Dialogs& dialogs_;
    ScriptLibraryCheck IBEScriptCom; // first: no window is built without the library
    std::unique_ptr<Ui::TDERIREForm> ui_;
    PlainTextLog log_;
};

} // namespace qen
