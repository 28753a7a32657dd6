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
    dialog->setOption(QFileDialog::ReadOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    dialog->setDirectory(startFolder);
    return dialog;
}

} // namespace qen
