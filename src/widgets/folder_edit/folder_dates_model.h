#pragma once

#include <QIdentityProxyModel>

namespace qen {

// The folder chooser's entries as its file system model gives them, but for
// their dates, written as in Vietnam ("19/12/2026 00:41"): the model writes
// them in the system's locale, which a machine without a Vietnamese one
// (or with none at all) gives in English ("19 Dec 2026 00:41:00").
class FolderDatesModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace qen
