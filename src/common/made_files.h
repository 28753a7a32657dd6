#pragma once

#include <QString>
#include <QStringList>

namespace qen {

// The files a command makes in a folder beside the operator's (the backup, the
// restore target, the package under its temporary name), recorded there while
// it runs. A run killed meanwhile leaves the record, and the next run in that
// folder, or the next "2. Open" of it, removes what the record names, and
// only that: a file of such a name without a record is the operator's, never
// removed nor overwritten (the command refuses to start over it).
class MadeFilesRecord {
public:
    // Writes the record of `names` (of kRecordedNames) in `folder`; throws
    // qen::Error when it cannot be written.
    MadeFilesRecord(QString folder, const QStringList& names);
    // The command is over: what it made is gone or has its final name.
    ~MadeFilesRecord();
    MadeFilesRecord(const MadeFilesRecord&) = delete;
    MadeFilesRecord& operator=(const MadeFilesRecord&) = delete;

    // What a killed run recorded in `folder`: its files, then the record. A
    // file that cannot go (another program holds it) stays with the record,
    // for the next run; the answer then says which and why, else it is empty.
    static QString removeLeftovers(const QString& folder);

    // The names a record may hold; any other name in one is ignored.
    static const QStringList& recordedNames();
    static const QString kRecordName;

private:
    QString record_;
};

} // namespace qen
