#pragma once

#include "ibescript.h"

namespace qen::script {

// The caller's callbacks; any of them may be null, which means "go on".
//
// A callback must not throw (ibescript.h): the interface is C, and a C++
// exception cannot cross it everywhere (32-bit Windows). Where one thrown
// anyway reaches the engine, it counts as the answer 1, stop, and goes no
// further: nothing but their results leaves the entry points.
struct Callbacks {
    IBESScriptErrorCallback onError = nullptr;
    IBESBeforeStatementCallback onBefore = nullptr;
    IBESAfterStatementCallback onAfter = nullptr;
    IBESProgressCallback onProgress = nullptr;

    // True when the callback asked to stop (or threw).
    template <typename F, typename... Args>
    static bool stops(F callback, Args... args) noexcept
    {
        if (!callback)
            return false;
        try {
            return callback(args...) != 0; // anything but "go on" stops
        } catch (...) {
            return true;
        }
    }
};

} // namespace qen::script
