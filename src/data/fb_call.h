#pragma once

#include "common/errors.h"
#include "fb_handle.h"

#include <firebird/Interface.h>

#include <QString>

#include <utility>

namespace qen {

// The engine's usual multi-line text for a status vector.
QString engineErrorText(Firebird::IMaster* master, Firebird::IStatus* status);

// Runs one or more calls of the engine's interfaces with a throwing status
// and turns an engine failure into Error with the engine's own text.
template <class F>
decltype(auto) fbCall(Firebird::IMaster* master, F&& f)
{
    const fb::Handle<Firebird::IStatus> status(master->getStatus());
    Firebird::ThrowStatusWrapper st(status.get());
    try {
        return std::forward<F>(f)(st);
    } catch (const Firebird::FbException& e) {
        throw Error(engineErrorText(master, e.getStatus()));
    }
}

} // namespace qen
