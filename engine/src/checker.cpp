/*
 * Walks the statements of each block in source order and keeps, for each local, whether it holds a
 * value and which text, so a backup or restore call can be checked on its real arguments. A
 * script's own blocks and progress blocks share one walker, told apart by a flag. The fourth
 * argument of a backup or restore is checked as a progress block in turn; such a block may not
 * start another, so this goes one level deep. The first error ends the check.
 */
#include "checker.h"

#include "builtins.h"
#include "lexer.h"
#include "parser.h"
#include "service_options.h"

#include <map>
#include <optional>
#include <string>

namespace qen::script {

namespace {

// A local's value as far as it is known before running: a text, or unknown
// (set only while the block runs). A parameter nobody passes holds no value.
struct Known {
    bool hasValue = false;
    std::optional<std::string> text; // empty optional with hasValue: known only at run time
};

class BlockChecker {
public:
    BlockChecker(const Block& block, bool progressBlock) : block_(block), progressBlock_(progressBlock) {}

    void run()
    {
        const std::string_view allowedType = "variant";
        for (const Parameter& p : block_.params) {
            if (!sameName(p.type, allowedType))
                throw ScriptError(p.pos, "kiểu \"" + p.type + "\" không được hỗ trợ; chỉ dùng \"variant\"");
            const std::string key = nameKey(p.name);
            if (locals_.count(key))
                throw ScriptError(p.pos, "tham số \"" + p.name + "\" được khai báo hai lần");
            // A progress block's parameter gets each line at run time; a script's own block has no caller to pass one.
            locals_[key] = progressBlock_ ? Known{true, std::nullopt} : Known{false, std::nullopt};
        }
        for (const Statement& s : block_.body)
            statement(s);
    }

private:
    // Returns a reference to scratch for a quoted text, or to the entry in locals_ for a name, so
    // the result lives no longer than either; callers copy it at once.
    const Known& read(const Expression& e, Known& scratch) const
    {
        if (e.kind == Expression::Kind::Text) {
            scratch = Known{true, e.value};
            return scratch;
        }
        const auto it = locals_.find(nameKey(e.value));
        if (it == locals_.end())
            throw ScriptError(e.pos, "biến \"" + e.value + "\" chưa được gán giá trị");
        return it->second;
    }

    void statement(const Statement& s)
    {
        if (const auto* a = std::get_if<Assignment>(&s.action)) {
            if (findBuiltin(a->local))
                throw ScriptError(s.pos, "\"" + a->local + "\" là tên hàm, không gán được");
            Known scratch;
            // The right side is evaluated first, so "a = a" with a unset throws in read before
            // operator[] could create the entry. A missing or unknown value is copied as such.
            locals_[nameKey(a->local)] = read(a->value, scratch);
            return;
        }
        const Call& call = std::get<Call>(s.action);
        const auto builtin = findBuiltin(call.function);
        if (!builtin)
            throw ScriptError(s.pos, "hàm không được hỗ trợ: \"" + call.function + "\"");
        if (call.args.size() != builtin->arity)
            throw ScriptError(s.pos, "hàm \"" + std::string(builtin->name) + "\" cần " +
                                         std::to_string(builtin->arity) + " đối số, được truyền " +
                                         std::to_string(call.args.size()));
        // Arguments are read before the function is looked at, so a local not yet set is refused
        // even for ibec_progress.
        std::vector<Known> args;
        for (const Expression& e : call.args) {
            Known scratch;
            args.push_back(read(e, scratch));
        }
        if (builtin->id == Builtin::Progress)
            return; // any value, or none, can be reported
        if (progressBlock_)
            throw ScriptError(s.pos, "khối tiến trình chỉ được gọi \"ibec_progress\"");

        // One role for each of the four arguments; a function with more would index past the end
        // here.
        const char* const roles[] = {"nguồn", "đích", "tham số", "khối tiến trình"};
        for (size_t i = 0; i < args.size(); ++i) {
            // With x a parameter of a script's own block, "a = x" leaves a without a value too,
            // and passing a as the source stops here.
            if (!args[i].hasValue || !args[i].text)
                throw ScriptError(call.args[i].pos, std::string("đối số ") + roles[i] + " không có giá trị");
            if (i < 2 && args[i].text->empty())
                throw ScriptError(call.args[i].pos, std::string("đường dẫn ") + roles[i] + " rỗng");
        }
        try {
            if (builtin->id == Builtin::BackupDatabase)
                parseBackupOptions(*args[2].text);
            else
                parseRestoreOptions(*args[2].text);
        } catch (const OptionError& e) {
            throw ScriptError(call.args[2].pos, e.what());
        }
        try {
            checkProgressBlock(*args[3].text);
        } catch (const ScriptError& e) {
            // A position inside the block's text says nothing about the script, so the inner
            // message goes in parentheses and the argument's own place is used.
            throw ScriptError(call.args[3].pos, std::string("khối tiến trình không hợp lệ (") + e.what() + ")");
        }
    }

    const Block& block_;
    bool progressBlock_;
    std::map<std::string, Known> locals_;
};

} // namespace

void checkScript(const Script& script)
{
    // Each block gets its own checker, so a local set in one block is unset in the next.
    for (const Block& b : script.blocks)
        BlockChecker(b, false).run();
}

Block checkProgressBlock(std::string_view text)
{
    Block block = parseSingleBlock(text);
    if (block.params.size() != 1)
        throw ScriptError(block.pos, "khối tiến trình cần đúng một tham số, có " +
                                         std::to_string(block.params.size()));
    BlockChecker(block, true).run();
    return block;
}

} // namespace qen::script
