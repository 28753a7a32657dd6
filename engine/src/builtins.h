/*
 * Holds the table of functions a script can call, each with its exact argument count. Looking one
 * up scans the table with sameName, and a name it lacks gives an empty optional.
 */
#pragma once

#include "lexer.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace qen::script {

enum class Builtin { Progress, BackupDatabase, RestoreDatabase };

struct BuiltinInfo {
    Builtin id;
    std::string_view name;
    size_t arity;
};

inline constexpr BuiltinInfo kBuiltins[] = {
    {Builtin::Progress, "ibec_progress", 1},
    {Builtin::BackupDatabase, "ibec_BackupDatabase", 4},
    {Builtin::RestoreDatabase, "ibec_RestoreDatabase", 4},
};

inline std::optional<BuiltinInfo> findBuiltin(std::string_view name)
{
    for (const BuiltinInfo& b : kBuiltins)
        if (sameName(b.name, name))
            return b;
    return std::nullopt;
}

} // namespace qen::script
