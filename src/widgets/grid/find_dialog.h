#pragma once

#include "widgets/grid/cell_search.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qen {

class GridView;

// The grid's find dialog (Ctrl+Shift+F; F3 finds the next match): a text
// searched in the current column or in all shown columns, from the cell
// after the current one, wrapping round. Not modal, so the user can keep it
// open while moving through the rows.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(GridView* view, QWidget* parent = nullptr);

    QLineEdit* textEdit() const { return text_; }
    QRadioButton* allColumnsButton() const { return allColumns_; }
    QCheckBox* caseButton() const { return caseSensitive_; }
    QLabel* statusLabel() const { return status_; }

    bool hasText() const;
    // Moves to the next match; false (and a note in the dialog) when none.
    bool findNext();

private:
    GridView* view_;
    QLineEdit* text_;
    QRadioButton* currentColumn_;
    QRadioButton* allColumns_;
    QCheckBox* caseSensitive_;
    QCheckBox* fromStart_;
    QLabel* status_;
    QPushButton* findButton_;
};

} // namespace qen
