// IBEScript.dll as a Windows program meets it: loaded by name from the
// program's folder, both entry points found by their plain names and called
// with texts in the ANSI code page (the Vietnamese one, 1258; under Wine
// LC_ALL=vi_VN.UTF-8). Needs no Firebird: every run here fails before one.

#include "callback_recorder.h"
#include "ibescript.h"
#include "scratch_folder.h"
#include "script_texts.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qen::test::CallbackRecorder;
using qen::test::Event;

using ExecProc = void(IBES_CALL*)(const char*, IBESScriptErrorCallback, IBESBeforeStatementCallback,
                                  IBESAfterStatementCallback, IBESProgressCallback);
using ConnectProc = int32_t(IBES_CALL*)(const char*, IBESConnectErrorCallback);

const std::string kPassword = "B\xED-m\xE2\xF2t"; // "Bí-mật" in code page 1258

std::string inCodePage(const std::wstring& text)
{
    BOOL usedDefault = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr,
                                        &usedDefault);
    std::string out(static_cast<size_t>(n) - 1, '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, out.data(), n, nullptr, &usedDefault);
    if (usedDefault)
        throw std::runtime_error("the code page cannot hold the text");
    return out;
}

// A text the library handed over, read as the caller reads it, letters composed.
std::wstring readBack(const std::string& text)
{
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n) - 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    const int m = ::NormalizeString(NormalizationC, wide.c_str(), -1, nullptr, 0);
    std::wstring composed(static_cast<size_t>(m), L'\0');
    const int k = ::NormalizeString(NormalizationC, wide.c_str(), -1, composed.data(), m);
    composed.resize(static_cast<size_t>(k > 0 ? k - 1 : 0));
    return composed;
}

std::string kinds(const CallbackRecorder& r)
{
    std::string s;
    for (const Event& e : r.events)
        s += (s.empty() ? "" : " ") + e.kind;
    return s;
}

std::string params(const std::string& clientLib)
{
    return "clientlib=" + clientLib + ";Password=" + kPassword + "; User=SYSDBA; G; L; IG;";
}

struct ConnectRecorder {
    static inline std::vector<std::string> errors;
    static int32_t IBES_CALL onError(const char* message)
    {
        errors.push_back(message ? message : "<null>");
        return 0;
    }
};

class LoadedLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module_ = ::LoadLibraryW(L"IBEScript.dll");
        ASSERT_NE(module_, nullptr) << "LoadLibraryW: error " << ::GetLastError();
        exec_ = reinterpret_cast<ExecProc>(reinterpret_cast<void*>(::GetProcAddress(module_, "ExecScriptText2")));
        connect_ = reinterpret_cast<ConnectProc>(reinterpret_cast<void*>(::GetProcAddress(module_, "Connect")));
    }
    static void TearDownTestSuite() { ::FreeLibrary(module_); }

    void SetUp() override
    {
        ASSERT_EQ(::GetACP(), 1258u) << "needs the Vietnamese ANSI code page; under Wine set LC_ALL=vi_VN.UTF-8";
        ASSERT_NE(exec_, nullptr);
        ASSERT_NE(connect_, nullptr);
        ConnectRecorder::errors.clear();
    }

    static void run(const std::string& script)
    {
        exec_(script.c_str(), CallbackRecorder::onError, CallbackRecorder::onBefore, CallbackRecorder::onAfter,
              CallbackRecorder::onProgress);
    }

    // A real library that is no Firebird client: this library itself, copied.
    static std::wstring copyOfLibraryInto(const qen::test::ScratchFolder& folder)
    {
        EXPECT_FALSE(folder.path().empty());
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(module_, self, MAX_PATH);
        const std::wstring target = folder.path() + L"\\fbembed.dll";
        EXPECT_TRUE(::CopyFileW(self, target.c_str(), FALSE)) << "error " << ::GetLastError();
        return target;
    }

    static inline HMODULE module_ = nullptr;
    static inline ExecProc exec_ = nullptr;
    static inline ConnectProc connect_ = nullptr;
};

TEST_F(LoadedLibrary, ExportsOnlyThePlainNames)
{
    for (const char* decorated : {"_ExecScriptText2@20", "ExecScriptText2@20", "_Connect@8", "Connect@8"})
        EXPECT_EQ(::GetProcAddress(module_, decorated), nullptr) << decorated;
}

TEST_F(LoadedLibrary, ScriptOutsideTheLanguageGetsOneErrorWithLineAndColumn)
{
    // The fault stands after a text with Vietnamese letters: columns count characters.
    const std::string script = "execute ibeblock\r\nas\r\nbegin\r\n    ibec_progress(" +
                               inCodePage(L"'D\u01b0\u0303 li\u00ea\u0323u'") + "));\r\nend\r\n";
    CallbackRecorder rec;
    run(script);
    ASSERT_EQ(kinds(rec), "error");
    EXPECT_EQ(rec.events[0].first, script); // the caller's own bytes
    EXPECT_EQ(readBack(rec.events[0].second), L"Dòng 4, cột 31: cần \";\" cuối câu lệnh, gặp \")\"");
}

TEST_F(LoadedLibrary, MissingClientLibraryIsAnErrorWithThePasswordHidden)
{
    const std::string db = inCodePage(L"C:\\D\u01b0\u0303 li\u00ea\u0323u\\ZAVEZO10.E");
    const std::string bk = inCodePage(L"C:\\D\u01b0\u0303 li\u00ea\u0323u\\ZAVEZO.BK");
    const std::string script = qen::test::backupScript(db, bk, params("khong-co-thu-vien.dll"));
    CallbackRecorder rec;
    rec.errorAnswer = 1;
    run(script);

    ASSERT_EQ(kinds(rec), "before error after");
    const std::vector<Event> errors = rec.of("error");
    const std::wstring error = readBack(errors[0].second);
    EXPECT_EQ(error.rfind(L"không nạp được thư viện máy khách \"khong-co-thu-vien.dll\": ", 0), 0u) << error;
    EXPECT_NE(error.find(L"126"), std::wstring::npos) << error; // the system's "module not found"
    const std::string& statement = errors[0].first;
    EXPECT_NE(statement.find("ibec_BackupDatabase('" + db + "','" + bk + "', "), std::string::npos) << statement;
    EXPECT_NE(statement.find("Password=*****;"), std::string::npos) << statement;
    EXPECT_EQ(rec.of("after")[0].second, "0");
    for (const std::string& t : rec.allTexts())
        EXPECT_EQ(t.find(kPassword), std::string::npos) << t;
}

TEST_F(LoadedLibrary, ClientLibraryIsLoadedByItsVietnamesePath)
{
    // It loads, so the path reached the loader intact; it is no Firebird client, which is the error.
    const qen::test::ScratchFolder folder(L"Th\u01b0 vi\u00ea\u0323n");
    const std::string lib = inCodePage(copyOfLibraryInto(folder));
    CallbackRecorder rec;
    run(qen::test::backupScript("C:\\x\\ZAVEZO10.E", "C:\\x\\ZAVEZO.BK", params(lib)));
    const std::vector<Event> errors = rec.of("error");
    ASSERT_EQ(errors.size(), 1u) << kinds(rec);
    EXPECT_EQ(readBack(errors[0].second),
              readBack("\"" + lib + "\" ") + L"không phải thư viện máy khách Firebird");
}

TEST_F(LoadedLibrary, ConnectReportsEachFailureOnceAndReturnsZero)
{
    const qen::test::ScratchFolder folder(L"Th\u01b0 vi\u00ea\u0323n");
    const std::string lib = inCodePage(copyOfLibraryInto(folder));
    const struct {
        std::string params;
        std::wstring error;
    } cases[] = {
        {"Database=C:\\x\\ZAVEZO10.E;clientlib=khong-co.dll;User=SYSDBA;Password=" + kPassword,
         L"không nạp được thư viện máy khách \"khong-co.dll\": "},
        {"Database=C:\\x\\ZAVEZO10.E;clientlib=" + lib + ";User=SYSDBA;Password=" + kPassword,
         readBack("\"" + lib + "\" ") + L"không phải thư viện máy khách Firebird"},
        {"clientlib=fbembed.dll;Password=" + kPassword, L"thiếu tham số \"Database=\" (tệp cơ sở dữ liệu)"},
    };
    for (const auto& c : cases) {
        ConnectRecorder::errors.clear();
        EXPECT_EQ(connect_(c.params.c_str(), ConnectRecorder::onError), 0);
        ASSERT_EQ(ConnectRecorder::errors.size(), 1u) << c.params;
        EXPECT_EQ(readBack(ConnectRecorder::errors[0]).rfind(c.error, 0), 0u) << ConnectRecorder::errors[0];
        EXPECT_EQ(ConnectRecorder::errors[0].find(kPassword), std::string::npos);
    }
}

// A run started from inside the error callback of another.
struct InnerRun {
    static inline std::vector<std::string> errors;
    static int32_t IBES_CALL onError(const char*, const char* error)
    {
        errors.push_back(error);
        return 1;
    }
};
struct OuterRun {
    static inline ExecProc exec = nullptr;
    static int32_t IBES_CALL onError(const char* statement, const char* error)
    {
        exec("execute ibeblock as begin x; end", InnerRun::onError, nullptr, nullptr, nullptr);
        return CallbackRecorder::onError(statement, error);
    }
};

TEST_F(LoadedLibrary, RunStartedFromACallbackLeavesTheOuterCallbacksInPlace)
{
    OuterRun::exec = exec_;
    InnerRun::errors.clear();
    CallbackRecorder rec;
    exec_(qen::test::backupScript("C:\\x\\ZAVEZO10.E", "C:\\x\\ZAVEZO.BK", params("khong-co.dll")).c_str(),
          OuterRun::onError, CallbackRecorder::onBefore, CallbackRecorder::onAfter, CallbackRecorder::onProgress);
    EXPECT_EQ(kinds(rec), "before error after");
    ASSERT_EQ(InnerRun::errors.size(), 1u);
    EXPECT_EQ(readBack(InnerRun::errors[0]).rfind(L"Dòng 1, cột 28: ", 0), 0u) << InnerRun::errors[0];
}

#if defined(_WIN64)
// A callback must not throw (ibescript.h). One that does anyway is taken for the
// answer 1 where the exception reaches the engine at all: on 64-bit Windows,
// whose unwinding is the system's own. On 32-bit Windows it cannot: each module
// carries its own DWARF unwinder, which knows none of the other's frames, so
// the process ends there, whatever the engine does; no test for that.
struct Thrower {
    static inline int calls = 0;
    static int32_t IBES_CALL onError(const char*, const char*)
    {
        ++calls;
        throw std::invalid_argument("từ callback");
    }
    static int32_t IBES_CALL onConnectError(const char*) { throw std::invalid_argument("từ callback"); }
};

TEST_F(LoadedLibrary, CallbackThatThrowsAnywayCountsAsStop)
{
    CallbackRecorder rec;
    // Two failing statements: the first error callback throws, so the second is not reached.
    const std::string script =
        qen::test::backupScript("C:\\x\\ZAVEZO10.E", "C:\\x\\ZAVEZO.BK", params("khong-co.dll"));
    const std::string twice = script + script;
    EXPECT_NO_THROW(exec_(twice.c_str(), Thrower::onError, CallbackRecorder::onBefore, CallbackRecorder::onAfter,
                          CallbackRecorder::onProgress));
    EXPECT_EQ(Thrower::calls, 1);
    EXPECT_EQ(kinds(rec), "before after");
    EXPECT_EQ(rec.of("after")[0].second, "0");
    int32_t connected = 1;
    EXPECT_NO_THROW(connected = connect_("clientlib=khong-co.dll", Thrower::onConnectError));
    EXPECT_EQ(connected, 0);
}
#endif

} // namespace
