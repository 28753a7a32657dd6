#pragma once

#include "ast.h"
#include "callbacks.h"
#include "secret_mask.h"
#include "services_backend.h"

#include <string_view>

namespace qen::script {

class Locals;

// Runs a checked script, one top-level block at a time, reporting through the
// caller's callbacks; every text it hands out goes through the mask first.
class Evaluator {
public:
    Evaluator(std::string_view source, const Callbacks& callbacks, ServicesBackend& backend, const SecretMask& mask);

    void run(const Script& script);

private:
    enum class Outcome { Done, Failed, Stopped };

    // Returns false when the script must stop.
    bool runTopLevel(const Block& block);
    Outcome runStatement(const Statement& statement, Locals& locals);
    void runProgressBlock(const Block& block, const std::string& line);
    std::string textOf(size_t begin, size_t end) const;

    std::string_view source_;
    Callbacks callbacks_;
    ServicesBackend& backend_;
    const SecretMask& mask_;
    bool stopRequested_ = false;
};

} // namespace qen::script
