/*
 * Loads the engine library's bytes into a memory file and checks, through the Recorded callbacks,
 * that a loaded engine reports a parse error.
 */
#include "engine_image.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qen::test {

const std::string& engineBytes()
{
    static const std::string bytes = readBytes(QEN_ENGINE_LIBRARY);
    return bytes;
}

platform::MemoryFile memoryFile(const std::string& bytes)
{
    platform::MemoryFile file;
    EXPECT_FALSE(file.create());
    // The last piece may be shorter: 100,000 bytes go as 65,536 and 34,464.
    for (std::size_t at = 0; at < bytes.size(); at += 64 * 1024)
        EXPECT_FALSE(file.write(bytes.data() + at, std::min<std::size_t>(64 * 1024, bytes.size() - at)));
    EXPECT_EQ(file.size(), bytes.size());
    return file;
}

void expectParseErrorReported(const platform::Library& engine)
{
    const auto exec = entry<ExecProc>(engine, "ExecScriptText2");
    ASSERT_NE(exec, nullptr);
    // Recorded is static, so reports from an earlier call would spoil the count below.
    Recorded::clear();
    const std::string script = "execute ibeblock as begin x; end";
    exec(script.c_str(), Recorded::onError, nullptr, nullptr, nullptr);
    ASSERT_EQ(Recorded::errors.size(), 1u);
    EXPECT_EQ(Recorded::statements[0], script);
    EXPECT_EQ(Recorded::errors[0].rfind("D", 0), 0u) << Recorded::errors[0]; // "Dòng 1, cột 28: ..."
    EXPECT_NE(Recorded::errors[0].find(" 1, c"), std::string::npos) << Recorded::errors[0];
    // Columns count from 1: x stands at 27 and the semicolon after it at 28.
    EXPECT_NE(Recorded::errors[0].find(" 28: "), std::string::npos) << Recorded::errors[0];
}


} // namespace qen::test
