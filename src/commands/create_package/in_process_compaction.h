#pragma once

#include "commands/create_package/compaction_engine.h"

namespace qen {

class PackageScripts;

// The engine's part run here, through the scripts' bridge: in a worker
// process, which is itself the child that may die of the engine.
class InProcessCompaction final : public CompactionEngine {
public:
    InProcessCompaction(PackageScripts& scripts, QString connectionPassword);
    Result compact(const Files& files, LogSink& log, WorkMonitor* monitor) override;

private:
    PackageScripts& scripts_;
    QString connectionPassword_;
};

} // namespace qen
