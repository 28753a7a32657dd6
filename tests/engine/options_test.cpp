// Parameter strings and the password mask.

#include "secret_mask.h"
#include "service_options.h"

#include <gtest/gtest.h>

namespace {

using namespace qen::script;

TEST(ServiceOptions, BackupStringOfTheProgram)
{
    // A value runs to the next ';', so the blank inside "pw x" is kept, while the blank before
    // "User" belongs to no value and is dropped. G, L and IG are bare tokens without '=' that
    // switch on one flag each.
    const BackupOptions o = parseBackupOptions("clientlib=libfbclient.so.2;Password=pw x; User=SYSDBA; G; L; IG;");
    EXPECT_EQ(o.client.clientLib, "libfbclient.so.2");
    EXPECT_EQ(o.client.password, "pw x");
    EXPECT_EQ(o.client.user, "SYSDBA");
    EXPECT_TRUE(o.noGarbageCollect);
    EXPECT_TRUE(o.ignoreLimbo);
    EXPECT_TRUE(o.ignoreChecksums);
}

TEST(ServiceOptions, RestoreStringOfTheProgram)
{
    const RestoreOptions o = parseRestoreOptions("clientlib=libfbclient.so.2;Password=pw; User=SYSDBA; C; REP; O;");
    EXPECT_TRUE(o.create);
    EXPECT_TRUE(o.replace);
    EXPECT_TRUE(o.oneAtATime);
}

TEST(ServiceOptions, BlanksCaseAndEmptyTokensDoNotMatter)
{
    // Blanks round names and values are cut and names match in either case, but a value keeps its
    // own case, so "sysdba" stays small. The empty token between the two semicolons is skipped,
    // and the last token needs no ';' after it.
    const BackupOptions o = parseBackupOptions(" CLIENTLIB = /usr/lib/libfbclient.so.2 ;; user=sysdba ;ig");
    EXPECT_EQ(o.client.clientLib, "/usr/lib/libfbclient.so.2");
    EXPECT_EQ(o.client.user, "sysdba");
    // A missing password is no error here; the field just stays empty.
    EXPECT_TRUE(o.client.password.empty());
    EXPECT_FALSE(o.noGarbageCollect);
    EXPECT_FALSE(o.ignoreLimbo);
    EXPECT_TRUE(o.ignoreChecksums);

    // The library name alone makes a valid string, and a flag that is not written stays false.
    const RestoreOptions r = parseRestoreOptions("clientlib=x");
    EXPECT_FALSE(r.create || r.replace || r.oneAtATime);
}

TEST(ServiceOptions, ConnectStringNeedsTheDatabase)
{
    const ConnectOptions o = parseConnectOptions("Database=/kq/ZAVEZO10.E;clientlib=x;User=SYSDBA;Password=p");
    EXPECT_EQ(o.database, "/kq/ZAVEZO10.E");
    EXPECT_EQ(o.client.clientLib, "x");
    EXPECT_THROW(parseConnectOptions("clientlib=x;User=SYSDBA"), OptionError);
    // G is a backup flag, so a connect string refuses it even though its database is given.
    EXPECT_THROW(parseConnectOptions("Database=/a;clientlib=x;G"), OptionError);
}

TEST(ServiceOptions, RefusedStringsSayWhyAndNeverShowThePassword)
{
    // `restore` picks the parser, and `fragment` is a piece the error text must contain, so the
    // rest of the wording can change without breaking the test.
    struct Case {
        const char* text;
        bool restore;
        const char* fragment;
    };
    // G is good for a backup and refused for a restore; REP is the other way round. That keeps a
    // flag of the wrong operation from being silently ignored. In "=1" the name is empty, so the
    // message can quote nothing but "=".
    const Case cases[] = {
        {"clientlib=x;Password=SecretValue;Q", false, "\"Q\""},
        {"clientlib=x;Password=SecretValue;G", true, "\"G\""},
        {"clientlib=x;Password=SecretValue;REP", false, "\"REP\""},
        {"Password=SecretValue;User=SYSDBA", false, "clientlib="},
        {"clientlib=x;clientlib=y;Password=SecretValue", false, "hai lần"},
        {"clientlib=x;Password=SecretValue;Database=/a", false, "\"Database=\""},
        {"clientlib=x;Password=SecretValue;=1", true, "\"=\""},
    };
    for (const Case& c : cases) {
        try {
            if (c.restore)
                parseRestoreOptions(c.text);
            else
                parseBackupOptions(c.text);
            // This records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const OptionError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
            // The message may quote the offending name but not the whole parameter string, which
            // would bring the password along.
            EXPECT_EQ(what.find("SecretValue"), std::string::npos) << what;
        }
    }
}

TEST(SecretMask, HidesPasswordValues)
{
    // `source` is the text the mask learns passwords from, and `text` is what it then cleans. With
    // an empty source nothing has been learned, so only a value standing right after "Password="
    // can be hidden.
    struct Case {
        const char* source;
        const char* text;
        const char* expected;
    };
    // A hidden value ends at ';', at the closing quote or at the line break, and what follows is
    // left as it was. An empty value gets no stars. A password learned as o''neil is hidden in its
    // plain form o'neil too, since an error text may carry either.
    const Case cases[] = {
        {"", "clientlib=x;Password=abc; User=SYSDBA", "clientlib=x;Password=*****; User=SYSDBA"},
        {"", "'clientlib=x;PASSWORD = abc',cbb", "'clientlib=x;PASSWORD = *****',cbb"},
        {"", "Password=abc\r\nnext", "Password=*****\r\nnext"},
        {"", "Password=;", "Password=;"},
        // As written in a script, a quote in the password is doubled.
        {"x('clientlib=y;Password=o''neil; User=SYSDBA')", "x('clientlib=y;Password=o''neil; User=SYSDBA')",
         "x('clientlib=y;Password=*****; User=SYSDBA')"},
        {"x('clientlib=y;Password=o''neil; User=SYSDBA')", "failed for o'neil and o''neil", "failed for ***** and *****"},
        {"Password=tr0ub4dor;", "engine said tr0ub4dor", "engine said *****"},
        // Too short to hide everywhere, still hidden after "Password=".
        {"Password=ab;", "a tab; Password=ab", "a tab; Password=*****"},
        {"", "no secrets here", "no secrets here"},
    };
    // Each case builds its own mask, so a password learned in one case cannot hide text in the
    // next.
    for (const Case& c : cases)
        EXPECT_EQ(SecretMask(c.source).apply(c.text), c.expected) << c.source << " | " << c.text;
}

} // namespace
