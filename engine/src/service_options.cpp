/*
 * Turns a parameter string into one of three option structs. Each public function starts from
 * defaults and hands parseInto the addresses of the fields it may fill, so one walk serves backup,
 * restore and connect. A fault throws OptionError before the struct is returned, so a caller gets
 * a complete result or none.
 */
#include "service_options.h"

#include "lexer.h"

#include <functional>
#include <vector>

namespace qen::script {

namespace {

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Ties a switch's spelling to the flag it sets; the pointer leads into the calling function's
// option struct, which outlives the walk.
struct Switch {
    std::string_view name;
    bool* field;
};

// Walks the tokens once: keyed values into their fields, switches into their flags.
// `database` is null where no "Database=" belongs.
void parseInto(std::string_view text, ClientSettings& client, std::string* database,
               const std::vector<Switch>& switches)
{
    bool seenLib = false, seenUser = false, seenPassword = false, seenDatabase = false;
    while (!text.empty()) {
        const size_t cut = text.find(';');
        const std::string_view token = trim(text.substr(0, cut));
        // Without the npos case, cut + 1 would wrap to 0 and the last token would be read forever.
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        if (token.empty())
            continue;

        // The first "=" splits the token, so "password=a=b" gives the value "a=b".
        const size_t eq = token.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = trim(token.substr(0, eq));
            const std::string value(trim(token.substr(eq + 1)));
            // The seen flag, not the field, tells a repeat: "user=;user=x" throws although the
            // first value was empty. Switches may repeat.
            auto take = [&](bool& seen, std::string& field) {
                if (seen)
                    throw OptionError("tham số \"" + std::string(key) + "\" được ghi hai lần");
                seen = true;
                field = value;
            };
            if (sameName(key, "clientlib"))
                take(seenLib, client.clientLib);
            else if (sameName(key, "user"))
                take(seenUser, client.user);
            else if (sameName(key, "password"))
                take(seenPassword, client.password);
            else if (database && sameName(key, "database"))
                take(seenDatabase, *database);
            else
                throw OptionError("tham số không được hỗ trợ: \"" + std::string(key) + "=\"");
            continue;
        }

        bool known = false;
        for (const Switch& s : switches) {
            if (sameName(token, s.name)) {
                *s.field = true;
                known = true;
            }
        }
        if (!known)
            throw OptionError("tùy chọn không được hỗ trợ: \"" + std::string(token) + "\"");
    }
    // Checked after the walk, so "clientlib=" with no value fails like a missing one. User and
    // password may stay empty.
    if (client.clientLib.empty())
        throw OptionError("thiếu tham số \"clientlib=\" (thư viện máy khách Firebird)");
    if (database && database->empty())
        throw OptionError("thiếu tham số \"Database=\" (tệp cơ sở dữ liệu)");
}

} // namespace

BackupOptions parseBackupOptions(std::string_view text)
{
    BackupOptions o;
    // A switch outside this list, such as "REP", throws as unsupported.
    parseInto(text, o.client, nullptr,
              {{"G", &o.noGarbageCollect}, {"L", &o.ignoreLimbo}, {"IG", &o.ignoreChecksums}});
    return o;
}

RestoreOptions parseRestoreOptions(std::string_view text)
{
    RestoreOptions o;
    parseInto(text, o.client, nullptr, {{"C", &o.create}, {"REP", &o.replace}, {"O", &o.oneAtATime}});
    return o;
}

ConnectOptions parseConnectOptions(std::string_view text)
{
    ConnectOptions o;
    // With no switches listed, a bare word throws; passing the database address makes "Database="
    // both accepted and required.
    parseInto(text, o.client, &o.database, {});
    return o;
}

} // namespace qen::script
