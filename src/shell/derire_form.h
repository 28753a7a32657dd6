#pragma once

#include "batch_package_command.h"
#include "busy_work.h"
#include "connection.h"
#include "dataset.h"
#include "ibescript_component.h"
#include "package_scripts.h"
#include "plain_text_log.h"
#include "settings.h"
#include "transaction.h"
#include "zipper.h"

#include <QAction>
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
//
// It owns every component: the script engine bridge first, since building it
// loads the library and there is no window without one; then the connection,
// transaction and unit dataset the grid shows, and the archiver.
//
// While a command runs, the window stays alive and out of reach (BusyWork):
// it repaints, the controls are disabled and what the operator clicks or types
// meanwhile is dropped; Esc asks "3.1" to stop. A close asked for meanwhile is
// noted in the log and carried out once the command has ended.
class TDERIREForm : public QWidget {
    Q_OBJECT

public:
    explicit TDERIREForm(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TDERIREForm() override;

    Ui::TDERIREForm& controls() { return *ui_; }
    LogSink& log() { return log_; }
    Dialogs& dialogs() { return dialogs_; }
    TUnitDataSet& units() { return qdmdv; }
    TIBEScriptComponent& scriptEngine() { return IBEScriptCom; }
    QAction& batchPackageAction() { return batchPackage_; }
    // True while a command runs.
    bool busy() const { return busy_ != nullptr; }

public slots:
    void Button3Click();
    void Button1Click();
    void Button2Click();
    void btChap_nhanClick();
    void Button4Click();
    // "Tạo file cho từng đơn vị đang hiện…": the grid's context menu and
    // Ctrl+Shift+T anywhere in the window.
    void batchPackageClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void openCommand();
    void keepSelectedUnitCommand();
    void deleteSelectedUnitCommand();
    void createPackageCommand();
    void batchPackageCommand();

    void run(void (TDERIREForm::*command)());
    WorkMonitor& monitor();

    Dialogs& dialogs_;
    TIBEScriptComponent IBEScriptCom;
    std::unique_ptr<Ui::TDERIREForm> ui_;
    PlainTextLog log_;
    Settings settings_;
    TConnection cnn;
    TTransaction Trans{cnn};
    TUnitDataSet qdmdv{cnn, Trans};
    Zipper Zip;
    PackageScripts scripts_;
    QAction batchPackage_;
    std::vector<BatchPackageCommand::Unit> batchUnits_; // asked for, about to be made
    BusyWork* busy_ = nullptr; // the running command's, while there is one
    bool closeAsked_ = false;
};

} // namespace qen
