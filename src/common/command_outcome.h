#pragma once

#include <QString>

namespace qen {

// What a command did, as a value: the window, the batch and the tests read
// this, never the log's last line. Errors the error box shows still leave a
// command as exceptions.
struct CommandOutcome {
    enum class Kind {
        Nothing, // nothing to do (no list open, nothing chosen)
        Made,    // done, and on the device
        Failed,  // ended early, nothing lost; `why` says what happened
        Stopped, // stopped on the operator's Esc; what was done stays done
    };
    Kind kind = Kind::Nothing;
    QString why;

    static CommandOutcome nothing() { return {Kind::Nothing, {}}; }
    static CommandOutcome made() { return {Kind::Made, {}}; }
    static CommandOutcome failed(const QString& why) { return {Kind::Failed, why}; }
    static CommandOutcome stopped() { return {Kind::Stopped, {}}; }

    bool isMade() const { return kind == Kind::Made; }
    bool isFailed() const { return kind == Kind::Failed; }
    bool isStopped() const { return kind == Kind::Stopped; }
};

} // namespace qen
