#pragma once

#include "common/command_outcome.h"
#include "data/unit_row_list.h"

#include <QString>

#include <vector>

namespace qen {

class Dialogs;
class LogSink;
class ResultFolder;
class SourceFolder;
class TConnection;
class TUnitDataSet;
class WorkMonitor;
class WorkingCopyClaim;

// "2. Open": copies the master "ZAVEZO10.E" from the source
// folder into the result folder unless a working copy is there already, then
// opens the connection and the dataset on the working copy.
//
// - A pending edit or new row of the open list is posted first (changed) or
//   dropped (unchanged); a failed post stops it with its error, nothing done.
// - The two folders naming one folder (also through links or ".."), or the
//   working copy being the master file itself: Error, nothing done.
// - Master missing: message "File: <master> không có!", and on with the
//   working copy when there is one; without one, that message alone, nothing
//   created, SilentAbort.
// - Master no regular file (a folder, a device): a message naming it and what
//   it is, nothing copied, and on as for a missing master.
// - The result folder held by another window of the program (its claim):
//   Error naming the working copy, nothing done.
// - Empty result folder text: Error("Unable to create directory").
// - Working copy still missing (the copy failed): message "File: <working>
//   không có", then SilentAbort with the connection closed.
// - Client library, engine and dataset errors come out as they are; a dataset
//   error leaves the connection open.
// The copy logs how far it is ("Đang chép 25%..."), the wait for the device
// is logged, and a last line says how many units the list holds.
//
// The window runs it as an OpenJob in its steps; this runs them in a row.
// `throwaway`: the copy is one nobody builds on (the batch's, in its scratch
// folder), and is not flushed (platform::CopyDurability).
void runOpenCommand(const SourceFolder& source, const ResultFolder& result, TConnection& connection,
                    TUnitDataSet& units, Dialogs& dialogs, const QString& password, WorkMonitor& monitor,
                    LogSink* log = nullptr, bool throwaway = false);

// "2. Open" in the steps a worker thread needs.
class OpenJob {
public:
    // On the list's thread, before anything is made or closed: the pending
    // edit, the checks and the messages above. Throws what stops it. With a
    // claim, the result folder is claimed for it (once made, when missing).
    static OpenJob check(const SourceFolder& source, const ResultFolder& result, TUnitDataSet& units,
                         Dialogs& dialogs, WorkingCopyClaim* claim = nullptr);

    // On any one thread once the list is closed: the result folder, the copy,
    // the connection and the rows read. Failed with the message to show when
    // the working copy is missing after all.
    // The monitor, when given, is told how far the copy is.
    CommandOutcome prepare(TConnection& connection, TUnitDataSet& units, const QString& password, LogSink* log,
                           WorkMonitor* monitor = nullptr);
    // Before prepare: the copy is a throwaway one, not flushed.
    void makeThrowawayCopy() { throwaway_ = true; }

    // On the list's thread: the list opens with the rows read.
    void finish(TUnitDataSet& units, LogSink* log);

private:
    QString masterPath_;
    QString workingPath_;
    QString resultFolder_;
    bool copy_ = false;
    bool throwaway_ = false;
    WorkingCopyClaim* claim_ = nullptr;
    UnitRowList rows_;
};

} // namespace qen
