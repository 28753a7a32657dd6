// Every script of the fuzzing corpus, through parser, checker and evaluator
// against a recording backend: it ends, balances its callbacks, and is either
// refused with one error or run.

#include "callback_recorder.h"
#include "recording_backend.h"
#include "script_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using qen::test::CallbackRecorder;

// Runs each regular file of the directory twice, once per error answer, because 0 goes on after a
// failure and 1 stops. Each run gets its own recorder and backend, so nothing carries over.
TEST(EngineCorpus, EveryScriptEndsCleanly)
{
    const fs::path dir = IBES_CORPUS_DIR;
    size_t scripts = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SCOPED_TRACE(entry.path().filename().string());
        ++scripts;

        for (const int32_t errorAnswer : {0, 1}) {
            CallbackRecorder rec;
            rec.errorAnswer = errorAnswer;
            qen::script::RecordingBackend backend;
            qen::script::runScript(text.str(), {CallbackRecorder::onError, CallbackRecorder::onBefore,
                                                CallbackRecorder::onAfter, CallbackRecorder::onProgress},
                                   backend);
            // An error as the first event means refusal: a statement that fails while running is
            // reported after its block's "before" event.
            const bool refused = !rec.events.empty() && rec.events.front().kind == "error";
            if (refused) {
                EXPECT_EQ(rec.events.size(), 1u);
                // rfind with position 0 tests only the start of the text, so a result of 0 means
                // "begins with".
                EXPECT_EQ(rec.events.front().second.rfind("Dòng ", 0), 0u) << rec.events.front().second;
                EXPECT_TRUE(backend.calls.empty());
            }
            EXPECT_EQ(rec.of("before").size(), rec.of("after").size());
            for (const std::string& t : rec.allTexts())
                EXPECT_EQ(t.find("corpus-pw"), std::string::npos) << t;
        }
    }
    // Without this check an empty directory would pass with nothing tested.
    EXPECT_GE(scripts, 1u) << "no corpus in " << dir;
}

} // namespace
