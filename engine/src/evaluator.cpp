/*
 * Walks a parsed script block by block: each top-level block is announced, its statements run
 * against fresh locals, and its success is reported. Backup and restore calls give the backend a
 * sink that runs the progress block for each output line it is handed, so statements run nested
 * inside a statement that has not ended yet. A callback's wish to stop is kept in stopRequested_,
 * which the sink, the progress block and the top-level loop check in turn.
 */
#include "evaluator.h"

#include "builtins.h"
#include "checker.h"
#include "lexer.h"

#include <map>
#include <optional>

namespace qen::script {

// The locals of one block run; a parameter nobody passed holds no value.
class Locals {
public:
    void set(std::string_view name, std::optional<std::string> value) { values_[nameKey(name)] = std::move(value); }

    std::optional<std::string> value(const Expression& e) const
    {
        if (e.kind == Expression::Kind::Text)
            return e.value;
        const auto it = values_.find(nameKey(e.value));
        if (it == values_.end()) // the checker lets no such script through
            throw ScriptError(e.pos, "biến \"" + e.value + "\" chưa được gán giá trị");
        return it->second;
    }

    // Calls read a local without a value as empty text; assignments use value() instead, so "no
    // value" is copied as such.
    std::string text(const Expression& e) const { return value(e).value_or(std::string()); }

private:
    std::map<std::string, std::optional<std::string>> values_;
};

Evaluator::Evaluator(std::string_view source, const Callbacks& callbacks, ServicesBackend& backend,
                     const SecretMask& mask)
    : source_(source), callbacks_(callbacks), backend_(backend), mask_(mask)
{
}

void Evaluator::run(const Script& script)
{
    for (const Block& block : script.blocks)
        if (!runTopLevel(block))
            return;
}

std::string Evaluator::textOf(size_t begin, size_t end) const
{
    return mask_.apply(source_.substr(begin, end - begin));
}

bool Evaluator::runTopLevel(const Block& block)
{
    const std::string text = textOf(block.begin, block.end);
    if (Callbacks::stops(callbacks_.onBefore, text.c_str(), "IBEBLOCK"))
        return false;

    // Parameters of a top-level block are declared without a value, so reading one is no error.
    Locals locals;
    for (const Parameter& p : block.params)
        locals.set(p.name, std::nullopt);

    bool failed = false;
    bool stop = false;
    for (const Statement& s : block.body) {
        const Outcome o = runStatement(s, locals);
        // A failed statement does not end the block: the ones after it still run unless a callback
        // asked to stop.
        if (o == Outcome::Failed)
            failed = true;
        if (stopRequested_) {
            // Stopping in the second of three statements gives success 0; stopping from a progress
            // call that is the last statement gives 1, if nothing failed before.
            stop = true;
            // A statement cut short by a stop has not run to its end.
            failed = failed || &s != &block.body.back() || o != Outcome::Done;
            break;
        }
    }
    const int32_t success = failed ? 0 : 1;
    if (Callbacks::stops(callbacks_.onAfter, text.c_str(), success))
        return false;
    return !stop;
}

Evaluator::Outcome Evaluator::runStatement(const Statement& s, Locals& locals)
{
    if (const auto* a = std::get_if<Assignment>(&s.action)) {
        locals.set(a->local, locals.value(a->value));
        return Outcome::Done;
    }
    const Call& call = std::get<Call>(s.action);
    const auto builtin = findBuiltin(call.function);
    try {
        // Thrown inside the try, so an unknown function or a wrong number of arguments is reported
        // through onError like any other failure.
        if (!builtin || call.args.size() != builtin->arity)
            throw ScriptError(s.pos, "hàm không được hỗ trợ: \"" + call.function + "\"");
        if (builtin->id == Builtin::Progress) {
            const std::string message = mask_.apply(locals.text(call.args[0]));
            if (Callbacks::stops(callbacks_.onProgress, message.c_str()))
                stopRequested_ = true;
            return Outcome::Done;
        }

        const std::string from = locals.text(call.args[0]);
        const std::string to = locals.text(call.args[1]);
        const std::string params = locals.text(call.args[2]);
        // The fourth argument is itself script text; it becomes a block before the backend is
        // called, so a fault in it fails the statement with no backup or restore begun.
        const Block progress = checkProgressBlock(locals.text(call.args[3]));
        const ServicesBackend::LineSink sink = [&](const std::string& line) {
            runProgressBlock(progress, line);
            return !stopRequested_;
        };
        if (builtin->id == Builtin::BackupDatabase)
            backend_.backup(from, to, parseBackupOptions(params), sink);
        else
            backend_.restore(from, to, parseRestoreOptions(params), sink);
        return Outcome::Done;
    } catch (const std::exception& e) {
        // ScriptError, OptionError, BackendError (or no memory): the statement failed.
        const std::string statement = textOf(s.begin, s.end);
        const std::string error = mask_.apply(e.what());
        if (Callbacks::stops(callbacks_.onError, statement.c_str(), error.c_str()))
            stopRequested_ = true;
        return Outcome::Failed;
    }
}

void Evaluator::runProgressBlock(const Block& block, const std::string& line)
{
    // Fresh for each line: nothing assigned while handling one line is seen by the next, and the
    // outer block's locals are out of reach.
    Locals locals;
    // front() needs a block with at least one parameter.
    locals.set(block.params.front().name, line);
    for (const Statement& s : block.body) {
        // The outcome is dropped: a failure in here has already gone to onError and does not fail
        // the surrounding backup or restore.
        runStatement(s, locals);
        if (stopRequested_)
            return;
    }
}

} // namespace qen::script
