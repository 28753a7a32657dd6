#include "open_command.h"

#include "client_library.h"
#include "connection.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "file_copy.h"
#include "regular_file.h"
#include "result_path.h"
#include "separate_folders.h"
#include "work_monitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qen {

void runOpenCommand(const QString& sourceFolderText, const QString& resultFolderText, TConnection& cnn,
                    TUnitDataSet& qdmdv, Dialogs& dialogs, const QString& password, WorkMonitor& monitor)
{
    // Closing the list below must not drop what was typed into it.
    if (qdmdv.active())
        qdmdv.checkBrowseMode();

    const QString masterPath = resultPath(sourceFolderText, kDatabaseFileName);
    const QString workingPath = resultPath(resultFolderText, kDatabaseFileName);

    // The prune and package commands change and rebuild the working copy, so
    // it must never be the master.
    requireSeparateFolders(sourceFolderText, resultFolderText);

    const QString notAFile = notARegularFile(masterPath);
    if (!notAFile.isEmpty())
        dialogs.showMessage(QStringLiteral("File gốc %1 %2, không phải file dữ liệu; không sao chép được.")
                                .arg(masterPath, notAFile));
    else if (!QFileInfo::exists(masterPath))
        dialogs.showMessage(QStringLiteral("File: ") + masterPath + QStringLiteral(" không có!"));

    const QString resultFolder = trimFolderText(resultFolderText);
    if (resultFolder.isEmpty())
        throw Error(QStringLiteral("Unable to create directory"));
    if (!QFileInfo(resultFolder).isDir())
        QDir().mkpath(resultFolder); // a failure shows as the missing working copy below

    // Work done on an existing working copy is kept.
    QString copyError;
    if (notAFile.isEmpty() && !QFileInfo::exists(workingPath))
        copyFileNoReplace(masterPath, workingPath, [&] { monitor.pulse(); }, &copyError);

    cnn.close();

    if (!QFileInfo::exists(workingPath)) {
        // A disk that failed under the copy is named, not taken for a missing file.
        dialogs.showMessage(copyError.isEmpty()
                                ? QStringLiteral("File: ") + workingPath + QStringLiteral(" không có")
                                : QStringLiteral("Không sao chép được %1 thành %2: %3")
                                      .arg(masterPath, workingPath, copyError));
        throw SilentAbort();
    }

    cnn.setClientLibrary(kClientLibraryName);
    cnn.setDatabase(workingPath);
    cnn.setPassword(password);
    cnn.open();
    qdmdv.open();
}

} // namespace qen
