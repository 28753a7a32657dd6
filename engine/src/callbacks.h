#pragma once

#include "ibescript.h"

#include <exception>
#include <utility>

namespace qen::script {

// An exception thrown by a caller's callback, carried through the engine
// untouched so the entry point can rethrow it to the caller.
struct CallbackFailure {
    std::exception_ptr error;
};

// The caller's callbacks; any of them may be null, which means "go on".
struct Callbacks {
    IBESScriptErrorCallback onError = nullptr;
    IBESBeforeStatementCallback onBefore = nullptr;
    IBESAfterStatementCallback onAfter = nullptr;
    IBESProgressCallback onProgress = nullptr;

    // True when the callback asked to stop.
    template <typename F, typename... Args>
    static bool stops(F callback, Args... args)
    {
        if (!callback)
            return false;
        try {
            return callback(args...) != 0; // anything but "go on" stops
        } catch (...) {
            throw CallbackFailure{std::current_exception()};
        }
    }
};

} // namespace qen::script
