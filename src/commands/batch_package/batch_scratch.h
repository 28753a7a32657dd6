#pragma once

#include "platform/own_folder.h"

#include <QString>
#include <QStringList>

namespace qen {

// The batch's scratch folder (kScratchFolderName in the result folder), held
// open from the moment the batch makes it: every staging folder is made, and
// everything is removed, through that handle, so a link put at its name or
// at a staging folder's, before or during the batch, never leads a removal
// into what it points to. Only folders this batch made are emptied.
class BatchScratch {
public:
    BatchScratch() = default;
    ~BatchScratch() { drop(); }
    BatchScratch(const BatchScratch&) = delete;
    BatchScratch& operator=(const BatchScratch&) = delete;

    // What a killed run left goes (when it is a folder of ours), then the
    // folder is made anew. Throws qen::Error with one line, touching nothing,
    // when the name holds a link, a file or another user's folder.
    void open(const QString& resultFolder);

    QString path() const { return path_; }

    // A new staging folder at `parts` below the scratch folder ("5", or
    // "dau/.qen10lic-tam/5"), one of an earlier job of that name removed
    // first; its identity as the worker's job carries it. Throws qen::Error.
    QString makeStaging(const QStringList& parts);

    // Removes the folder `name` directly inside, when it is one this batch
    // made; a link there is left.
    void remove(const QString& name);

    // The scratch folder with all it holds; a link swapped in at its name is
    // left, and the folder held is emptied.
    void drop();

    // The identity as a job's text, and back.
    static QString identityText(const platform::FileIdentity& identity);
    static bool identityFromText(const QString& text, platform::FileIdentity& identity);

private:
    platform::OwnFolder result_;
    platform::OwnFolder scratch_;
    QString path_;
};

// The line for a name where a folder of ours was expected and something else is.
QString notOurFolderLine(const QString& path, const std::error_code& error);

} // namespace qen
