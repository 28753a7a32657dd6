#include "scripts/script_text.h"

#include <gtest/gtest.h>

namespace {

// Written out by hand, character for character, so a change in spacing or
// separators anywhere in the builder shows up here.
const char* const kBackupExpected =
    "execute ibeblock\r"
    "   as\r"
    "   begin\r"
    "       cbb = 'execute ibeblock (LogMessage variant)\r"
    "         as\r"
    "         begin\r"
    "           ibec_progress(LogMessage);\r"
    "         end';\r"
    "      ibec_BackupDatabase('/data/kq/ZAVEZO10.E','/data/kq/ZAVEZO.BK', "
    "'clientlib=libfbclient.so.2;Password=pw; User=SYSDBA; G; L; IG;',cbb);\r"
    "    end";

// Differs from the backup script in the call's name, in the options after the user and in the
// paths: the backup file is now the source and comes first.
const char* const kRestoreExpected =
    "execute ibeblock\r"
    "   as\r"
    "   begin\r"
    "       cbb = 'execute ibeblock (LogMessage variant)\r"
    "         as\r"
    "         begin\r"
    "           ibec_progress(LogMessage);\r"
    "         end';\r"
    "      ibec_RestoreDatabase('/data/kq/ZAVEZO.BK','/data/kq/ZAVEZO10.E', "
    "'clientlib=libfbclient.so.2;Password=pw; User=SYSDBA; C; REP; O;',cbb);\r"
    "    end";

TEST(ScriptText, BackupScriptIsExact)
{
    EXPECT_EQ(qen::backupScript("/data/kq/ZAVEZO10.E", "/data/kq/ZAVEZO.BK", "pw").toStdString(),
              kBackupExpected);
}

TEST(ScriptText, RestoreScriptIsExact)
{
    EXPECT_EQ(qen::restoreScript("/data/kq/ZAVEZO.BK", "/data/kq/ZAVEZO10.E", "pw").toStdString(),
              kRestoreExpected);
}

TEST(ScriptText, QuotesAreDoubledInsideQuotes)
{
    // Each quote inside becomes two and one is added at either end, so a text of two quotes gives
    // 2 * 2 + 2 = 6.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "''"},
        {"/a/b", "'/a/b'"},
        {"/tmp/O'Brien/x", "'/tmp/O''Brien/x'"},
        {"''", "''''''"},
        {"/tmp/Thư mục 'kết quả'", "'/tmp/Thư mục ''kết quả'''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qen::quoteScriptText(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(ScriptText, PasswordWithQuoteCannotEndTheParameterText)
{
    // The password sits inside the quoted parameter string, so p'w has to come out as p''w; a
    // single quote would close the string there.
    const QString s = qen::backupScript("/a", "/b", "p'w");
    EXPECT_TRUE(s.contains("Password=p''w;")) << s.toStdString();
}

} // namespace
