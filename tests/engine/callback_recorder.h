#pragma once

// Records what the engine hands to its four callbacks and answers as told.
// Callbacks carry no user data, so one recorder at a time is current.

#include "ibescript.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qen::test {

struct Event {
    std::string kind; // "error", "before", "after", "progress"
    std::string first;
    std::string second; // error text, before text; after: "1" or "0"
};

class CallbackRecorder {
public:
    std::vector<Event> events;
    int32_t errorAnswer = 1;
    int32_t afterAnswer = 0;
    int32_t beforeAnswer = 0;
    int progressStopAt = -1; // answer 1 to this progress call (0-based), 0 to the others

    CallbackRecorder() { current() = this; }
    ~CallbackRecorder() { current() = nullptr; }

    std::vector<Event> of(const std::string& kind) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    // Every text any callback got, for checks that hold for all of them.
    std::vector<std::string> allTexts() const
    {
        std::vector<std::string> out;
        for (const Event& e : events) {
            out.push_back(e.first);
            out.push_back(e.second);
        }
        return out;
    }

    static int32_t IBES_CALL onError(const char* statement, const char* error)
    {
        current()->events.push_back({"error", statement ? statement : "<null>", error ? error : "<null>"});
        return current()->errorAnswer;
    }
    static int32_t IBES_CALL onBefore(const char* statement, const char* text)
    {
        current()->events.push_back({"before", statement ? statement : "<null>", text ? text : "<null>"});
        return current()->beforeAnswer;
    }
    static int32_t IBES_CALL onAfter(const char* statement, int32_t success)
    {
        current()->events.push_back({"after", statement ? statement : "<null>", std::to_string(success)});
        return current()->afterAnswer;
    }
    static int32_t IBES_CALL onProgress(const char* message)
    {
        CallbackRecorder* r = current();
        const int index = static_cast<int>(r->of("progress").size());
        r->events.push_back({"progress", message ? message : "<null>", ""});
        return index == r->progressStopAt ? 1 : 0;
    }

private:
    static CallbackRecorder*& current()
    {
        static CallbackRecorder* instance = nullptr;
        return instance;
    }
};

} // namespace qen::test
