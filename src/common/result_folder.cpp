#include "common/result_folder.h"

#include "common/result_path.h"
#include "common/same_folder.h"

namespace qen {

ResultFolder::ResultFolder(const QString& folderText)
    : text_(trimFolderText(folderText)),
      resolved_(resolvedFolder(text_)),
      workingCopy_(appendFileName(text_, kDatabaseFileName)),
      package_(appendFileName(text_, kPackageFileName))
{
}

QString ResultFolder::file(const QString& fileName) const
{
    return appendFileName(text_, fileName);
}

} // namespace qen
