#include "widgets/folder_edit/folder_dialog.h"

#include "widgets/folder_edit/folder_dates_model.h"

#include <QFileDialog>
#include <QToolButton>

namespace qen {

QFileDialog* createFolderDialog(QWidget* parent, const QString& startFolder)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Select Directory"), startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::ReadOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
#ifndef _WIN32
    // The desktops' dialogs here cannot be told to drop their new-folder
    // button; Windows' own chooser is the one its operators know, and keeps
    // it (a proxy model would make Qt show its own there).
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setProxyModel(new FolderDatesModel(dialog));
#endif
    if (auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    dialog->setDirectory(startFolder);
    return dialog;
}

} // namespace qen
