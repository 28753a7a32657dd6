// The real libIBEScript.so against real database files: the program's backup
// and restore scripts, failures reported through the error callback, Connect,
// and isql-fb and gbak as peers.

#include "callback_recorder.h"
#include "ibescript.h"
#include "script_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using qen::test::CallbackRecorder;
using qen::test::Event;

const std::string kPassword = "Kh0ng-Phai-Mat-Khau";

// A variable that is set but empty counts as unset, so ISQL="" still gives "isql-fb". A plain
// fallback name is then looked up through the shell's PATH.
std::string tool(const char* env, const char* fallback)
{
    const char* v = std::getenv(env);
    return v && *v ? v : fallback;
}

// Inside single quotes the shell takes everything literally except the quote itself. Each one
// therefore closes the text, adds an escaped quote and opens it again: O'Brien becomes
// 'O'\''Brien'. The test folders have such a quote in their names.
std::string shellQuoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command line, returns its exit code and puts stdout and stderr into `output`.
int run(const std::vector<std::string>& args, std::string* output = nullptr)
{
    std::string cmd;
    for (const std::string& a : args)
        cmd += shellQuoted(a) + " ";
    // Error output joins normal output, so a failing tool's message ends up in `output`. The empty
    // standard input gives a tool that asks a question end of file instead of leaving the test
    // waiting.
    cmd += "2>&1 </dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    // Reads until the pipe is empty before closing it, so the tool can write all its output and
    // finish normally.
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        text.append(buf, n);
    const int status = ::pclose(p);
    if (output)
        *output = text;
    // A tool ended by a signal has no exit code and gives -1, the same as a pipe that could not be
    // opened. No real exit code is negative, so callers can simply test for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every row of both tables, blobs by length and hash, as isql-fb prints them.
std::string dump(const fs::path& db)
{
    // The query file goes beside the database, so that folder must be writable.
    const fs::path sql = db.parent_path() / "dump.sql";
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before isql-fb reads it. The ORDER BY clauses matter: dumps are compared as plain text,
    // and a restored database may store its rows in another order.
    std::ofstream(sql) << "SELECT TT, TEN_CQ1, TEN_CQ2, MA_DVSDNS, CHAR_LENGTH(DULIEU), HASH(DULIEU) FROM DMDV ORDER BY TT;\n"
                          "SELECT MA, GIATRI FROM THAMSO ORDER BY MA;\n";
    std::string out;
    const int rc = run({tool("ISQL", "isql-fb"), "-u", "SYSDBA", "-ch", "UTF8", "-q", "-i", sql.string(), db.string()}, &out);
    // Removed before the result is checked, so a failed dump leaves no query file behind.
    fs::remove(sql);
    // Throwing fails the test at once; returning the error text would let it be compared as if it
    // were data.
    if (rc != 0)
        throw std::runtime_error("isql-fb failed on " + db.string() + ": " + out);
    return out;
}

// Progress events are left out because their number depends on the engine's output. Positions in
// this string therefore do not match positions in `events`, which is why the tests pick events
// with of().
std::string kinds(const CallbackRecorder& r)
{
    std::string s;
    for (const Event& e : r.events)
        if (e.kind != "progress")
            s += (s.empty() ? "" : " ") + e.kind;
    return s;
}

// No result is looked at here: all a test learns about the run comes through the callbacks into
// its recorder.
void exec(const std::string& script)
{
    ExecScriptText2(script.c_str(), CallbackRecorder::onError, CallbackRecorder::onBefore, CallbackRecorder::onAfter,
                    CallbackRecorder::onProgress);
}

// The sample database is built and dumped once for the suite, and tests that need a database to
// change or read take a copy. GoogleTest makes a new fixture object per test, so dir_ and
// recorder_ start fresh while the static members are shared.
class EngineLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/ibescript-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        master_ = root_ / "master.fdb";
        std::string out;
        ASSERT_EQ(run({MAKE_SAMPLE_DB, "--out", master_.string(), "--units", "300", "--blob-bytes", "3000"}, &out), 0)
            << out;
        masterDump_ = dump(master_);
        // Looks for one known code, so that an empty dump cannot become the reference for all
        // later comparisons.
        ASSERT_NE(masterDump_.find("DV100300"), std::string::npos);
    }

    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override
    {
        // The test's name goes into the folder name, which keeps tests from meeting each other's
        // files under the shared root.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder with a quote and Vietnamese letters, as the operator may choose.
        dir_ = root_ / (std::string(info->name()) + " Kết quả O'Brien");
        fs::create_directories(dir_);
    }

    // Applies the password check to every test of the fixture without a line in the test itself.
    // It sees only what was recorded since the last events.clear(), so events cleared within a
    // test are not covered.
    void TearDown() override
    {
        for (const std::string& text : recorder_.allTexts())
            EXPECT_EQ(text.find(kPassword), std::string::npos) << "password handed out in: " << text;
    }

    // copy_file throws when the target exists, so a test can call this only once.
    fs::path workingCopy()
    {
        const fs::path db = dir_ / "ZAVEZO10.E";
        fs::copy_file(master_, db);
        return db;
    }

    // One error and a failed statement, nothing else but progress.
    void expectOneFailure(const char* fragment)
    {
        // Guards the [0] accesses below. A fatal failure leaves only this helper, not the calling
        // test, whose remaining lines still run.
        ASSERT_EQ(kinds(recorder_), "before error after");
        EXPECT_NE(recorder_.of("error")[0].second.find(fragment), std::string::npos)
            << recorder_.of("error")[0].second;
        EXPECT_EQ(recorder_.of("after")[0].second, "0");
    }

    // Set by SetUpTestSuite and only read afterwards; a test that changed the master file would
    // spoil the dump comparison of the others.
    static inline fs::path root_;
    static inline fs::path master_;
    static inline std::string masterDump_;
    fs::path dir_;
    CallbackRecorder recorder_;
};

// A full round trip: the copy is backed up, then the backup is restored over that same file, and
// the rows must come out equal to the master's.
TEST_F(EngineLibrary, ProgramScriptsBackUpAndRestoreEveryRow)
{
    const fs::path db = workingCopy();
    const fs::path bk = dir_ / "ZAVEZO.BK";

    exec(qen::test::backupScript(db.string(), bk.string(), qen::test::backupParams(kPassword)));
    ASSERT_EQ(kinds(recorder_), "before after") << recorder_.events.front().second;
    EXPECT_EQ(recorder_.of("after")[0].second, "1");
    EXPECT_EQ(recorder_.of("before")[0].second, "IBEBLOCK");
    const auto backupLines = recorder_.of("progress");
    ASSERT_GT(backupLines.size(), 10u);
    EXPECT_EQ(backupLines.front().first.rfind("gbak:", 0), 0u) << backupLines.front().first;
    EXPECT_NE(backupLines.back().first.find("committing, and finishing"), std::string::npos);
    // 300 units with 3000 blob bytes each make 900000 bytes, so a smaller file could not hold the
    // blobs.
    ASSERT_GT(fs::file_size(bk), 300u * 3000u);

    // Without this the restore's events would follow the backup's, and the check for "before
    // after" would fail.
    recorder_.events.clear();
    // The target still exists at this point, so this also relies on the default restore options to
    // replace it.
    exec(qen::test::restoreScript(bk.string(), db.string(), qen::test::restoreParams(kPassword)));
    ASSERT_EQ(kinds(recorder_), "before after") << recorder_.events.front().second;
    EXPECT_EQ(recorder_.of("after")[0].second, "1");
    const auto restoreLines = recorder_.of("progress");
    ASSERT_GT(restoreLines.size(), 10u);
    // Either message will do as a sign that rows were restored, so the test does not hang on one
    // exact wording.
    bool sawRecords = false;
    for (const Event& e : restoreLines)
        sawRecords = sawRecords || e.first.find("records restored") != std::string::npos ||
                     e.first.find("restoring data for table DMDV") != std::string::npos;
    EXPECT_TRUE(sawRecords);

    // isql-fb, another process, can open it: the engine let go of both files.
    EXPECT_EQ(dump(db), masterDump_);
}

// A round trip through the engine alone would miss a fault that its backup and restore share. Here
// gbak, a separate tool, has to read the file.
TEST_F(EngineLibrary, OurBackupRestoresWithGbak)
{
    const fs::path db = workingCopy();
    const fs::path bk = dir_ / "ZAVEZO.BK";
    exec(qen::test::backupScript(db.string(), bk.string(), qen::test::backupParams(kPassword)));
    ASSERT_EQ(kinds(recorder_), "before after");

    const fs::path peer = dir_ / "gbak-restored.fdb";
    std::string out;
    ASSERT_EQ(run({tool("GBAK", "gbak"), "-c", bk.string(), peer.string(), "-user", "SYSDBA"}, &out), 0) << out;
    EXPECT_EQ(dump(peer), masterDump_);
}

// The error must name the failing call with its password masked, and no backup file may be left
// that could be taken for a good one.
TEST_F(EngineLibrary, BackupOfMissingDatabaseFails)
{
    const fs::path bk = dir_ / "ZAVEZO.BK";
    exec(qen::test::backupScript((dir_ / "nothing-here.E").string(), bk.string(), qen::test::backupParams(kPassword)));
    expectOneFailure("No such file or directory");
    const Event error = recorder_.of("error")[0];
    EXPECT_EQ(error.first.rfind("ibec_BackupDatabase(", 0), 0u) << error.first;
    EXPECT_NE(error.first.find("Password=*****;"), std::string::npos);
    EXPECT_FALSE(fs::exists(bk));
}

// A good backup of the master to break or reuse.
fs::path makeBackup(const fs::path& dir, const fs::path& master)
{
    // Made with gbak and not with the library, so the restore tests do not depend on the library's
    // own backup working.
    const fs::path bk = dir / "good.bk";
    std::string out;
    if (run({tool("GBAK", "gbak"), "-b", master.string(), bk.string(), "-user", "SYSDBA"}, &out) != 0)
        throw std::runtime_error(out);
    return bk;
}

// The file exists and can be read but is no backup at all, so the restore has to fail on its
// content.
TEST_F(EngineLibrary, RestoreOfGarbageFails)
{
    const fs::path bk = dir_ / "ZAVEZO.BK";
    std::ofstream(bk) << std::string(100000, 'x');
    const fs::path db = dir_ / "ZAVEZO10.E";
    exec(qen::test::restoreScript(bk.string(), db.string(), qen::test::restoreParams(kPassword)));
    expectOneFailure("expected backup description record");
}

TEST_F(EngineLibrary, RestoreOfTruncatedBackupFails)
{
    const fs::path good = makeBackup(dir_, master_);
    const fs::path bk = dir_ / "ZAVEZO.BK";
    fs::copy_file(good, bk);
    // Half of a good backup starts correctly and then breaks off, so the fault shows only once the
    // restore is under way, unlike with the garbage file.
    fs::resize_file(bk, fs::file_size(good) / 2);
    const fs::path db = dir_ / "ZAVEZO10.E";
    exec(qen::test::restoreScript(bk.string(), db.string(), qen::test::restoreParams(kPassword)));
    expectOneFailure("Phục hồi không hoàn tất");
}

TEST_F(EngineLibrary, RestoreIntoUnwritableFolderFails)
{
    const fs::path bk = makeBackup(dir_, master_);
    // A regular file where the folder should be: no user can create anything under it.
    const fs::path notAFolder = dir_ / "plain-file";
    std::ofstream(notAFolder) << "x";
    exec(qen::test::restoreScript(bk.string(), (notAFolder / "ZAVEZO10.E").string(),
                                  qen::test::restoreParams(kPassword)));
    expectOneFailure("failed to create database");
}

TEST_F(EngineLibrary, RestoreOverExistingDatabaseNeedsReplace)
{
    const fs::path bk = makeBackup(dir_, master_);
    const fs::path db = workingCopy();
    // The second argument stands in for the default options, and these do not ask for an existing
    // database to be replaced.
    exec(qen::test::restoreScript(bk.string(), db.string(), qen::test::restoreParams(kPassword, "C; O;")));
    expectOneFailure("already exists");
    EXPECT_EQ(dump(db), masterDump_); // left as it was
}

TEST_F(EngineLibrary, RestoreOfDatabaseWithoutTablesCountsAsFailed)
{
    // The backup tool is content; the engine is not, as a unit database always has its tables.
    const fs::path empty = dir_ / "empty.fdb";
    const fs::path sql = dir_ / "create.sql";
    // The path goes through quoted() because it is an SQL text here, and the quote in the folder
    // name would otherwise end it early.
    std::ofstream(sql) << "CREATE DATABASE " << qen::test::quoted(empty.string()) << ";\n";
    std::string out;
    // isql-fb gets no database argument, since the script itself creates the one it works on.
    ASSERT_EQ(run({tool("ISQL", "isql-fb"), "-u", "SYSDBA", "-q", "-i", sql.string()}, &out), 0) << out;
    const fs::path bk = makeBackup(dir_, empty);
    exec(qen::test::restoreScript(bk.string(), (dir_ / "ZAVEZO10.E").string(), qen::test::restoreParams(kPassword)));
    expectOneFailure("không có bảng dữ liệu nào");
}

// Builds one block with two backups, the first from a database that does not exist. That one
// writes to "first.bk" beside `bk`, so a file at `bk` can only come from the second.
std::string failThenBackup(const fs::path& missing, const fs::path& db, const fs::path& bk)
{
    const std::string params = qen::test::quoted(qen::test::backupParams(kPassword));
    return "execute ibeblock\r\nas\r\nbegin\r\n"
           "  cb = 'execute ibeblock (LogMessage variant) as begin ibec_progress(LogMessage); end';\r\n"
           "  ibec_BackupDatabase(" + qen::test::quoted(missing.string()) + ", " +
           qen::test::quoted((bk.parent_path() / "first.bk").string()) + ", " + params + ", cb);\r\n"
           "  ibec_BackupDatabase(" + qen::test::quoted(db.string()) + ", " + qen::test::quoted(bk.string()) + ", " +
           params + ", cb);\r\n"
           "end\r\n";
}

// Both answers give the same events and the same "0", since the block had a failure either way.
// Only the second backup's file tells them apart: it exists after answer 0 and not after answer 1.
TEST_F(EngineLibrary, ErrorAnswerDecidesWhetherTheBlockGoesOn)
{
    const fs::path db = workingCopy();
    for (const int32_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        recorder_.events.clear();
        recorder_.errorAnswer = answer;
        // A separate name per answer, so the file written in the first round cannot be mistaken
        // for a result of the second.
        const fs::path bk = dir_ / ("answer" + std::to_string(answer) + ".bk");
        exec(failThenBackup(dir_ / "missing.E", db, bk));
        EXPECT_EQ(kinds(recorder_), "before error after");
        EXPECT_EQ(recorder_.of("after")[0].second, "0");
        EXPECT_EQ(fs::exists(bk), answer == 0);
    }
}

// In the first two cases a complete, valid backup block stands ahead of the fault. The backup file
// must still be missing afterwards, because the whole script is checked before any of it runs.
TEST_F(EngineLibrary, RefusedScriptsRunNoBackup)
{
    const fs::path db = workingCopy();
    const fs::path bk = dir_ / "ZAVEZO.BK";
    const std::string good = qen::test::backupScript(db.string(), bk.string(), qen::test::backupParams(kPassword));
    struct Case {
        std::string script;
        const char* place;
    };
    const Case cases[] = {
        {good + "execute ibeblock as begin ibec_progress('no end); end\r\n", "Dòng 11, cột 41:"},
        {good + "execute ibeblock as begin ibec_Drop('x'); end\r\n", "Dòng 11, cột 27:"},
        {qen::test::backupScript(db.string(), bk.string(), qen::test::backupParams(kPassword, "G; L; IG; X;")),
         "Dòng 9, cột "},
    };
    for (const Case& c : cases) {
        recorder_.events.clear();
        exec(c.script);
        ASSERT_EQ(kinds(recorder_), "error");
        EXPECT_EQ(recorder_.events[0].second.rfind(c.place, 0), 0u) << recorder_.events[0].second;
        EXPECT_FALSE(fs::exists(bk));
    }
}

int32_t IBES_CALL throwingProgress(const char*)
{
    throw std::logic_error("stop from the caller");
}

int32_t IBES_CALL throwingConnectError(const char*)
{
    throw std::logic_error("stop from the caller");
}

TEST_F(EngineLibrary, CallbackThatThrowsAnywayStopsTheRunAndNothingStaysAttached)
{
    // A callback must not throw (ibescript.h); one that does is taken for the answer 1.
    const fs::path db = workingCopy();
    const fs::path bk = dir_ / "ZAVEZO.BK";
    const std::string script = qen::test::backupScript(db.string(), bk.string(), qen::test::backupParams(kPassword));
    // Called directly and not through exec(), which would install the recording progress callback.
    EXPECT_NO_THROW(ExecScriptText2(script.c_str(), CallbackRecorder::onError, CallbackRecorder::onBefore,
                                    CallbackRecorder::onAfter, throwingProgress));
    // The first line stopped the forwarding; the backup, the block's last statement, still ran to its end.
    EXPECT_EQ(kinds(recorder_), "before after");
    EXPECT_TRUE(recorder_.of("progress").empty());
    // The result is "1" although the run was stopped: the backup was the last statement, so
    // nothing in the block was skipped.
    EXPECT_EQ(recorder_.of("after")[0].second, "1");
    EXPECT_TRUE(fs::exists(bk));
    EXPECT_EQ(dump(db), masterDump_); // another process can open it

    // Also from the error callback of a failing Connect.
    const std::string params = "Database=" + (dir_ / "missing.E").string() +
                               ";clientlib=libfbclient.so.2;User=SYSDBA;Password=" + kPassword;
    // Starts at 1, so the 0 expected below can only be the value Connect returned.
    int32_t result = 1;
    EXPECT_NO_THROW(result = Connect(params.c_str(), throwingConnectError));
    EXPECT_EQ(result, 0);
}

// The callback receives nothing but the message, so its results go into these two variables. They
// outlive a call and must be reset before each Connect.
int32_t connectErrors = 0;
std::string connectMessage;

int32_t IBES_CALL onConnectError(const char* message)
{
    ++connectErrors;
    // Copies the text, so the test can read it after Connect has returned.
    connectMessage = message;
    return 0;
}

TEST_F(EngineLibrary, ConnectAttachesAndReportsFailures)
{
    const fs::path db = workingCopy();
    const std::string tail = ";clientlib=libfbclient.so.2;User=SYSDBA;Password=" + kPassword;
    struct Case {
        std::string params;
        int32_t result;
        const char* fragment;
    };
    // The third case swaps the client library by cutting `tail` at ";User", which drops its own
    // clientlib entry and keeps user and password. The last case has no Database key, and the
    // message must name it.
    const Case cases[] = {
        {"Database=" + db.string() + tail, 1, nullptr},
        {"Database=" + (dir_ / "missing.E").string() + tail, 0, "No such file or directory"},
        {"Database=" + db.string() + ";clientlib=libno-such-client.so" + tail.substr(tail.find(";User")), 0,
         "libno-such-client.so"},
        {"clientlib=libfbclient.so.2;Password=" + kPassword, 0, "Database="},
    };
    for (const Case& c : cases) {
        connectErrors = 0;
        connectMessage.clear();
        EXPECT_EQ(Connect(c.params.c_str(), onConnectError), c.result) << c.params;
        // Success reports nothing and a failure reports exactly once.
        EXPECT_EQ(connectErrors, c.result ? 0 : 1);
        if (c.fragment) {
            EXPECT_NE(connectMessage.find(c.fragment), std::string::npos) << connectMessage;
        }
        EXPECT_EQ(connectMessage.find(kPassword), std::string::npos) << connectMessage;
    }
    // Neither the parameters nor the callback may be required: with both null the call just
    // returns 0.
    EXPECT_EQ(Connect(nullptr, nullptr), 0);
    EXPECT_EQ(dump(db), masterDump_); // detached after checking
}

} // namespace
