#include "widgets/folder_edit/folder_edit.h"

#include "platform/dialog_placement.h"
#include "widgets/folder_edit/folder_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

namespace qen {

FolderEdit::FolderEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(button_);

    edit_->setObjectName(QStringLiteral("edit"));
    edit_->installEventFilter(this);
    button_->setObjectName(QStringLiteral("folderButton"));
    // Both drawings, whatever the screen's scale at start: a window moved to
    // a screen at 200 % takes the 32 px one rather than the 16 px enlarged.
    QIcon folderPicture;
    folderPicture.addFile(QStringLiteral(":/images/folder-open.png"), QSize(16, 16));
    folderPicture.addFile(QStringLiteral(":/images/folder-open@2x.png"), QSize(32, 32));
    button_->setIcon(folderPicture);
    button_->setIconSize(QSize(16, 16));
    button_->setFixedWidth(kButtonWidth);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button_->setFocusPolicy(Qt::NoFocus); // not a tab stop: the text is
    button_->setCursor(Qt::ArrowCursor);
    button_->setToolTip(QStringLiteral("Chọn thư mục (F4)"));

    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);

    connect(button_, &QToolButton::clicked, this, &FolderEdit::browse);
    connect(edit_, &QLineEdit::textChanged, this, &FolderEdit::textChanged);
}

QString FolderEdit::text() const
{
    return edit_->text();
}

void FolderEdit::setText(const QString& text)
{
    edit_->setText(text);
}

QString FolderEdit::startFolder() const
{
    // Only the trimmed text is tested, and a relative folder becomes absolute: "data" under /home
    // gives "/home/data".
    const QString folder = edit_->text().trimmed();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir(folder).absolutePath();
    return QDir::currentPath();
}

void FolderEdit::setChooser(Chooser chooser)
{
    chooser_ = std::move(chooser);
}

void FolderEdit::setAccessibleNames(const QString& field, const QString& button)
{
    setAccessibleName(field);
    edit_->setAccessibleName(field);
    edit_->setAccessibleDescription(QStringLiteral("F4: chọn thư mục"));
    button_->setAccessibleName(button);
}

void FolderEdit::browse()
{
    const QString start = startFolder();
    const std::optional<QString> chosen = chooser_ ? chooser_(*this, start) : chooseWithDialog(start);
    // No value means the choice was cancelled; an empty one is treated alike, and the old text
    // stays.
    if (chosen && !chosen->isEmpty())
        edit_->setText(QDir::toNativeSeparators(*chosen));
    edit_->setFocus();
}

bool FolderEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Requiring no modifiers leaves combinations such as Alt+F4 alone.
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) {
            browse();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<QString> FolderEdit::chooseWithDialog(const QString& startFolder)
{
    QFileDialog* dialog = createFolderDialog(this, startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Just below the field, kept on the screen.
    QPoint where = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = dialog->sizeHint().expandedTo(dialog->size());
        where.setX(qBound(area.left(), where.x(), qMax(area.left(), area.right() - size.width())));
        where.setY(qBound(area.top(), where.y(), qMax(area.top(), area.bottom() - size.height())));
    }
    dialog->move(where);
    // The system's own chooser on Windows takes no position from Qt.
    const qreal ratio = devicePixelRatioF();
    const platform::NextDialogPlacement below(qRound(mapToGlobal(QPoint(0, height())).x() * ratio),
                                              qRound(mapToGlobal(QPoint(0, height())).y() * ratio));
    std::optional<QString> chosen;
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    delete dialog;
    return chosen;
}

} // namespace qen
