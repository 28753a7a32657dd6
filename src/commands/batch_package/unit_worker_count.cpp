/*
 * Sizes the batch's set of workers from the processor, the number of units and the memory Linux
 * reports as available.
 */
#include "unit_worker_count.h"

#include "hardware_threads.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

namespace qen {

std::uint64_t availableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> parts = line.simplified().split(' '); // "MemAvailable: 123 kB"
        bool ok = false;
        const std::uint64_t kib = parts.size() >= 2 ? parts[1].toULongLong(&ok) : 0;
        // The kB of /proc/meminfo are units of 1024 bytes.
        return ok ? kib * 1024 : 0;
    }
    return 0;
}

unsigned unitWorkerCount(unsigned units)
{
    std::uint64_t count = std::min(platform::hardwareThreads(), std::max(units, 1u));
    if (const std::uint64_t free = availableMemory(); free > 0)
        count = std::min(count, free / kUnitWorkerMemory);
    // With 8 threads, 20 units and 1 GiB available, 1024 / 160 gives 6 workers; with 100 MiB the
    // division gives 0, raised here to 1.
    return static_cast<unsigned>(std::max<std::uint64_t>(count, 1));
}

} // namespace qen
