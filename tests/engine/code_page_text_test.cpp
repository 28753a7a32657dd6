// The Windows build's texts in the ANSI code page: what the engine makes of
// the caller's bytes, what it hands back and what Firebird gets as a file name.
// Runs with the Vietnamese code page 1258 (under Wine: LC_ALL=vi_VN.UTF-8).

#include "code_page_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using qen::script::forFirebird;
using qen::script::fromSystemText;
using qen::script::toSystemText;

class SystemText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::GetACP(), 1258u) << "needs the Vietnamese ANSI code page; under Wine set LC_ALL=vi_VN.UTF-8";
    }
};

// "C:\Dữ liệu\Đơn vị\ZAVEZO10.E" as code page 1258 writes it: the letters it has, tones as combining marks.
const std::string kPath1258 = "C:\\D\xFD\xDE li\xEA\xF2u\\\xD0\xF5n vi\xF2\\ZAVEZO10.E";
const std::string kPathUtf8 = "C:\\D\u01b0\u0303 li\u00ea\u0323u\\\u0110\u01a1n vi\u0323\\ZAVEZO10.E";

TEST_F(SystemText, CallersBytesComeBackUnchanged)
{
    EXPECT_EQ(fromSystemText(kPath1258), kPathUtf8);
    EXPECT_EQ(toSystemText(fromSystemText(kPath1258)), kPath1258);
    // Every byte that has a character in the code page, in one text.
    std::string all;
    for (int c = 1; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        wchar_t w = 0;
        if (::MultiByteToWideChar(1258, MB_ERR_INVALID_CHARS, &byte, 1, &w, 1) == 1)
            all += byte;
    }
    EXPECT_GT(all.size(), 200u);
    EXPECT_EQ(toSystemText(fromSystemText(all)), all);
}

TEST_F(SystemText, EngineLettersTheCodePageLacksAreWrittenWithCombiningMarks)
{
    const struct {
        const char* utf8;
        std::string cp1258;
    } cases[] = {
        {"Dòng 4, cột 7", "Do\xCCng 4, c\xF4\xF2t 7"}, // ò: o + grave; ộ: ô + dot below
        {"Lỗi", "L\xF4\xDEi"},                          // ỗ: ô + tilde
        {"ữ", "\xFD\xDE"},                              // ư + tilde
        {"ả", "a\xD2"},                                 // a + hook above
        {"Đơn", "\xD0\xF5n"},                           // the code page has these
        {"\u2603", "?"},                                // nothing like it: the standard conversion
    };
    for (const auto& c : cases)
        EXPECT_EQ(toSystemText(c.utf8), c.cp1258) << c.utf8;
}

TEST_F(SystemText, FileNameForFirebirdOpensTheFile)
{
    // Firebird opens files by their name in the code page; the folder is made by its Unicode name.
    const qen::test::ScratchFolder folder(L"D\u01b0\u0303 li\u00ea\u0323u");
    ASSERT_FALSE(folder.path().empty());
    const std::wstring file = folder.path() + L"\\\u0110\u01a1n vi\u0323.E";
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);

    // The name as the caller's script holds it, in the code page, then inside the engine.
    std::string inScript(static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, file.c_str(), -1, nullptr, 0,
                                                                   nullptr, nullptr)) - 1,
                         '\0');
    ::WideCharToMultiByte(CP_ACP, 0, file.c_str(), -1, inScript.data(), static_cast<int>(inScript.size()) + 1,
                          nullptr, nullptr);
    const std::string inEngine = fromSystemText(inScript);
    EXPECT_NE(inEngine.find("\u0110\u01a1n vi\u0323.E"), std::string::npos);

    const std::string forEngine = forFirebird(inEngine);
    EXPECT_EQ(forEngine, inScript);
    h = ::CreateFileA(forEngine.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    // The UTF-8 form names no file: Firebird must not get it.
    h = ::CreateFileA(inEngine.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
}

} // namespace
