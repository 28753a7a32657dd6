#include "common/separate_folders.h"

#include "common/errors.h"
#include "common/result_folder.h"
#include "common/same_folder.h"
#include "common/source_folder.h"

#include <QDir>

namespace qen {

void requireSeparateFolders(const SourceFolder& source, const ResultFolder& result)
{
    if (sameResolvedFolder(source.resolved(), result.resolved()))
        throw Error(QStringLiteral("Thư mục kết quả trùng với thư mục chứa file gốc: ")
                    + QDir::toNativeSeparators(result.resolved()) +
                    QStringLiteral("\nHãy chọn một thư mục kết quả khác."));
    if (sameFile(source.master(), result.workingCopy()))
        throw Error(QStringLiteral("File kết quả %1 chính là file gốc %2.\nHãy chọn một thư mục kết quả khác.")
                        .arg(result.workingCopy(), source.master()));
}

} // namespace qen
