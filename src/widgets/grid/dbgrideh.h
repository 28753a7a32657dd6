#pragma once

#include <QWidget>

#include <exception>
#include <functional>

class QLineEdit;

namespace qen {

class Dialogs;
class FindDialog;
class GridView;
class SearchPanel;
class TUnitDataSet;
class UnitGridModel;

// The unit grid DBGridEh1: the search panel above the rows of the unit
// dataset. Can be created with only a parent (a promoted widget in the
// window definition, base class QWidget) and then given the dataset.
//
// - The search panel is always shown and enabled; each change of its text is
//   handed to the dataset as its filter, so whoever walks the dataset sees
//   the rows the grid shows. Ctrl+F, anywhere in the window, puts the cursor
//   into it; Esc there clears it.
// - Ctrl+Shift+F opens the find dialog; F3 finds the next match.
// - When the focus moves from the rows to another control of the window
//   while a new row has been started and nothing entered in it, the row is
//   cancelled.
// - Errors of the dataset (a post refused, a delete that failed) go to the
//   error handler; the row stays as it was. Without a handler they are shown
//   in a message box: they are never dropped.
// The keys of the rows are described at GridView.
class TDBGridEh : public QWidget {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const std::exception&)>;

    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    // Not owned; it must outlive the grid or be detached with nullptr.
    void setDataset(TUnitDataSet* dataset);
    // Asks "Delete record?" through these (not owned).
    void setDialogs(Dialogs* dialogs);
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

    void focusSearchPanel();
    void showFindDialog();
    void findNext();

    GridView* view() const { return view_; }
    UnitGridModel* model() const;
    QLineEdit* searchEdit() const;
    FindDialog* findDialog() const { return find_; }

private:
    void applySearchText(const QString& text);
    void report(const std::exception& e);
    void onFocusChanged(QWidget* old, QWidget* now);
    bool inRows(const QWidget* w) const;

    SearchPanel* panel_;
    GridView* view_;
    FindDialog* find_ = nullptr;
    ErrorHandler onError_;
};

} // namespace qen
