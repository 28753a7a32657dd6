// qen10lic-pack SOURCE OUTPUT: writes the package of one file as "4. Tạo file"
// does (the same writer: level 1 with its flag bits, stored when deflating
// grows the file, Zip64 when needed, the split marker on a removable drive),
// under OUTPUT.part until its records read back right and it is on the
// device, then under its name. Exits 0 only when OUTPUT is that package.
#include "archive_core/bare_name.h"
#include "platform/command_line.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "platform/hardware_threads.h"
#include "platform/library.h"
#include "archive_core/package_failure.h"
#include "archive_core/package_layout.h"
#include "archive_core/package_writer.h"
#include "platform/removable_drive.h"
#include "archive_core/source_file.h"
#include "platform/system_error_text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace qen;

constexpr int kBadUse = 2;
constexpr int kFailed = 1;

[[noreturn]] void fail(const std::string& what, const std::error_code& error)
{
    throw PackageFailure(what + ": " + platform::systemText(error));
}

void pack(const std::string& source, const std::string& output)
{
    SourceFile::check(source);
    const std::string name = bareName(source);
    if (name.empty())
        throw PackageFailure("Không phải là file: " + source);
    const platform::PathKind outputKind = platform::pathKind(output);
    if (outputKind != platform::PathKind::Missing && outputKind != platform::PathKind::Regular)
        throw PackageFailure("Không phải là file: " + output);
    const auto sourceId = platform::fileIdentity(source);
    if (sourceId && platform::fileIdentity(output) == sourceId)
        throw PackageFailure("File nén " + output + " chính là file nguồn " + source);

    const std::string partial = output + ".part";
    const std::string folder = platform::folderOf(output);
    try {
        writePackage(partial, {{source, name}}, platform::isOnRemovableDrive(folder), platform::hardwareThreads(),
                     {});
        checkPackageLayout(partial, name);
        if (const std::error_code error = platform::flushFile(partial))
            fail("Không ghi được xuống thiết bị: " + partial, error);
        if (const std::error_code error = platform::replaceFile(partial, output))
            fail("Không đổi được tên " + partial + " thành " + output, error);
    } catch (...) {
        platform::removeFile(partial); // nothing half-made is left under either name
        throw;
    }
    if (const std::error_code error = platform::flushFolder(folder))
        fail("Không ghi được xuống thiết bị: " + folder, error);
}

} // namespace

int main(int argc, char** argv)
{
    platform::restrictLibrarySearch();
    const std::vector<std::string> args = platform::commandLine(argc, argv);
    if (args.size() != 3 || args[1].empty() || args[2].empty()) {
        std::fputs("Cách dùng: qen10lic-pack NGUỒN ĐÍCH\n"
                   "Ghi file NGUỒN vào file nén ĐÍCH (ZIP, một mục), như \"4. Tạo file\".\n",
                   stderr);
        return kBadUse;
    }
    try {
        pack(args[1], args[2]);
    } catch (const PackageFailure& failure) {
        std::fprintf(stderr, "qen10lic-pack: %s\n", failure.text().c_str());
        return kFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qen10lic-pack: %s\n", e.what());
        return kFailed;
    }
    return 0;
}
