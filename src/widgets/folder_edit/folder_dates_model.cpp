#include "widgets/folder_edit/folder_dates_model.h"

#include <QFileSystemModel>
#include <QLocale>

namespace qen {

namespace {
constexpr int kDateColumn = 3; // QFileSystemModel's "Date Modified"
} // namespace

QVariant FolderDatesModel::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole || index.column() != kDateColumn)
        return QIdentityProxyModel::data(index, role);
    const QDateTime modified = files->lastModified(mapToSource(index));
    if (!modified.isValid())
        return QString();
    return QLocale(QLocale::Vietnamese, QLocale::Vietnam).toString(modified, QLocale::ShortFormat);
}

} // namespace qen
