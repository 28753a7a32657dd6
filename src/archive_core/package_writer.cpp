#include "archive_core/package_writer.h"

#include "archive_core/entry_writer.h"
#include "archive_core/package_output.h"
#include "archive_core/source_file.h"

#include <zip.h>

#include <memory>

namespace qen {

namespace {

// The one-segment split marker of the application note, ahead of the first local header.
constexpr char kSplitMarker[4] = {'P', 'K', '0', '0'};

// Closes a minizip archive on every way out; minizip frees its state in zipClose.
class ZipHandle {
public:
    explicit ZipHandle(zipFile zip) : zip_(zip) {}
    ~ZipHandle()
    {
        if (zip_ != nullptr)
            zipClose(zip_, nullptr);
    }
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;
    zipFile get() const { return zip_; }
    int close()
    {
        const int result = zipClose(zip_, nullptr);
        zip_ = nullptr;
        return result;
    }

private:
    zipFile zip_;
};

// One pass over the entries. False when an entry came out larger deflated:
// it is then marked stored and the caller starts over.
// The entries' files are opened on the first pass and read again from the same
// open files on the next.
using Sources = std::vector<std::unique_ptr<SourceFile>>;

bool writeArchive(const std::string& path, const std::vector<PackageEntry>& entries, bool marker, unsigned threads,
                  std::vector<bool>& stored, Sources& sources, const PackageProgress& progress,
                  std::uint64_t& total)
{
    PackageOutput output(path);
    try {
        if (marker)
            output.write(kSplitMarker, sizeof kSplitMarker);
        // The marker is already written, so minizip counts every offset from the
        // true start of the file, which is what readers expect.
        ZipHandle zip(zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, output.functions()));
        if (zip.get() == nullptr)
            throw output.failure();

        for (size_t i = 0; i < entries.size(); ++i)
            if (!sources[i])
                sources[i] = std::make_unique<SourceFile>(entries[i].path);
        if (progress)
            progress(0);
        std::uint64_t before = 0; // bytes of the entries already written
        for (size_t i = 0; i < entries.size(); ++i) {
            const EntryMethod method = stored[i] ? EntryMethod::Store : EntryMethod::Deflate;
            std::uint64_t entryDone = 0;
            const EntryOutcome outcome =
                writeEntry(zip.get(), output, *sources[i], entries[i].name, method, threads,
                           [&](std::uint64_t done) {
                               entryDone = done;
                               if (progress)
                                   progress(before + entryDone);
                           });
            before += entryDone;
            if (outcome == EntryOutcome::DeflateGrew) {
                stored[i] = true;
                zip.close();
                output.discard();
                return false;
            }
        }
        const int result = zip.close();
        if (result != ZIP_OK)
            throw output.failure();
        output.finish();
        total = before;
        return true;
    } catch (...) {
        output.discard();
        throw;
    }
}

} // namespace

// Stored-if-larger without compressing twice in the common case: each entry is
// deflated straight into the package, and only when one comes out strictly larger
// than its file is the archive written again from the start with that entry stored.
// Minizip cannot take back an entry it has finished, and a package holds one entry,
// so starting over costs nothing but the one extra pass over an incompressible file.
std::uint64_t writePackage(const std::string& path, const std::vector<PackageEntry>& entries, bool splitMarker,
                           unsigned threads, const PackageProgress& progress)
{
    std::vector<bool> stored(entries.size(), false);
    Sources sources(entries.size());
    std::uint64_t total = 0;
    while (!writeArchive(path, entries, splitMarker, threads, stored, sources, progress, total)) {
    }
    return total;
}

} // namespace qen
