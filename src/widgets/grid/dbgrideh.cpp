#include "widgets/grid/dbgrideh.h"

#include "widgets/grid/find_dialog.h"
#include "widgets/grid/grid_view.h"
#include "widgets/grid/search_panel.h"
#include "widgets/grid/unit_grid_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

namespace qen {

TDBGridEh::TDBGridEh(QWidget* parent) : QWidget(parent), panel_(new SearchPanel(this)), view_(new GridView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel_);
    layout->addWidget(view_, 1);
    setFocusProxy(view_);
    setAccessibleName(QStringLiteral("Danh sách đơn vị"));
    view_->setAccessibleName(QStringLiteral("Danh sách đơn vị"));
    view_->setAccessibleDescription(QStringLiteral("Tab: sang ô kế tiếp; Ctrl+Tab: rời danh sách; Ctrl+F: tìm kiếm"));

    view_->setErrorReporter([this](const std::exception& e) { report(e); });
    connect(panel_, &SearchPanel::searchTextChanged, this, &TDBGridEh::applySearchText);
    connect(view_, &GridView::incrementalSearchChanged, panel_, &SearchPanel::showIncrementalSearch);

    // From anywhere in the window: the list is what the window is about.
    auto* find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &TDBGridEh::focusSearchPanel);
    auto* dialog = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this, nullptr, nullptr,
                                 Qt::WidgetWithChildrenShortcut);
    connect(dialog, &QShortcut::activated, this, &TDBGridEh::showFindDialog);
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, &TDBGridEh::findNext);

    connect(qApp, &QApplication::focusChanged, this, &TDBGridEh::onFocusChanged);
}

TDBGridEh::~TDBGridEh()
{
    // Destroying the child widgets can move the focus, and the base class destructor does that
    // after this class is gone. The connection is cut first so that onFocusChanged() does not run
    // on a half-destroyed grid.
    disconnect(qApp, &QApplication::focusChanged, this, &TDBGridEh::onFocusChanged);
}

void TDBGridEh::setDataset(TUnitDataSet* dataset)
{
    model()->setDataset(dataset);
    // The dataset keeps its filter across close and open; show what it holds.
    if (dataset)
        panel_->setTextQuietly(model()->filterText());
}

void TDBGridEh::setDialogs(Dialogs* dialogs)
{
    view_->setDialogs(dialogs);
}

UnitGridModel* TDBGridEh::model() const
{
    return view_->gridModel();
}

QLineEdit* TDBGridEh::searchEdit() const
{
    return panel_->edit();
}

void TDBGridEh::report(const std::exception& e)
{
    if (onError_) {
        onError_(e);
        return;
    }
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromUtf8(e.what()));
}

void TDBGridEh::applySearchText(const QString& text)
{
    if (!model()->attached())
        return;
    try {
        model()->setFilterText(text);
    } catch (const std::exception& e) {
        // The pending row could not be posted: it stays, and so does the old filter.
        report(e);
        panel_->setTextQuietly(model()->filterText());
    }
}

void TDBGridEh::focusSearchPanel()
{
    panel_->edit()->setFocus(Qt::ShortcutFocusReason);
    panel_->edit()->selectAll();
}

void TDBGridEh::showFindDialog()
{
    if (!find_)
        find_ = new FindDialog(view_, this);
    find_->show();
    find_->raise();
    find_->activateWindow();
    find_->textEdit()->setFocus();
    find_->textEdit()->selectAll();
}

void TDBGridEh::findNext()
{
    // F3 searches again even when the dialog has been closed, as long as it still holds a text;
    // otherwise the dialog opens to ask for one.
    if (find_ && find_->hasText())
        find_->findNext();
    else
        showFindDialog();
}

bool TDBGridEh::inRows(const QWidget* w) const
{
    // An open cell editor is a child of the view and counts as part of the rows, so moving from a
    // cell into its editor does not leave them.
    return w && (w == view_ || view_->isAncestorOf(w));
}

// A null now means that no widget of the application has the focus, as when the user switches to
// another program; the new row is kept then.
void TDBGridEh::onFocusChanged(QWidget* old, QWidget* now)
{
    // Only a move to another control of this window leaves the grid; a box
    // that pops up over it (an error, the delete question) does not.
    if (!inRows(old) || !now || inRows(now) || now->window() != window())
        return;
    view_->cancelUntouchedNewRow();
}

} // namespace qen
