// The interpreter against a recording backend: what runs, in which order,
// what each callback gets, and which scripts are refused before anything runs.

#include "callback_recorder.h"
#include "recording_backend.h"
#include "script_runner.h"
#include "script_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using qen::script::Callbacks;
using qen::script::RecordingBackend;
using qen::test::CallbackRecorder;
using qen::test::Event;

// The initializer is positional, so the order error, before, after, progress must match the
// members of Callbacks.
const Callbacks kRecorded{CallbackRecorder::onError, CallbackRecorder::onBefore, CallbackRecorder::onAfter,
                          CallbackRecorder::onProgress};

// Used only as a password, so finding it in a callback text means that the masking failed.
const std::string kPassword = "Khong-Phai-Mat-Khau";

// Joins the event kinds with single spaces, so one comparison checks both the number and the order
// of the callbacks. A block with one progress line gives "before progress after"; no events give
// an empty string.
std::string kinds(const CallbackRecorder& r)
{
    std::string s;
    for (const Event& e : r.events)
        s += (s.empty() ? "" : " ") + e.kind;
    return s;
}

TEST(ScriptLanguage, ProgramBackupScriptRunsWithItsProgressBlock)
{
    const std::string db = "/dữ liệu/O'Brien/ZAVEZO10.E";
    const std::string bk = "/dữ liệu/O'Brien/ZAVEZO.BK";
    const std::string script = qen::test::backupScript(db, bk, qen::test::backupParams(kPassword));
    CallbackRecorder rec;
    RecordingBackend backend;
    qen::script::runScript(script, kRecorded, backend);

    // A fatal check, because the lines below index calls[0]; the same holds for the other ASSERT
    // lines ahead of an index.
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].kind, "backup");
    EXPECT_EQ(backend.calls[0].from, db);
    EXPECT_EQ(backend.calls[0].to, bk);
    EXPECT_EQ(backend.calls[0].client.clientLib, "libfbclient.so.2");
    EXPECT_EQ(backend.calls[0].client.user, "SYSDBA");
    EXPECT_EQ(backend.calls[0].client.password, kPassword);

    // The three progress events are the backend's output lines, each passed through the script's
    // own progress block. None comes from the main block itself.
    EXPECT_EQ(kinds(rec), "before progress progress progress after");
    // The meaning of `second` depends on the kind: the statement type for "before", the success
    // flag "1" or "0" for "after", and the message for "error".
    EXPECT_EQ(rec.events[0].second, "IBEBLOCK");
    EXPECT_EQ(rec.events[1].first, "gbak:line one");
    EXPECT_EQ(rec.events[3].first, "gbak:line three");
    EXPECT_EQ(rec.events[4].second, "1");
    // The statement text is the whole block, from "execute" to its "end", password hidden.
    const std::string& statement = rec.events[0].first;
    EXPECT_EQ(statement.rfind("execute ibeblock\r\n", 0), 0u);
    // Seven characters are the four spaces of indentation plus "end", so the statement text stops
    // right at the block's last word.
    EXPECT_EQ(statement.substr(statement.size() - 7), "    end");
    // Only the value is replaced; the key and the closing semicolon stay, which shows that the
    // mask ends where the value ends.
    EXPECT_NE(statement.find("Password=*****;"), std::string::npos);
    EXPECT_EQ(rec.events[4].first, statement);
    for (const std::string& text : rec.allTexts())
        EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

// The order of the paths is the reverse of a backup: `from` is the backup file and `to` is the
// database.
TEST(ScriptLanguage, ProgramRestoreScriptRestoresFromBackupToDatabase)
{
    CallbackRecorder rec;
    RecordingBackend backend;
    qen::script::runScript(qen::test::restoreScript("/kq/ZAVEZO.BK", "/kq/ZAVEZO10.E",
                                                    qen::test::restoreParams(kPassword)),
                           kRecorded, backend);
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].kind, "restore");
    EXPECT_EQ(backend.calls[0].from, "/kq/ZAVEZO.BK");
    EXPECT_EQ(backend.calls[0].to, "/kq/ZAVEZO10.E");
    EXPECT_EQ(kinds(rec), "before progress progress progress after");
}

// Mixes the case of keywords, locals, functions and option keys, also inside the callback text.
// The first two blocks are parted by a semicolon and a lone carriage return, the last two by a
// space only.
TEST(ScriptLanguage, NamesIgnoreCaseAndBlocksMayBeSeparatedBySemicolons)
{
    const std::string script =
        "EXECUTE IBEBLOCK AS BEGIN\n"
        "  Msg = 'first';\n"
        "  IBEC_PROGRESS(msg);\n"
        "END;\r"
        "execute ibeblock (P Variant) as begin CB = 'Execute IbeBlock (Line VARIANT) As Begin IBEC_Progress(LINE); End';"
        " ibec_backupdatabase('/a', '/b', 'CLIENTLIB=x; user=SYSDBA; g; ig', cb); ibec_progress(p); end"
        " execute ibeblock as begin end";
    CallbackRecorder rec;
    RecordingBackend backend;
    qen::script::runScript(script, kRecorded, backend);
    // Block one gives events 0 to 2. Block two gives 3 to 8: before, three backend lines, the
    // progress call with the unset parameter, after. The empty third block still gives its before
    // and after, events 9 and 10.
    EXPECT_EQ(kinds(rec), "before progress after before progress progress progress progress after before after");
    EXPECT_EQ(rec.events[1].first, "first");
    EXPECT_EQ(rec.events[4].first, "gbak:line one");
    EXPECT_EQ(rec.events[7].first, ""); // a parameter nobody passed holds no value
    EXPECT_EQ(backend.calls.size(), 1u);
    EXPECT_TRUE(rec.of("error").empty());
}

// A block: a failing backup, a progress line, a good backup; then a second block.
const std::string kFailThenGo =
    "execute ibeblock as begin\r\n"
    "  cb = 'execute ibeblock (m variant) as begin ibec_progress(m); end';\r\n"
    "  ibec_BackupDatabase('/missing.fdb', '/x.bk', 'clientlib=libfbclient.so.2;Password=" + kPassword +
    "; User=SYSDBA', cb);\r\n"
    "  ibec_progress('after the failure');\r\n"
    "  ibec_BackupDatabase('/good.fdb', '/y.bk', 'clientlib=libfbclient.so.2; User=SYSDBA', cb);\r\n"
    "end\r\n"
    "execute ibeblock as begin ibec_progress('second block'); end\r\n";

// With answer 0 the failure costs only its own statement: the progress line and the second backup
// of the same block still run, and so does the second block.
TEST(ScriptLanguage, ErrorAnswerZeroGoesOnWithTheNextStatement)
{
    CallbackRecorder rec;
    rec.errorAnswer = 0;
    RecordingBackend backend;
    // No backend output, so the progress events in the expected string are only those the script
    // asks for itself.
    backend.lines = {};
    qen::script::runScript(kFailThenGo, kRecorded, backend);

    EXPECT_EQ(kinds(rec), "before error progress after before progress after");
    const Event& error = rec.events[1];
    // A runtime error carries the text of the failing call, not of the whole block, and its
    // password is masked there too.
    EXPECT_EQ(error.first.rfind("ibec_BackupDatabase('/missing.fdb'", 0), 0u) << error.first;
    EXPECT_NE(error.first.find("Password=*****;"), std::string::npos);
    EXPECT_NE(error.second.find("/missing.fdb"), std::string::npos);
    EXPECT_EQ(rec.events[2].first, "after the failure");
    EXPECT_EQ(rec.events[3].second, "0"); // the block had a failure
    // The failed backup counts as a call as well, so two calls mean that the good backup was
    // reached.
    EXPECT_EQ(backend.calls.size(), 2u);
}

// Answer 1 skips the rest of the block and the second block. The running block still gets its
// "after" event, marked "0", so a caller can rely on the pair.
TEST(ScriptLanguage, ErrorAnswerOneStopsTheWholeScript)
{
    CallbackRecorder rec;
    rec.errorAnswer = 1;
    RecordingBackend backend;
    backend.lines = {};
    qen::script::runScript(kFailThenGo, kRecorded, backend);

    EXPECT_EQ(kinds(rec), "before error after");
    EXPECT_EQ(rec.events[2].second, "0");
    EXPECT_EQ(backend.calls.size(), 1u);
}

// Uses a script whose backup succeeds, so each stop below can come only from the callback that
// answers 1.
TEST(ScriptLanguage, AnyCallbackAnsweringOneStops)
{
    const std::string twoBlocks =
        "execute ibeblock as begin\r\n"
        "  cb = 'execute ibeblock (m variant) as begin ibec_progress(m); end';\r\n"
        "  ibec_BackupDatabase('/good.fdb', '/y.bk', 'clientlib=libfbclient.so.2', cb);\r\n"
        "  ibec_progress('later');\r\n"
        "end\r\n"
        "execute ibeblock as begin ibec_progress('second block'); end\r\n";
    {
        SCOPED_TRACE("before-statement");
        CallbackRecorder rec;
        rec.beforeAnswer = 1;
        RecordingBackend backend;
        qen::script::runScript(twoBlocks, kRecorded, backend);
        // A stop answered to "before" keeps the block from starting, and then no "after" event
        // follows. Before and after pair up only for blocks that were let run.
        EXPECT_EQ(kinds(rec), "before");
        EXPECT_TRUE(backend.calls.empty());
    }
    {
        SCOPED_TRACE("after-statement");
        CallbackRecorder rec;
        rec.afterAnswer = 1;
        RecordingBackend backend;
        qen::script::runScript(twoBlocks, kRecorded, backend);
        // The first block has already run in full: three backend lines and "later" make four
        // progress events. Only the second block is dropped.
        EXPECT_EQ(kinds(rec), "before progress progress progress progress after");
    }
    {
        SCOPED_TRACE("progress: the rest of the output is not forwarded, the rest of the block skipped");
        CallbackRecorder rec;
        // At 0 the very first progress event answers 1. It is still recorded, but the two other
        // backend lines, the "later" call and the second block are not.
        rec.progressStopAt = 0;
        RecordingBackend backend;
        qen::script::runScript(twoBlocks, kRecorded, backend);
        EXPECT_EQ(kinds(rec), "before progress after");
        // The backup itself succeeded, yet the block reports "0" because a statement after it was
        // skipped.
        EXPECT_EQ(rec.events[2].second, "0");
        EXPECT_EQ(backend.calls.size(), 1u);
    }
}

// A missing callback acts like the answer 0: the failing backup goes unreported and the good one
// still runs, which makes two calls.
TEST(ScriptLanguage, NullCallbacksMeanGoOn)
{
    RecordingBackend backend;
    qen::script::runScript(kFailThenGo, Callbacks{}, backend);
    EXPECT_EQ(backend.calls.size(), 2u);
    // An unknown function refuses the script, and with no error callback this must pass quietly.
    // The backend is shared with the run above, so the count has to stay at 2.
    qen::script::runScript("execute ibeblock as begin ibec_nothing(); end", Callbacks{}, backend);
    EXPECT_EQ(backend.calls.size(), 2u);
}

// Text of nothing but white space is a valid script with no blocks, so not even an error is
// reported.
TEST(ScriptLanguage, EmptyScriptCallsNothing)
{
    for (const char* script : {"", "\r\n", "  \r\n\t", ";"}) {
        CallbackRecorder rec;
        RecordingBackend backend;
        qen::script::runScript(script, kRecorded, backend);
        // A lone ";" is not a block: refused with its place.
        if (std::string(script) == ";") {
            ASSERT_EQ(kinds(rec), "error");
            EXPECT_EQ(rec.events[0].second.rfind("Dòng 1, cột 1:", 0), 0u);
        } else {
            EXPECT_EQ(kinds(rec), "") << script;
        }
    }
}

// The script consists of whole, valid blocks, so its size is the only possible reason for the
// refusal. The loop ends with the first block that takes it past the limit.
TEST(ScriptLanguage, OversizedScriptIsRefusedWhole)
{
    std::string script;
    while (script.size() <= qen::script::kMaxScriptBytes)
        script += "execute ibeblock as begin ibec_progress('x'); end\r\n";
    CallbackRecorder rec;
    RecordingBackend backend;
    qen::script::runScript(script, kRecorded, backend);
    ASSERT_EQ(kinds(rec), "error");
    // The place is the start of the script, since the fault lies in the whole text and not in one
    // token.
    EXPECT_EQ(rec.events[0].second.rfind("Dòng 1, cột 1: đoạn lệnh dài quá", 0), 0u) << rec.events[0].second;
}

int32_t IBES_CALL throwingProgress(const char*)
{
    throw std::runtime_error("from the caller");
}

TEST(ScriptLanguage, CallbackThatThrowsAnywayCountsAsStop)
{
    // A callback must not throw (ibescript.h); one that does is taken for the answer 1.
    CallbackRecorder rec;
    // Answering 0 to errors leaves the exception as the only thing that can stop this run.
    rec.errorAnswer = 0;
    // The default output lines are kept here, unlike in the error answer tests: the first of them
    // is what calls the throwing callback.
    RecordingBackend backend;
    Callbacks callbacks = kRecorded;
    callbacks.onProgress = throwingProgress;
    EXPECT_NO_THROW(qen::script::runScript(kFailThenGo, callbacks, backend));
    // The first output line stopped the run: the backup still ends (and fails), the rest is skipped.
    EXPECT_EQ(kinds(rec), "before error after");
    EXPECT_EQ(rec.events[2].second, "0");
    EXPECT_EQ(backend.calls.size(), 1u);
}

// Refused scripts: one error with its place, nothing run, no other callback.
struct Refused {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string script;
    // Line and column both count from 1 and are compared exactly, so any change to the helper
    // texts below shifts the expected places.
    int line;
    int column;
    // May stand anywhere in the message, so the wording around it can change without breaking the
    // case.
    const char* fragment;
};

// Has to stay a single line ending in one line break: block() and backupWith() rely on it for
// their line numbers.
const std::string kCb = "cb = 'execute ibeblock (m variant) as begin ibec_progress(m); end';\r\n";
// A valid backup placed ahead of the fault. If checking and running were mixed, the backend would
// see this call before the error was found.
const std::string kGoodBackup = "ibec_BackupDatabase('/a.fdb', '/a.bk', 'clientlib=libfbclient.so.2; User=SYSDBA', cb);\r\n";

std::string block(const std::string& body)
{
    return "execute ibeblock\r\nas\r\nbegin\r\n" + kCb + kGoodBackup + body + "end\r\n";
}

std::string backupWith(const std::string& params, const std::string& callback = "cb")
{
    return "execute ibeblock as begin " + kCb + "ibec_BackupDatabase('/a', '/b', '" + params + "', " + callback +
           "); end";
}

class RefusedScripts : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedScripts, GiveOneErrorWithLineAndColumnAndRunNothing)
{
    const Refused& c = GetParam();
    CallbackRecorder rec;
    RecordingBackend backend;
    qen::script::runScript(c.script, kRecorded, backend);

    ASSERT_EQ(kinds(rec), "error");
    // A refusal reports the whole script as its text, where a failure at run time reports only the
    // failing call.
    EXPECT_EQ(rec.events[0].first, c.script);
    // The closing ": " is part of the comparison, so an expected column 1 does not match a
    // reported column 15.
    const std::string expected = "Dòng " + std::to_string(c.line) + ", cột " + std::to_string(c.column) + ": ";
    EXPECT_EQ(rec.events[0].second.rfind(expected, 0), 0u) << rec.events[0].second;
    EXPECT_NE(rec.events[0].second.find(c.fragment), std::string::npos) << rec.events[0].second;
    EXPECT_TRUE(backend.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedScripts,
    ::testing::Values(
        Refused{"UnknownFunction", block("ibec_Foo('x');\r\n"), 6, 1, "hàm không được hỗ trợ: \"ibec_Foo\""},
        Refused{"WrongArgumentCount", block("  ibec_progress('a', 'b');\r\n"), 6, 3, "cần 1 đối số, được truyền 2"},
        Refused{"BackupWithThreeArguments", block("ibec_BackupDatabase('/a', '/b', 'clientlib=x');\r\n"), 6, 1,
                "cần 4 đối số, được truyền 3"},
        Refused{"UnterminatedText", block("x = 'no end;\r\n"), 6, 5, "chuỗi chưa được đóng"},
        Refused{"UndefinedLocal", block("ibec_progress(nobody);\r\n"), 6, 15, "biến \"nobody\" chưa được gán"},
        Refused{"MissingSemicolon", block("ibec_progress('a')\r\n"), 7, 1, "cần \";\" cuối câu lệnh"},
        Refused{"MissingEnd", "execute ibeblock as begin ibec_progress('a');", 1, 46,
                "cần \"end\" (để đóng \"begin\" ở dòng 1), gặp cuối đoạn lệnh"},
        Refused{"MissingEndBeforeTheNextBlock",
                "execute ibeblock\r\nas\r\nbegin\r\n  ibec_progress('a');\r\nexecute ibeblock as begin end", 5, 1,
                "cần \"end\" (để đóng \"begin\" ở dòng 3), gặp \"execute\""},
        Refused{"MissingEndOfTheSecondBlock", block("") + "execute ibeblock as\r\n  begin\r\n", 9, 1,
                "cần \"end\" (để đóng \"begin\" ở dòng 8), gặp cuối đoạn lệnh"},
        Refused{"MissingCloseParen", block("ibec_progress('a';\r\n"), 6, 18,
                "cần \",\" hoặc \")\" (để đóng \"(\" của \"ibec_progress\" ở dòng 6), gặp \";\""},
        Refused{"MissingCloseParenOfParameters", "execute ibeblock (a variant\r\nas begin end", 2, 1,
                "cần \",\" hoặc \")\" (để đóng \"(\" của danh sách tham số ở dòng 1), gặp \"as\""},
        Refused{"MissingAs", "execute ibeblock begin end", 1, 18, "cần \"as\""},
        Refused{"NotABlock", "select * from DMDV;", 1, 1, "cần \"execute\""},
        Refused{"StrayCharacter", block("x = 'a' # 'b';\r\n"), 6, 9, "ký tự không hợp lệ \"#\""},
        Refused{"NonAsciiOutsideText", block("biến = 'a';\r\n"), 6, 3, "ký tự không hợp lệ"},
        Refused{"KeywordAsLocal", block("begin = 'a';\r\n"), 6, 1, "từ khóa"},
        Refused{"AssignToFunction", block("ibec_progress = 'a';\r\n"), 6, 1, "là tên hàm"},
        Refused{"UnsupportedType", "execute ibeblock (a integer) as begin end", 1, 19, "kiểu \"integer\""},
        Refused{"FaultInLaterBlock", block("") + "execute ibeblock as begin ibec_progress(); end", 7, 27,
                "cần 1 đối số"},
        Refused{"UnknownOption", backupWith("clientlib=x; G; X"), 2, 33, "tùy chọn không được hỗ trợ: \"X\""},
        Refused{"RestoreOptionInBackup", backupWith("clientlib=x; REP"), 2, 33, "\"REP\""},
        Refused{"MissingClientLib", backupWith("User=SYSDBA; G"), 2, 33, "clientlib="},
        Refused{"UnknownKey", backupWith("clientlib=x; Role=ADMIN"), 2, 33, "\"Role=\""},
        Refused{"CallbackNotABlock", backupWith("clientlib=x", "'hello'"), 2, 48, "khối tiến trình không hợp lệ"},
        Refused{"CallbackWithoutParameter", backupWith("clientlib=x", "'execute ibeblock as begin end'"), 2, 48,
                "cần đúng một tham số, có 0"},
        Refused{"CallbackWithTwoParameters",
                backupWith("clientlib=x", "'execute ibeblock (a variant, b variant) as begin end'"), 2, 48,
                "cần đúng một tham số, có 2"},
        Refused{"CallbackStartsABackup",
                backupWith("clientlib=x", "'execute ibeblock (a variant) as begin "
                                          "ibec_BackupDatabase(a, a, a, a); end'"),
                2, 48, "chỉ được gọi \"ibec_progress\""},
        Refused{"CallbackFaultNamesItsOwnPlace",
                backupWith("clientlib=x", "'execute ibeblock (a variant) as begin ibec_progress(b); end'"), 2, 48,
                "(Dòng 1, cột 53: biến \"b\""},
        Refused{"EmptySourcePath",
                "execute ibeblock as begin " + kCb + "ibec_RestoreDatabase('', '/b', 'clientlib=x', cb); end", 2,
                22, "đường dẫn nguồn rỗng"}),
    [](const ::testing::TestParamInfo<Refused>& p) { return std::string(p.param.name); });

TEST(ScriptLanguage, ErrorInTheProgramScriptNamesItsLine)
{
    // A misspelt call on line 9 of the program's own script layout.
    const std::string script = qen::test::programScript(
        "      ibec_BackupDatabas('/a','/b', 'clientlib=libfbclient.so.2;Password=" + kPassword + "; User=SYSDBA; G;',cbb);");
    CallbackRecorder rec;
    RecordingBackend backend;
    qen::script::runScript(script, kRecorded, backend);
    ASSERT_EQ(kinds(rec), "error");
    EXPECT_EQ(rec.events[0].second.rfind("Dòng 9, cột 7: ", 0), 0u) << rec.events[0].second;
    // The error event of a refused script carries script text, so masking has to work even though
    // the script was never accepted.
    for (const std::string& text : rec.allTexts())
        EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

} // namespace
