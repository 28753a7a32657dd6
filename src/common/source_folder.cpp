#include "common/source_folder.h"

#include "common/result_path.h"
#include "common/same_folder.h"

namespace qen {

SourceFolder::SourceFolder(const QString& folderText)
    : text_(trimFolderText(folderText)),
      resolved_(resolvedFolder(text_)),
      master_(appendFileName(text_, kDatabaseFileName))
{
}

} // namespace qen
