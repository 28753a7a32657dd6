// The platform layer's library seam with the real script engine library:
// loaded from its bytes in a memory file, never from a file (on Linux through
// the memory file's descriptor, on Windows by our own loader).

#include "platform/library.h"
#include "platform/memory_file.h"

#include "engine_image.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

using qen::platform::Library;
using qen::platform::MemoryFile;
using qen::test::ConnectProc;
using qen::test::engineBytes;
using qen::test::entry;
using qen::test::ExecProc;
using qen::test::expectParseErrorReported;
using qen::test::memoryFile;
using qen::test::Recorded;

TEST(MemoryLibrary, EngineLoadedFromBytesRunsBothEntryPointsAndCatchesItsOwnExceptions)
{
    const MemoryFile file = memoryFile(engineBytes());
    Library engine;
    std::string text;
    ASSERT_FALSE(engine.load(file, "C:\\IBEScript.dll", text)) << text;
    ASSERT_TRUE(engine.isLoaded());
    expectParseErrorReported(engine);

    // Connect's options are parsed with exceptions too.
    const auto connect = entry<ConnectProc>(engine, "Connect");
    ASSERT_NE(connect, nullptr);
    Recorded::clear();
    EXPECT_EQ(connect("clientlib=fbembed.dll;Password=x", Recorded::onConnectError), 0);
    ASSERT_EQ(Recorded::errors.size(), 1u);
    EXPECT_NE(Recorded::errors[0].find("\"Database=\""), std::string::npos) << Recorded::errors[0];

    EXPECT_EQ(engine.symbol("NoSuchEntryPoint"), nullptr);
    EXPECT_EQ(engine.symbol("_ExecScriptText2@20"), nullptr);
#ifdef _WIN32
    EXPECT_EQ(::GetModuleHandleW(L"IBEScript.dll"), nullptr) << "the system's loader took part";
#endif
}

TEST(MemoryLibrary, OneFileLoadsOnceAndTwoFilesTwiceEachAtItsOwnAddress)
{
    const MemoryFile first = memoryFile(engineBytes());
    const MemoryFile second = memoryFile(engineBytes());
    Library a, b, c;
    std::string text;
    ASSERT_FALSE(a.load(first, "C:\\IBEScript.dll", text)) << text;
    ASSERT_FALSE(b.load(first, "C:\\IBEScript.dll", text)) << text;
    ASSERT_FALSE(c.load(second, "IBEScript.dll", text)) << text;
    EXPECT_EQ(a.symbol("Connect"), b.symbol("Connect")) << "one file, one library";
    EXPECT_NE(a.symbol("Connect"), c.symbol("Connect"));
#ifdef _WIN32
    // The engine may move (DYNAMIC_BASE), so neither sits where it was linked: both run relocated.
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS headers;
    std::memcpy(&dos, engineBytes().data(), sizeof dos);
    std::memcpy(&headers, engineBytes().data() + dos.e_lfanew, sizeof headers);
    const auto linked = static_cast<std::uintptr_t>(headers.OptionalHeader.ImageBase);
    for (const Library* l : {&a, &c}) {
        const auto code = reinterpret_cast<std::uintptr_t>(l->symbol("Connect"));
        EXPECT_FALSE(code >= linked && code < linked + headers.OptionalHeader.SizeOfImage);
    }
#endif
    a.unload();
    expectParseErrorReported(b); // still loaded: counted
    expectParseErrorReported(c);
}

TEST(MemoryLibrary, EngineRunsOnAThreadStartedAfterItWasLoaded)
{
    // As the program's worker thread calls it: the engine's thread_local data is made for that thread.
    const MemoryFile file = memoryFile(engineBytes());
    Library engine;
    std::string text;
    ASSERT_FALSE(engine.load(file, "IBEScript.dll", text)) << text;
    std::thread([&] { expectParseErrorReported(engine); }).join();
    expectParseErrorReported(engine);
}

TEST(MemoryLibrary, FileNeverMadeEmptyOrNoLibraryIsRefusedWithItsName)
{
#ifdef _WIN32
    const int noFile = ERROR_INVALID_HANDLE;
    const int noLibrary = ERROR_BAD_EXE_FORMAT;
#else
    const int noFile = EBADF;
    const int noLibrary = ENOEXEC;
#endif
    MemoryFile never;
    Library library;
    std::string text;
    EXPECT_EQ(library.load(never, "IBEScript.dll", text).value(), noFile);
    EXPECT_NE(never.write("MZ", 2).value(), 0);
    for (const std::string& bytes : {std::string(), std::string("this is text, not a library\n").append(4000, 'x')}) {
        const MemoryFile file = memoryFile(bytes);
        EXPECT_EQ(library.load(file, "C:\\IBEScript.dll", text).value(), noLibrary);
        EXPECT_EQ(text.rfind("C:\\IBEScript.dll: ", 0), 0u) << text; // the name asked for, not a descriptor's
        EXPECT_FALSE(library.isLoaded());
        EXPECT_EQ(library.symbol("Connect"), nullptr);
    }
}

} // namespace
