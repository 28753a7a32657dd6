// Drives the Windows Firebird kit as the program does: the client library
// loaded by its bare name (the executable's folder first), a database made on
// Linux attached in embedded mode, DMDV's rows and blobs read, a row deleted
// and committed, then the services' backup and restore. Built for Linux too
// (Debian's libfbclient.so.2), so that the same listing made by Debian's engine
// is the peer of the Windows one.
//   firebird_kit_test list DB
//   firebird_kit_test work DB TT BACKUP RESTORED
// `list` prints one line per row: TT, both names, the blob's length and an
// FNV-1a hash of its bytes. `work` prints DB's listing, deletes TT, backs DB up
// to BACKUP, restores it as RESTORED and prints RESTORED's listing; it fails
// unless RESTORED holds exactly DB's rows but TT.
#include "firebird/fb_handle.h"

#include <firebird/Interface.h>
#include <firebird/Message.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <dlfcn.h>
#endif

using namespace Firebird;
namespace fb = qen::fb;

namespace {

struct Row {
    std::string name1, name2;
    std::uint64_t blobLength = 0, blobHash = 0;
    bool operator==(const Row&) const = default;
};
using Listing = std::map<std::int64_t, Row>;

IMaster* loadMaster()
{
    using GetMaster = IMaster* (*)();
#ifdef _WIN32
    // By the bare name: the executable's folder comes first in the search.
    HMODULE lib = LoadLibraryW(L"fbclient.dll");
    if (!lib)
        throw std::runtime_error("fbclient.dll not loaded, error " + std::to_string(GetLastError()));
    auto get = reinterpret_cast<GetMaster>(reinterpret_cast<void*>(GetProcAddress(lib, "fb_get_master_interface")));
#else
    void* lib = dlopen("libfbclient.so.2", RTLD_NOW);
    if (!lib)
        throw std::runtime_error(dlerror());
    auto get = reinterpret_cast<GetMaster>(dlsym(lib, "fb_get_master_interface"));
#endif
    if (!get)
        throw std::runtime_error("no fb_get_master_interface");
    return get();
}

IMaster* master;

std::string describe(const FbException& e)
{
    char text[2048];
    master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    return text;
}

struct Status {
    fb::Handle<IStatus> raw{master->getStatus()};
    ThrowStatusWrapper st{raw.get()};
};

fb::Handle<IAttachment> attach(Status& s, const std::string& path)
{
    fb::Handle<IXpbBuilder> dpb(master->getUtilInterface()->getXpbBuilder(&s.st, IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(&s.st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&s.st, isc_dpb_lc_ctype, "UTF8");
    // The path as UTF-8, whatever the system's code page.
    dpb->insertTag(&s.st, isc_dpb_utf8_filename);
    fb::Handle<IProvider> provider(master->getDispatcher());
    return fb::Handle<IAttachment>(provider->attachDatabase(&s.st, path.c_str(), dpb->getBufferLength(&s.st),
                                                            dpb->getBuffer(&s.st)));
}

std::uint64_t fnv1a(std::uint64_t h, const unsigned char* p, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

Listing list(Status& s, IAttachment* att, ITransaction* tra)
{
    FB_MESSAGE(Out, ThrowStatusWrapper, (FB_BIGINT, tt)(FB_INTL_VARCHAR(400, 4), name1)(FB_INTL_VARCHAR(400, 4), name2)(FB_BLOB, data))
    out(&s.st, master);
    fb::Handle<IResultSet> rs(att->openCursor(&s.st, tra, 0, "SELECT TT, TEN_CQ1, TEN_CQ2, DULIEU FROM DMDV", 3,
                                              nullptr, nullptr, out.getMetadata(), nullptr, 0));
    Listing rows;
    std::vector<unsigned char> segment(65535);
    while (rs->fetchNext(&s.st, out.getData()) == IStatus::RESULT_OK) {
        Row r;
        if (!out->name1Null)
            r.name1.assign(out->name1.str, out->name1.length);
        if (!out->name2Null)
            r.name2.assign(out->name2.str, out->name2.length);
        r.blobHash = 14695981039346656037ULL;
        if (!out->dataNull) {
            fb::Handle<IBlob> blob(att->openBlob(&s.st, tra, &out->data, 0, nullptr));
            for (;;) {
                unsigned got = 0;
                const int rc = blob->getSegment(&s.st, static_cast<unsigned>(segment.size()), segment.data(), &got);
                if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT)
                    break;
                r.blobLength += got;
                r.blobHash = fnv1a(r.blobHash, segment.data(), got);
            }
            blob->close(&s.st);
            blob.forget();
        }
        if (!rows.emplace(out->tt, r).second)
            throw std::runtime_error("TT " + std::to_string(out->tt) + " twice");
    }
    rs->close(&s.st);
    rs.forget();
    return rows;
}

void print(const char* label, const Listing& rows)
{
    for (const auto& [tt, r] : rows)
        std::printf("%s\t%lld\t%s\t%s\t%llu\t%016llx\n", label, static_cast<long long>(tt), r.name1.c_str(),
                    r.name2.c_str(), static_cast<unsigned long long>(r.blobLength),
                    static_cast<unsigned long long>(r.blobHash));
}

Listing readDatabase(const std::string& path)
{
    Status s;
    fb::Handle<IAttachment> att = attach(s, path);
    fb::Handle<ITransaction> tra(att->startTransaction(&s.st, 0, nullptr));
    Listing rows = list(s, att.get(), tra.get());
    tra->commit(&s.st);
    tra.forget();
    att->detach(&s.st);
    att.forget();
    return rows;
}

void deleteUnit(const std::string& path, std::int64_t tt)
{
    Status s;
    fb::Handle<IAttachment> att = attach(s, path);
    fb::Handle<ITransaction> tra(att->startTransaction(&s.st, 0, nullptr));
    FB_MESSAGE(In, ThrowStatusWrapper, (FB_BIGINT, tt)) in(&s.st, master);
    in->ttNull = FB_FALSE;
    in->tt = tt;
    fb::Handle<IStatement> del(att->prepare(&s.st, tra.get(), 0, "DELETE FROM DMDV WHERE TT = ?", 3, 0));
    del->execute(&s.st, tra.get(), in.getMetadata(), in.getData(), nullptr, nullptr);
    const ISC_UINT64 n = del->getAffectedRecords(&s.st);
    if (n != 1)
        throw std::runtime_error("DELETE removed " + std::to_string(n) + " rows");
    tra->commit(&s.st);
    tra.forget();
    del->free(&s.st);
    del.forget();
    att->detach(&s.st);
    att.forget();
}

// One service action, its output read to the end; returns the number of lines.
int runService(unsigned char action, const std::vector<std::pair<unsigned char, std::string>>& names, int options)
{
    Status s;
    IUtil* util = master->getUtilInterface();
    fb::Handle<IXpbBuilder> attachSpb(util->getXpbBuilder(&s.st, IXpbBuilder::SPB_ATTACH, nullptr, 0));
    attachSpb->insertString(&s.st, isc_spb_user_name, "SYSDBA");
    attachSpb->insertTag(&s.st, isc_spb_utf8_filename);
    fb::Handle<IProvider> provider(master->getDispatcher());
    fb::Handle<IService> svc(provider->attachServiceManager(&s.st, "service_mgr", attachSpb->getBufferLength(&s.st),
                                                            attachSpb->getBuffer(&s.st)));
    fb::Handle<IXpbBuilder> spb(util->getXpbBuilder(&s.st, IXpbBuilder::SPB_START, nullptr, 0));
    spb->insertTag(&s.st, action);
    for (const auto& [tag, value] : names)
        spb->insertString(&s.st, tag, value.c_str());
    spb->insertInt(&s.st, isc_spb_options, options);
    spb->insertTag(&s.st, isc_spb_verbose);
    svc->start(&s.st, spb->getBufferLength(&s.st), spb->getBuffer(&s.st));
    int lines = 0;
    const unsigned char items[] = {isc_info_svc_line};
    std::vector<unsigned char> answer(16384); // the length travels in 16 bits
    for (;;) {
        svc->query(&s.st, 0, nullptr, sizeof items, items, static_cast<unsigned>(answer.size()), answer.data());
        if (answer[0] != isc_info_svc_line)
            throw std::runtime_error("unexpected service answer " + std::to_string(answer[0]));
        const unsigned length = answer[1] | (answer[2] << 8);
        if (length == 0)
            break;
        ++lines;
    }
    svc->detach(&s.st);
    svc.forget();
    return lines;
}

int work(const std::string& db, std::int64_t tt, const std::string& backup, const std::string& restored)
{
    const Listing before = readDatabase(db);
    print("master", before);
    if (!before.count(tt))
        throw std::runtime_error("TT " + std::to_string(tt) + " is not in the database");
    deleteUnit(db, tt);
    Listing expected = before;
    expected.erase(tt);
    if (readDatabase(db) != expected)
        throw std::runtime_error("after the delete the database does not hold the other rows");

    const int backupLines = runService(
        isc_action_svc_backup, {{isc_spb_dbname, db}, {isc_spb_bkp_file, backup}}, isc_spb_bkp_no_garbage_collect);
    const int restoreLines =
        runService(isc_action_svc_restore, {{isc_spb_bkp_file, backup}, {isc_spb_dbname, restored}},
                   isc_spb_res_create | isc_spb_res_replace);
    std::fprintf(stderr, "backup: %d lines, restore: %d lines\n", backupLines, restoreLines);
    if (backupLines == 0 || restoreLines == 0)
        throw std::runtime_error("a service printed nothing");

    const Listing after = readDatabase(restored);
    print("restored", after);
    if (after != expected)
        throw std::runtime_error("the restored database does not hold the rows left after the delete");
    return 0;
}

int run(const std::vector<std::string>& args)
{
    master = loadMaster();
    if (args.size() == 2 && args[0] == "list") {
        print("rows", readDatabase(args[1]));
        return 0;
    }
    if (args.size() == 5 && args[0] == "work")
        return work(args[1], std::stoll(args[2]), args[3], args[4]);
    std::fprintf(stderr, "usage: firebird_kit_test list DB | work DB TT BACKUP RESTORED\n");
    return 2;
}

int guarded(const std::vector<std::string>& args)
{
    try {
        return run(args);
    } catch (const FbException& e) {
        std::fprintf(stderr, "Firebird: %s\n", describe(e).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}

} // namespace

#ifdef _WIN32
// The arguments as Windows has them, in UTF-16, so that no letter of a path is
// lost to the code page.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string a(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, a.data(), n, nullptr, nullptr);
        a.resize(static_cast<size_t>(n - 1));
        args.push_back(a);
    }
    return guarded(args);
}
#else
int main(int argc, char** argv)
{
    // The engine turns UTF-8 file names into the locale's character set.
    std::setlocale(LC_ALL, "");
    return guarded(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
