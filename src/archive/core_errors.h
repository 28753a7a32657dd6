#pragma once

#include "common/errors.h"
#include "archive_core/package_failure.h"

#include <QString>

#include <utility>

namespace qen {

// Runs a call into the package core, which has no Qt, and shows its failure as
// the qen::Error every caller here expects, with the same text.
template <class Call>
decltype(auto) withQtErrors(Call&& call)
{
    try {
        return std::forward<Call>(call)();
    } catch (const PackageFailure& failure) {
        throw Error(QString::fromStdString(failure.text()));
    }
}

} // namespace qen
