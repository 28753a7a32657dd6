#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qen::script {

// What reaches the engine: the client library (a name for the loader's search or a path) and the account.
struct ClientSettings {
    std::string clientLib;
    std::string user;
    std::string password;
};

// The backup tool's switches G, L and IG.
struct BackupOptions {
    ClientSettings client;
    bool noGarbageCollect = false;
    bool ignoreLimbo = false;
    bool ignoreChecksums = false;
};

// The restore switches C, REP and O.
struct RestoreOptions {
    ClientSettings client;
    bool create = false;
    bool replace = false;
    bool oneAtATime = false;
};

struct ConnectOptions {
    ClientSettings client;
    std::string database;
};

// A parameter string the engine does not understand; the text never holds the password.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parameter strings are tokens separated by ";": "key=value" (keys without regard
// to case) or a bare switch; blanks around tokens and empty tokens are ignored.
BackupOptions parseBackupOptions(std::string_view text);
RestoreOptions parseRestoreOptions(std::string_view text);
ConnectOptions parseConnectOptions(std::string_view text);

} // namespace qen::script
