#pragma once

#include "common/errors.h"
#include "fb_handle.h"

#include <firebird/Interface.h>

#include <QString>

#include <utility>
#include <vector>

namespace qen {

// The engine's usual multi-line text for a status vector.
QString engineErrorText(Firebird::IMaster* master, Firebird::IStatus* status);

// An engine failure: its text for the operator, and its error codes for a
// caller that tells one kind of failure from another.
class EngineError : public Error {
public:
    EngineError(QString text, std::vector<long> codes, QString ioOperation)
        : Error(std::move(text)), codes_(std::move(codes)), ioOperation_(std::move(ioOperation))
    {
    }
    const std::vector<long>& codes() const { return codes_; }
    // The file opened is no database the engine can read: not one at all,
    // cut short, or damaged.
    bool notADatabase() const;

private:
    std::vector<long> codes_;
    QString ioOperation_; // of an I/O error: "read", "open", "ReadFile"…
};

// The failure a status vector tells of.
EngineError engineError(Firebird::IMaster* master, Firebird::IStatus* status);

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
        throw engineError(master, e.getStatus());
    }
}

} // namespace qen
