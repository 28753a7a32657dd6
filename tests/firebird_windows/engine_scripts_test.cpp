// The script engine library over the Windows Firebird kit, as the program
// drives it: IBEScript.dll loaded by its bare name, the backup script and then
// the restore script of "4. Tạo file" (clientlib=fbclient.dll, the kit's client
// found in the executable's folder), their progress lines counted.
//   engine_scripts_test DB BACKUP RESTORED
// Exit 0 when both scripts ran without an error callback and said how far they
// were; the caller compares RESTORED with DB.
#include "ibescript.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int errors = 0;
int progressLines = 0;

int32_t IBES_CALL onError(const char* statement, const char* error)
{
    ++errors;
    std::fprintf(stderr, "script error: %s (%s)\n", error ? error : "", statement ? statement : "");
    return 1;
}

int32_t IBES_CALL onBefore(const char*, const char*) { return 0; }

int32_t IBES_CALL onAfter(const char*, int32_t success) { return success == 1 ? 0 : 1; }

int32_t IBES_CALL onProgress(const char*)
{
    ++progressLines;
    return 0;
}

// The engine takes texts in the ANSI code page, UTF-8 under this program's manifest.
std::string ansi(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

std::string quoted(const std::string& value)
{
    std::string q = "'";
    for (char c : value)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// The scripts as the program writes them: a block forwarding each progress line.
std::string script(const std::string& call)
{
    return "execute ibeblock\r   as\r   begin\r"
           "       cbb = 'execute ibeblock (LogMessage variant)\r         as\r         begin\r"
           "           ibec_progress(LogMessage);\r         end';\r" +
           call + "\r    end";
}

// The embedded engine checks no password; this one stands for the setting.
const char* const kParameters = "clientlib=fbclient.dll;Password=Khong-Phai-Mat-Khau; User=SYSDBA; ";

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: engine_scripts_test DB BACKUP RESTORED\n");
        return 2;
    }
    HMODULE library = LoadLibraryW(L"IBEScript.dll");
    auto exec = library ? reinterpret_cast<decltype(&ExecScriptText2)>(
                              reinterpret_cast<void*>(GetProcAddress(library, "ExecScriptText2")))
                        : nullptr;
    if (!exec) {
        std::fprintf(stderr, "IBEScript.dll not loaded, error %lu\n", GetLastError());
        return 1;
    }
    const std::string db = ansi(argv[1]), backup = ansi(argv[2]), restored = ansi(argv[3]);
    const std::string scripts[] = {
        script("      ibec_BackupDatabase(" + quoted(db) + "," + quoted(backup) + ", " +
               quoted(std::string(kParameters) + "G; L; IG;") + ",cbb);"),
        script("      ibec_RestoreDatabase(" + quoted(backup) + "," + quoted(restored) + ", " +
               quoted(std::string(kParameters) + "C; REP; O;") + ",cbb);"),
    };
    for (const std::string& s : scripts) {
        const int before = progressLines;
        exec(s.c_str(), onError, onBefore, onAfter, onProgress);
        std::fprintf(stderr, "script: %d progress lines, %d errors\n", progressLines - before, errors);
        if (errors || progressLines == before)
            return 1;
    }
    return 0;
}
