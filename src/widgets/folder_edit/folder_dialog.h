#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace qen {

// The folder chooser behind a folder field: Qt's own dialog (the same on every
// platform), titled "Select Directory", folders only, and no way to make,
// rename or delete a folder from it. Its labels and buttons speak Vietnamese,
// as the window does. Opens at startFolder.
QFileDialog* createFolderDialog(QWidget* parent, const QString& startFolder);

} // namespace qen
