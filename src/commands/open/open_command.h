#pragma once

#include <QString>

namespace qen {

class Dialogs;
class TConnection;
class TUnitDataSet;
class WorkMonitor;

// "2. Open" (Button3Click): copies the master "ZAVEZO10.E" from the source
// folder into the result folder unless a working copy is there already, then
// opens the connection and the dataset on the working copy.
//
// - A pending edit or new row of the open list is posted first (changed) or
//   dropped (unchanged); a failed post stops it with its error, nothing done.
// - The two folders naming one folder (also through links or ".."), or the
//   working copy being the master file itself: Error, nothing done.
// - Master missing: message "File: <master> không có!", and on.
// - Master no regular file (a folder, a device): a message naming it and what
//   it is, nothing copied, and on.
// - Empty result folder text: Error("Unable to create directory").
// - Working copy still missing: message "File: <working> không có", then
//   SilentAbort with the connection closed; when the copy failed on the disk
//   (reading, writing, flushing, naming), the message names that instead.
// - Client library, engine and dataset errors come out as they are; a dataset
//   error leaves the connection open.
// monitor.pulse() runs after each piece of the copy.
void runOpenCommand(const QString& sourceFolderText, const QString& resultFolderText, TConnection& cnn,
                    TUnitDataSet& qdmdv, Dialogs& dialogs, const QString& password, WorkMonitor& monitor);

} // namespace qen
