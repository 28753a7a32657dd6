#include "commands/open/listed_copy.h"

#include "commands/open/open_command.h"
#include "common/errors.h"
#include "common/result_folder.h"
#include "common/working_copy_claim.h"
#include "data/connection.h"
#include "data/dataset.h"

#include <QDir>
#include <QFileInfo>

namespace qen {

void ListedCopy::opened(const QString& path)
{
    path_ = path;
    identity_ = platform::fileIdentity(path.toStdString());
}

void ListedCopy::requireThere(TConnection& connection, TUnitDataSet& units, WorkingCopyClaim& claim) const
{
    if (!units.active() || path_.isEmpty())
        return;
    const std::optional<platform::FileIdentity> now = platform::fileIdentity(path_.toStdString());
    if (!now || !identity_ || *now != *identity_) {
        OpenJob::closeList(connection, units, &claim);
        throw Error(QStringLiteral("File làm việc %1 không còn nữa: thư mục kết quả đã bị xóa hoặc đổi tên, hoặc USB đã "
                                   "bị rút ra. Danh sách đã đóng, không có gì được làm trên file đó. Hãy kiểm tra thư "
                                   "mục kết quả rồi nhấn \"2. Open\".")
                        .arg(path_));
    }
    if (!claim.inPlace()) {
        // The folder is there with its file; only the lock file was taken away.
        claim.release();
        try {
            claim.claim(ResultFolder(QDir::toNativeSeparators(QFileInfo(path_).path())));
        } catch (...) {
            OpenJob::closeList(connection, units, &claim);
            throw;
        }
    }
}

} // namespace qen
