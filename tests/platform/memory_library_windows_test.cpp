// The loader of libraries from memory of our own (Windows), beyond what the
// seam's common test checks: the engine's unwind table, a small library of
// ours (memory_library_fixture.cpp) told of threads and throwing inside, the
// refusals, and nothing named IBEScript.dll on disk at any moment of the run.

#include "platform/library.h"
#include "platform/memory_file.h"

#include "disk_watch_windows.h"
#include "engine_image.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using qen::platform::Library;
using qen::platform::MemoryFile;
using qen::test::engineBytes;
using qen::test::entry;
using qen::test::ExecProc;
using qen::test::memoryFile;

const std::string& fixtureBytes()
{
    static const std::string bytes = qen::test::readBytes(QEN_FIXTURE_DLL);
    return bytes;
}

std::size_t peHeader(const std::string& bytes)
{
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof dos);
    return static_cast<std::size_t>(dos.e_lfanew);
}

#if defined(_WIN64)
TEST(MemoryLibrary, UnwindTableIsKnownToTheSystemWhileLoadedOnly)
{
    const MemoryFile file = memoryFile(engineBytes());
    Library engine;
    std::string text;
    ASSERT_FALSE(engine.load(file, "IBEScript.dll", text)) << text;
    const auto code = reinterpret_cast<DWORD64>(engine.symbol("ExecScriptText2"));
    DWORD64 base = 0;
    ASSERT_NE(::RtlLookupFunctionEntry(code, &base, nullptr), nullptr);
    EXPECT_LT(base, code);
    engine.unload();
    EXPECT_EQ(::RtlLookupFunctionEntry(code, &base, nullptr), nullptr);
    MEMORY_BASIC_INFORMATION info {};
    ASSERT_NE(::VirtualQuery(reinterpret_cast<void*>(code), &info, sizeof info), 0u);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE)) << "the image stayed mapped";
}

// A callback that throws (which it must not) unwinds through the engine's
// frames to the engine's own catch, which takes it for the answer 1.
struct Thrower {
    static inline int calls = 0;
    static int32_t IBES_CALL onError(const char*, const char*)
    {
        ++calls;
        throw std::invalid_argument("từ callback");
    }
};

TEST(MemoryLibrary, ExceptionOfACallbackUnwindsThroughTheEngineToItsCatch)
{
    const MemoryFile file = memoryFile(engineBytes());
    Library engine;
    std::string text;
    ASSERT_FALSE(engine.load(file, "IBEScript.dll", text)) << text;
    const auto exec = entry<ExecProc>(engine, "ExecScriptText2");
    Thrower::calls = 0;
    EXPECT_NO_THROW(exec("execute ibeblock as begin x; end", Thrower::onError, nullptr, nullptr, nullptr));
    EXPECT_EQ(Thrower::calls, 1);
}
#endif


LONG notices(const Library& fixture, int which)
{
    return entry<LONG (*)(int)>(fixture, "fixtureNotices")(which);
}

TEST(MemoryLibrary, FixtureIsToldOfItsAttachEachThreadAndItsDetach)
{
    ::SetEnvironmentVariableW(L"QEN_FIXTURE_DETACHED", nullptr);
    const MemoryFile file = memoryFile(fixtureBytes());
    Library fixture;
    std::string text;
    ASSERT_FALSE(fixture.load(file, "memory_library_fixture.dll", text)) << text;
    EXPECT_EQ(notices(fixture, 0), 1);

    const LONG attached = notices(fixture, 2);
    const LONG detached = notices(fixture, 3);
    std::thread([] {}).join();
    EXPECT_EQ(notices(fixture, 2), attached + 1) << "DllMain, thread start";
    EXPECT_EQ(notices(fixture, 3), detached + 1) << "DllMain, thread end";
    EXPECT_EQ(notices(fixture, 4), notices(fixture, 2)) << "TLS callback, thread start";
    EXPECT_EQ(notices(fixture, 5), notices(fixture, 3)) << "TLS callback, thread end";

    fixture.unload();
    EXPECT_GT(::GetEnvironmentVariableW(L"QEN_FIXTURE_DETACHED", nullptr, 0), 0u) << "no detach";
}

TEST(MemoryLibrary, FixtureThrowsAndCatchesInsideFollowsItsForwarderAndKeepsItsOwnData)
{
    const MemoryFile first = memoryFile(fixtureBytes());
    const MemoryFile second = memoryFile(fixtureBytes());
    Library a, b;
    std::string text;
    ASSERT_FALSE(a.load(first, "a.dll", text)) << text;
    ASSERT_FALSE(b.load(second, "b.dll", text)) << text;
    for (int depth : {0, 1, 5})
        EXPECT_EQ(entry<int (*)(int)>(a, "fixtureThrowAndCatch")(depth), -depth);

    const auto processId = entry<DWORD(WINAPI*)()>(a, "fixtureProcessId");
    ASSERT_NE(processId, nullptr) << "the forwarder to kernel32.GetCurrentProcessId";
    EXPECT_EQ(processId(), ::GetCurrentProcessId());

    // Each copy counts in its own data: the relocated one's code points at its own.
    const auto callsA = entry<int (*)()>(a, "fixtureCalls");
    const auto callsB = entry<int (*)()>(b, "fixtureCalls");
    EXPECT_EQ(callsA(), 1);
    EXPECT_EQ(callsA(), 2);
    EXPECT_EQ(callsB(), 1);
}

TEST(MemoryLibrary, LibraryWhoseDllMainRefusesIsNotLoadedAndToldOfItsDetach)
{
    ::SetEnvironmentVariableW(L"QEN_FIXTURE_DETACHED", nullptr);
    ::SetEnvironmentVariableW(L"QEN_FIXTURE_REFUSE", L"1");
    const MemoryFile file = memoryFile(fixtureBytes());
    Library fixture;
    std::string text;
    const std::error_code error = fixture.load(file, "memory_library_fixture.dll", text);
    ::SetEnvironmentVariableW(L"QEN_FIXTURE_REFUSE", nullptr);
    EXPECT_EQ(error.value(), ERROR_DLL_INIT_FAILED);
    EXPECT_EQ(text, "memory_library_fixture.dll: DllMain của thư viện từ chối nạp");
    EXPECT_FALSE(fixture.isLoaded());
    EXPECT_GT(::GetEnvironmentVariableW(L"QEN_FIXTURE_DETACHED", nullptr, 0), 0u);
}

// The engine's image with one change.
std::string changed(std::function<void(std::string&)> change)
{
    std::string bytes = engineBytes();
    change(bytes);
    return bytes;
}

void replaceAll(std::string& bytes, const std::string& from, const std::string& to)
{
    ASSERT_EQ(from.size(), to.size());
    std::size_t count = 0;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1), ++count)
        bytes.replace(at, from.size(), to);
    ASSERT_GT(count, 0u) << from;
}

// The raw data of the section of that name.
std::size_t sectionData(const std::string& bytes, const char* name)
{
    IMAGE_FILE_HEADER file;
    std::memcpy(&file, bytes.data() + peHeader(bytes) + 4, sizeof file);
    const std::size_t table = peHeader(bytes) + 4 + sizeof file + file.SizeOfOptionalHeader;
    for (WORD i = 0; i < file.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER s;
        std::memcpy(&s, bytes.data() + table + i * sizeof s, sizeof s);
        if (std::strncmp(reinterpret_cast<const char*>(s.Name), name, IMAGE_SIZEOF_SHORT_NAME) == 0)
            return s.PointerToRawData;
    }
    throw std::runtime_error(std::string("no section ") + name);
}

// Where a data directory of the image says its table is.
void setDirectory(std::string& bytes, unsigned index, DWORD rva)
{
    const std::size_t at = peHeader(bytes) + 4 + sizeof(IMAGE_FILE_HEADER) + offsetof(IMAGE_OPTIONAL_HEADER, DataDirectory)
                           + index * sizeof(IMAGE_DATA_DIRECTORY);
    std::memcpy(&bytes[at], &rva, sizeof rva);
}

TEST(MemoryLibrary, ImagesItCannotLoadAreRefusedWithTheSystemsCodeAndWhy)
{
    const struct {
        const char* what;
        std::string bytes;
        DWORD code;
        const char* text;
    } cases[] = {
        {"text", std::string(4096, 'x'), ERROR_BAD_EXE_FORMAT, "không phải tệp chương trình Windows (thiếu chữ ký MZ)"},
        {"cut short", engineBytes().substr(0, 300), ERROR_BAD_EXE_FORMAT, "bị cắt"},
        {"cut in a section", engineBytes().substr(0, 0x2000), ERROR_BAD_EXE_FORMAT, "nằm ngoài tệp"},
        {"other machine", changed([](std::string& b) { b[peHeader(b) + 4] = '\x64'; b[peHeader(b) + 5] = '\xaa'; }),
         ERROR_BAD_EXE_FORMAT, "thư viện cho máy 0xaa64"}, // ARM64
        {"a program", changed([](std::string& b) { b[peHeader(b) + 4 + 19] = static_cast<char>(b[peHeader(b) + 4 + 19] & ~0x20); }),
         ERROR_BAD_EXE_FORMAT, "không phải thư viện DLL"},
        {"missing library", changed([](std::string& b) { replaceAll(b, "Normaliz.dll", "Nonexist.dll"); }),
         ERROR_MOD_NOT_FOUND, "không nạp được thư viện Nonexist.dll mà nó cần: "},
        {"missing entry",
         changed([](std::string& b) { replaceAll(b, "AddVectoredExceptionHandler", "AddVectoredExceptionHandlex"); }),
         ERROR_PROC_NOT_FOUND, "thư viện KERNEL32.dll không có lối vào AddVectoredExceptionHandlex mà nó cần"},
        {"static thread data", changed([](std::string& b) { b[sectionData(b, ".tls")] = '\x01'; }),
         ERROR_NOT_SUPPORTED, "dữ liệu riêng từng luồng tĩnh"},
        {"import table outside the image",
         changed([](std::string& b) { setDirectory(b, IMAGE_DIRECTORY_ENTRY_IMPORT, 0x7ffffff0); }),
         ERROR_BAD_EXE_FORMAT, "vượt ra ngoài ảnh"},
        {"relocation block of no size",
         changed([](std::string& b) { std::memset(&b[sectionData(b, ".reloc") + 4], 0, 4); }), ERROR_BAD_EXE_FORMAT,
         "bảng dời địa chỉ hỏng"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MemoryFile file = memoryFile(c.bytes);
        Library library;
        std::string text;
        const std::error_code error = library.load(file, "C:\\IBEScript.dll", text);
        EXPECT_EQ(error.value(), static_cast<int>(c.code));
        EXPECT_EQ(error.category(), std::system_category());
        EXPECT_EQ(text.rfind("C:\\IBEScript.dll: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_FALSE(library.isLoaded());
        EXPECT_EQ(library.symbol("Connect"), nullptr);
    }
}

TEST(MemoryLibrary, SystemLoaderLoadsByNameAndSaysWhyNot)
{
    Library kernel;
    std::string text;
    ASSERT_FALSE(kernel.load("kernel32.dll", text)) << text;
    EXPECT_EQ(kernel.symbol("GetCurrentProcessId"), reinterpret_cast<void*>(&::GetCurrentProcessId));
    Library missing;
    EXPECT_EQ(missing.load("khong-co-thu-vien.dll", text).value(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(text.empty());
}

// --- Nothing on disk: C:\, the program's folder and the temporary folder are
// watched from the first test to the last; a file named IBEScript.dll made in
// any of them at any moment is seen.

std::wstring folderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring programFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return folderOf(path);
}

std::wstring tempFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetTempPathW(MAX_PATH, path);
    std::wstring folder(path, n);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

qen::test::DiskWatch* watch = nullptr;

class NothingOnDisk : public ::testing::Environment {
public:
    void SetUp() override
    {
        watch = new qen::test::DiskWatch({{L"C:\\", false}, {programFolder(), true}, {tempFolder(), true}});
    }
    void TearDown() override
    {
        watch->catchUp();
        EXPECT_FALSE(watch->overflowed());
        for (const std::wstring& path : watch->seen(L"IBEScript.dll"))
            ADD_FAILURE() << "made on disk during the run: " << qen::test::utf8Path(path);
        for (const std::wstring& path : {std::wstring(L"C:\\IBEScript.dll"), programFolder() + L"\\IBEScript.dll",
                                         tempFolder() + L"\\IBEScript.dll"})
            EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << qen::test::utf8Path(path);
        delete watch;
    }
};

const auto* const nothingOnDisk = ::testing::AddGlobalTestEnvironment(new NothingOnDisk);

TEST(MemoryLibrary, TheWatchSeesAFileOfThatNameThatLivesForAMoment)
{
    const qen::test::ScratchFolder folder;
    const std::wstring path = qen::test::fsPath(folder.file("IBEScript.dll")).wstring();
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    watch->catchUp();
    const std::vector<std::wstring> seen = watch->seen(L"IBEScript.dll");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(::_wcsicmp(seen[0].c_str() + seen[0].size() - 14, L"\\IBEScript.dll"), 0);
    watch->forget(seen[0]);
}

} // namespace
