// The bridge against a scripted stand-in engine (libs/scripted_engine.cpp):
// what the library receives, and what each callback answers it.
#include "bridge/bridge_errors.h"
#include "bridge/ibescript_component.h"
#include "loaded_library.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using qen::TIBEScriptComponent;

class BridgeEvents : public ::testing::Test {
protected:
    std::string run(const QString& text)
    {
        bridge.Script().setText(text);
        bridge.ExecuteScript();
        return record();
    }
    // Copied into a std::string, since the library's own buffer is rewritten by the next run.
    std::string record() const { return engine.function<const char* (*)()>("ScriptedEngineRecord")(); }
    std::string lastScript() const { return engine.function<const char* (*)()>("ScriptedEngineLastScript")(); }
    bool lastScriptWasNull() const { return engine.function<int (*)()>("ScriptedEngineLastScriptWasNull")() != 0; }
    // Calls the callback kept from the last run; -100 would mean that no run has left one.
    int32_t progressLater(const char* message) const
    {
        return engine.function<int32_t (*)(const char*)>("ScriptedEngineProgressLater")(message);
    }

    // Must be declared before engine: the component's constructor loads the library, and
    // LoadedLibrary only finds what is already loaded. Both then refer to one copy, so engine
    // reads the variables that the bridge's calls have filled.
    TIBEScriptComponent bridge{nullptr, QStringLiteral(SCRIPTED_ENGINE_PATH)};
    LoadedLibrary engine{SCRIPTED_ENGINE_PATH};
};

// The last line gets its CR LF too, and the leading spaces of "  b" survive.
TEST_F(BridgeEvents, ScriptReachesTheLibraryWithCrLfAfterEveryLine)
{
    ASSERT_TRUE(engine.loaded());
    EXPECT_EQ(run(QStringLiteral("progress|a\rprogress|  b\rprogress|c")), "progress=0;progress=0;progress=0;");
    EXPECT_EQ(lastScript(), "progress|a\r\nprogress|  b\r\nprogress|c\r\n");

    run(QStringLiteral("progress|Đã thực hiện"));
    EXPECT_EQ(lastScript(), "progress|Đã thực hiện\r\n") << "texts go to the library as UTF-8";
}

// The script object is used directly here, as an empty script has no lines and run() would have
// nothing to compare.
TEST_F(BridgeEvents, EmptyScriptIsHandedAsEmptyTextNotNull)
{
    bridge.Script().clear();
    bridge.ExecuteScript();
    EXPECT_FALSE(lastScriptWasNull());
    EXPECT_EQ(lastScript(), "");
}

TEST_F(BridgeEvents, ErrorHandlerStopsUnlessItSetsContinue)
{
    for (const bool goOn : {false, true}) {
        QString statement, error;
        // Starts as true so that the check for false also proves the handler was called.
        bool incoming = true;
        bridge.setOnScriptError([&](const QString& AStatement, const QString& AError, bool& AContinue) {
            statement = AStatement;
            error = AError;
            incoming = AContinue;
            if (goOn)
                AContinue = true;
        });
        // With the flag left alone the answer is 1 and the second line is never played; with it
        // set to true the answer is 0 and "progress|next" follows.
        EXPECT_EQ(run(QStringLiteral("error|drop table X|Không có bảng\rprogress|next")),
                  goOn ? "error=0;progress=0;" : "error=1;stopped;");
        EXPECT_FALSE(incoming) << "the flag comes in as stop";
        EXPECT_EQ(statement, QStringLiteral("drop table X"));
        EXPECT_EQ(error, QStringLiteral("Không có bảng"));
    }
}

TEST_F(BridgeEvents, AfterStatementSucceedsOnlyOnExactlyOne)
{
    enum class Handler { none, keepsFlag, setsTrue, setsFalse };
    // 2 and -1 are there to show that a nonzero value is not enough: they have to count as failure
    // just like 0.
    for (const int value : {1, 0, 2, -1}) {
        const bool success = value == 1;
        for (const Handler handler : {Handler::none, Handler::keepsFlag, Handler::setsTrue, Handler::setsFalse}) {
            SCOPED_TRACE(testing::Message() << "success value " << value << ", handler " << int(handler));
            // Preset to the opposite of what is expected, so a handler that is never called fails
            // the checks below.
            bool seenSuccess = !success, seenFlag = !success;
            if (handler == Handler::none)
                bridge.setOnAfterStatement(nullptr);
            else
                bridge.setOnAfterStatement([&](const QString&, bool ASuccess, bool& AContinue) {
                    seenSuccess = ASuccess;
                    seenFlag = AContinue;
                    if (handler == Handler::setsTrue)
                        AContinue = true;
                    else if (handler == Handler::setsFalse)
                        AContinue = false;
                });
            // The handler's last word wins over the success value. For value 2, keepsFlag leaves
            // false and the run stops with after=1, while setsTrue gives after=0; for value 1,
            // setsFalse stops a successful statement.
            const bool goOn = handler == Handler::setsTrue || (success && handler != Handler::setsFalse);
            EXPECT_EQ(run(QStringLiteral("after|insert|%1").arg(value)), goOn ? "after=0;" : "after=1;stopped;");
            if (handler != Handler::none) {
                EXPECT_EQ(seenSuccess, success);
                EXPECT_EQ(seenFlag, success) << "the flag comes in as the statement's success";
            }
        }
    }
}

// In contrast to errors, the flag comes in as true here, so a handler that leaves it untouched
// lets the run continue.
TEST_F(BridgeEvents, BeforeAndProgressGoOnUnlessTheHandlerStops)
{
    EXPECT_EQ(run(QStringLiteral("before|s1|t1\rprogress|p1")), "before=0;progress=0;") << "no handlers";

    QStringList seen;
    bridge.setOnBeforeStatement([&](const QString& AStatement, const QString& AText, bool& AContinue) {
        // Each entry ends in + or - for the flag as it came in, before the handler changes
        // anything.
        seen << AStatement + u'/' + AText + (AContinue ? u'+' : u'-');
    });
    bridge.setOnIBEBlockProgress([&](const QString& AProgressMessage, bool& AContinue) {
        seen << AProgressMessage + (AContinue ? u'+' : u'-');
        AContinue = AProgressMessage != QStringLiteral("halt");
    });
    EXPECT_EQ(run(QStringLiteral("before|s1|t1\rprogress|p1\rprogress|halt\rprogress|never")),
              "before=0;progress=0;progress=1;stopped;");
    // "halt+" shows the flag was still true on arrival and was cleared by the handler; "never" is
    // missing because the run had stopped.
    EXPECT_EQ(seen, (QStringList{"s1/t1+", "p1+", "halt+"}));
}

TEST_F(BridgeEvents, NullTextsArriveAsEmptyTexts)
{
    QStringList seen;
    bridge.setOnScriptError([&](const QString& AStatement, const QString& AError, bool& AContinue) {
        seen << AStatement << AError;
        AContinue = true;
    });
    bridge.setOnIBEBlockProgress([&](const QString& AProgressMessage, bool&) { seen << AProgressMessage; });
    EXPECT_EQ(run(QStringLiteral("error|<null>|<null>\rprogress|<null>")), "error=0;progress=0;");
    EXPECT_EQ(seen, (QStringList{"", "", ""}));
}

// No error handler is set, so the failure has to leave ExecuteScript as an exception. Its text is
// the message followed by the statement in quotes and parentheses, with the password value
// replaced.
TEST_F(BridgeEvents, DefaultErrorCarriesTheMaskedStatementOutOfExecuteScript)
{
    const QString statement =
        QStringLiteral("ibec_BackupDatabase('/a/ZAVEZO10.E','/a/ZAVEZO.BK', "
                       "'clientlib=x.so;Password=s3cr3t; User=SYSDBA; G; L; IG;',cbb);");
    bridge.Script().setText(QStringLiteral("error|") + statement + QStringLiteral("|Không mở được tệp\rprogress|x"));
    try {
        bridge.ExecuteScript();
        FAIL() << "no error came out of ExecuteScript";
    } catch (const qen::EIBEScriptError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Không mở được tệp (\"ibec_BackupDatabase('/a/ZAVEZO10.E',"
                                               "'/a/ZAVEZO.BK', 'clientlib=x.so;Password=*****; User=SYSDBA; "
                                               "G; L; IG;',cbb);\")"));
        EXPECT_FALSE(error.text().contains(QStringLiteral("s3cr3t")));
    }
    EXPECT_EQ(record(), "error=1;stopped;") << "the library was told to stop and returned on its own";
}

// The exception must not travel through the library's own frames. The record shows the order: the
// failing callback still answers 1, the library stops and returns, and only then does the
// exception leave ExecuteScript.
TEST_F(BridgeEvents, HandlerErrorIsRethrownOnceTheLibraryHasReturned)
{
    bridge.setOnIBEBlockProgress([](const QString& AProgressMessage, bool&) {
        if (AProgressMessage == QStringLiteral("fail"))
            throw std::runtime_error("handler failed");
    });
    bridge.Script().setText(QStringLiteral("progress|ok\rprogress|fail\rafter|x|1"));
    EXPECT_THROW(
        {
            try {
                bridge.ExecuteScript();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "handler failed");
                // Passed on after its text has been checked, so that EXPECT_THROW can check the
                // type.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(record(), "progress=0;progress=1;stopped;");

    bridge.setOnIBEBlockProgress(nullptr);
    // Neither the kept exception nor the stop may leak into this run.
    EXPECT_EQ(run(QStringLiteral("progress|fail")), "progress=0;") << "a later run starts clean";
}

TEST_F(BridgeEvents, RunInsideARunIsRefused)
{
    QString refusal;
    // The refusal is caught inside the handler and the flag stays true, so the outer run plays
    // both lines to the end.
    bridge.setOnIBEBlockProgress([&](const QString&, bool&) {
        try {
            bridge.ExecuteScript();
        } catch (const qen::EIBEScriptError& error) {
            refusal = error.text();
        }
    });
    EXPECT_EQ(run(QStringLiteral("progress|one\rprogress|two")), "progress=0;progress=0;");
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_EQ(lastScript(), "progress|one\r\nprogress|two\r\n") << "the nested run never reached the library";

    TIBEScriptComponent other(nullptr, QStringLiteral(SCRIPTED_ENGINE_PATH));
    // Here the handler lets the refusal escape, so it is treated like any handler error: the outer
    // run answers 1, stops and throws it on.
    bridge.setOnIBEBlockProgress([&](const QString&, bool&) { other.ExecuteScript(); });
    bridge.Script().setText(QStringLiteral("progress|one\rprogress|two"));
    EXPECT_THROW(bridge.ExecuteScript(), qen::EIBEScriptError) << "another component is refused as well";
    EXPECT_EQ(record(), "progress=1;stopped;");
}

// The callbacks carry texts but no pointer to a component, so the bridge itself has to know whose
// run is under way. Alternating two components shows that none keeps the other's events.
TEST_F(BridgeEvents, EachRunReachesOnlyItsOwnComponent)
{
    TIBEScriptComponent second(nullptr, QStringLiteral(SCRIPTED_ENGINE_PATH));
    QStringList first, other;
    bridge.setOnIBEBlockProgress([&](const QString& AProgressMessage, bool&) { first << AProgressMessage; });
    second.setOnIBEBlockProgress([&](const QString& AProgressMessage, bool&) { other << AProgressMessage; });

    run(QStringLiteral("progress|a"));
    second.Script().setText(QStringLiteral("progress|b"));
    second.ExecuteScript();
    run(QStringLiteral("progress|c"));
    EXPECT_EQ(first, (QStringList{"a", "c"}));
    EXPECT_EQ(other, QStringList{"b"});
}

TEST_F(BridgeEvents, CallbackOutsideARunReachesNoHandler)
{
    int calls = 0;
    bridge.setOnIBEBlockProgress([&](const QString&, bool&) { ++calls; });
    run(QStringLiteral("progress|a"));
    // The library still holds the callback after the run; it must answer 1, stop, without touching
    // a handler.
    EXPECT_EQ(progressLater("late"), 1);
    EXPECT_EQ(calls, 1);

    {
        // Destroyed at the end of this block, while the fixture keeps the library loaded. The late
        // call below therefore runs with its component gone.
        TIBEScriptComponent gone(nullptr, QStringLiteral(SCRIPTED_ENGINE_PATH));
        gone.setOnIBEBlockProgress([&](const QString&, bool&) { ++calls; });
        gone.Script().setText(QStringLiteral("progress|b"));
        gone.ExecuteScript();
    }
    EXPECT_EQ(progressLater("after its component is gone"), 1);
    // One call from each of the two runs; the late ones added none.
    EXPECT_EQ(calls, 2);
}

// The library was loaded by the constructor, so even a Windows path set afterwards does not
// disturb the next run.
TEST_F(BridgeEvents, IBEScriptDLLIsOnlyStored)
{
    bridge.setIBEScriptDLL(QStringLiteral("C:\\IBEScript.dll"));
    EXPECT_EQ(bridge.IBEScriptDLL(), QStringLiteral("C:\\IBEScript.dll"));
    EXPECT_EQ(run(QStringLiteral("progress|still here")), "progress=0;");
}

} // namespace
