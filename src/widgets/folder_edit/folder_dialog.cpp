/*
 * Builds a configured folder dialog and returns it without showing it; the parent owns it unless
 * the caller deletes it first. The widget version of the dialog is chosen first, because the later
 * steps look up its inner buttons by object name.
 */
#include "folder_dialog.h"

#include <QFileDialog>
#include <QToolButton>

namespace qen {

QFileDialog* createFolderDialog(QWidget* parent, const QString& startFolder)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Select Directory"), startFolder);
    // The native dialogs cannot be told to drop their new-folder button.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // Hiding the button below removes only one way to change folders; this option also turns off
    // renaming and deleting in the view.
    dialog->setOption(QFileDialog::ReadOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // If no child has this name, the step is skipped and the dialog still works.
    if (auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    // In the window's language; the prompt above stays as it is.
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Tìm trong:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Thư mục:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Loại:"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Chọn"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Hủy"));
    // Object names of the dialog's own buttons, paired with their tooltips.
    const struct {
        const char* name;
        QString tip;
    } tips[] = {
        {"backButton", QStringLiteral("Quay lại")},
        {"forwardButton", QStringLiteral("Đi tiếp")},
        {"toParentButton", QStringLiteral("Lên thư mục cha")},
        {"listModeButton", QStringLiteral("Xem dạng danh sách")},
        {"detailModeButton", QStringLiteral("Xem chi tiết")},
    };
    for (const auto& t : tips)
        if (auto* button = dialog->findChild<QToolButton*>(QString::fromLatin1(t.name)))
            button->setToolTip(t.tip);
    dialog->setDirectory(startFolder);
    return dialog;
}

} // namespace qen
