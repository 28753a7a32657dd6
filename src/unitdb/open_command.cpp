#include "open_command.h"

#include "client_library.h"
#include "connection.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "file_copy.h"
#include "result_path.h"
#include "separate_folders.h"

#include <QDir>
#include <QFileInfo>

namespace qen {

void runOpenCommand(const QString& sourceFolderText, const QString& resultFolderText, TConnection& cnn,
                    TUnitDataSet& qdmdv, Dialogs& dialogs, const QString& password)
{
    const QString masterPath = resultPath(sourceFolderText, kDatabaseFileName);
    const QString workingPath = resultPath(resultFolderText, kDatabaseFileName);

    // The prune and package commands change and rebuild the working copy, so
    // it must never be the master.
    requireSeparateFolders(sourceFolderText, resultFolderText);

    if (!QFileInfo::exists(masterPath))
        dialogs.showMessage(QStringLiteral("File: ") + masterPath + QStringLiteral(" không có!"));

    const QString resultFolder = trimFolderText(resultFolderText);
    if (resultFolder.isEmpty())
        throw Error(QStringLiteral("Unable to create directory"));
    if (!QFileInfo(resultFolder).isDir())
        QDir().mkpath(resultFolder); // a failure shows as the missing working copy below

    // Work done on an existing working copy is kept.
    if (!QFileInfo::exists(workingPath))
        copyFileNoReplace(masterPath, workingPath);

    cnn.close();

    if (!QFileInfo::exists(workingPath)) {
        dialogs.showMessage(QStringLiteral("File: ") + workingPath + QStringLiteral(" không có"));
        throw SilentAbort();
    }

    cnn.setClientLibrary(kClientLibraryName);
    cnn.setDatabase(workingPath);
    cnn.setPassword(password);
    cnn.open();
    qdmdv.open();
}

} // namespace qen
