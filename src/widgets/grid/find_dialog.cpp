#include "widgets/grid/find_dialog.h"

#include "widgets/grid/grid_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qen {

FindDialog::FindDialog(GridView* view, QWidget* parent)
    : QDialog(parent),
      view_(view),
      text_(new QLineEdit(this)),
      currentColumn_(new QRadioButton(QStringLiteral("Cột hiện tại"), this)),
      allColumns_(new QRadioButton(QStringLiteral("Mọi cột"), this)),
      caseSensitive_(new QCheckBox(QStringLiteral("Phân biệt chữ hoa, chữ thường"), this)),
      fromStart_(new QCheckBox(QStringLiteral("Ô bắt đầu bằng chuỗi tìm"), this)),
      status_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Tìm"));
    currentColumn_->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Tìm chuỗi:"), text_);
    auto* scope = new QHBoxLayout;
    scope->addWidget(currentColumn_);
    scope->addWidget(allColumns_);
    scope->addStretch(1);
    form->addRow(QStringLiteral("Tìm trong:"), scope);
    form->addRow(QString(), caseSensitive_);
    form->addRow(QString(), fromStart_);

    auto* buttons = new QDialogButtonBox(this);
    findButton_ = buttons->addButton(QStringLiteral("Tìm tiếp"), QDialogButtonBox::ActionRole);
    findButton_->setDefault(true);
    // The toolkit's Close, in the program's catalogue ("Đóng").
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(buttons);

    connect(findButton_, &QPushButton::clicked, this, [this] { findNext(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(text_, &QLineEdit::textChanged, this, [this] {
        status_->clear();
        findButton_->setEnabled(hasText());
    });
    findButton_->setEnabled(false);
}

bool FindDialog::hasText() const
{
    return !text_->text().isEmpty();
}

bool FindDialog::findNext()
{
    status_->clear();
    if (!hasText())
        return false;
    const QModelIndex cur = view_->currentIndex();
    CellSearch search;
    search.text = text_->text();
    search.caseSensitive = caseSensitive_->isChecked();
    search.fromStart = fromStart_->isChecked();
    if (allColumns_->isChecked())
        search.columns = view_->shownColumns();
    else if (cur.isValid())
        search.columns = {cur.column()};
    const std::optional<GridCell> found =
        findNextCell(*view_->model(), search, GridCell{cur.row(), cur.column()});
    if (!found) {
        status_->setText(QStringLiteral("Không tìm thấy \"%1\".").arg(search.text));
        return false;
    }
    return view_->goToCell(found->row, found->column);
}

} // namespace qen
