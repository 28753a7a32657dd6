#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace qen {

// The folder chooser behind a folder field, titled "Select Directory",
// folders only. On Linux Qt's own dialog, with no way to make, rename or
// delete a folder from it; its texts are the toolkit's, in the program's
// Vietnamese catalogue (installQtCatalogue); the prompt is the window's own.
// On Windows the system's chooser, as Qt shows it natively, in the system's
// language. Opens at startFolder.
QFileDialog* createFolderDialog(QWidget* parent, const QString& startFolder);

} // namespace qen
