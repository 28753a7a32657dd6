/*
 * Qt Test calls the private slots of this class by name through the meta-object, so adding a test
 * takes only a new slot here and its definition. The helpers sit in the plain private section so
 * that they are not run as tests. One object serves the whole run, so whatever a test leaves in
 * the fields is still there for the next unless init() or cleanup() resets it.
 */
#pragma once

#include "grid_fixture.h"

#include <QObject>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace qen {
class TDBGridEh;
class GridView;
} // namespace qen

// The grid over a real sample database and the real dataset, driven by keys.
class GridTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, and again before each row of a data-driven one.
    void init();
    void cleanup();

    void modelPassesTester();
    void columnsTitlesAndWidths();
    void columnsFitTheirTextAtEachFontSize();
    void recordNumbersAndOddRowColour();
    // Supplies the rows for the test of the same name without the suffix; renaming one without the
    // other breaks the pairing.
    void recordNumberChoosesTheRow_data();
    void recordNumberChoosesTheRow();
    void recordNumberDraggedOverChoosesTheLastRow();
    void recordNumberOfAnotherRowPostsTheRowFirst();
    void editedCellIsCommittedWhenTheRowIsLeft();
    void enterInEditorMovesOnAndEscCancelsTheRow();
    void refusedPostKeepsTheRow();
    void ctrlDeleteAsks_data();
    void ctrlDeleteAsks();
    void ctrlDeleteInAnEditorAbandonsTheCellAndAsks();
    void untouchedNewRowIsCancelledWhenFocusLeaves();
    void newRowWithoutTTIsRefusedAndStaysOpen();
    void searchPanelFiltersTheDataset();
    void filterThatCannotPostKeepsRowAndText();
    void chosenRowIsInSightWhenTheSearchIsCleared();
    void tabAndEnterMoveBetweenCells();
    void typingInBrowsedRowIsIncrementalSearch();
    void findDialogMovesToMatches();
    void rowNumberColumnKeepsItsWidthAsRowsComeAndGo();
    void currentCellShowsWhetherTheGridHasTheFocus();
    void screenshot();

private:
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void type(const QString& text);
    QLineEdit* openEditor() const;
    void expectTitleShownWhole(int column, int points) const;
    qen::GridView* view() const;
    int currentColumn() const;
    int currentRow() const;
    QPoint recordNumber(int row) const;
    void click(QWidget* target, Qt::KeyboardModifiers modifiers, QPoint at);

    // Members are destroyed in reverse order, so the window goes before the session, and the
    // directory is removed last.
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<qen::test::Session> session_;
    std::unique_ptr<QWidget> window_;
    qen::TDBGridEh* grid_ = nullptr;
    QLineEdit* other_ = nullptr;
    qen::test::RecordingDialogs dialogs_;
    qen::test::ErrorRecorder errors_;
};
