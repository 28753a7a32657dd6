/*
 * Checks the two folders in two steps, first as folders and then by the database file in each, and
 * returns without a word when both pass.
 */
#include "separate_folders.h"

#include "errors.h"
#include "result_path.h"
#include "same_folder.h"

namespace qen {

void requireSeparateFolders(const QString& sourceFolderText, const QString& resultFolderText)
{
    if (sameFolder(sourceFolderText, resultFolderText))
        throw Error(QStringLiteral("Thư mục kết quả trùng với thư mục chứa file gốc: ") +
                    resolvedFolder(resultFolderText) +
                    QStringLiteral("\nHãy chọn một thư mục kết quả khác."));
    const QString masterPath = resultPath(sourceFolderText, kDatabaseFileName);
    const QString workingPath = resultPath(resultFolderText, kDatabaseFileName);
    // Different folders can still share one file through a link to the master. A working copy that
    // does not exist yet passes.
    if (sameFile(masterPath, workingPath))
        throw Error(QStringLiteral("File kết quả %1 chính là file gốc %2.\nHãy chọn một thư mục kết quả khác.")
                        .arg(workingPath, masterPath));
}

} // namespace qen
