#pragma once

// Reading a running service's output, one line per query, with a bound on how
// long the service may stay silent. Apart from Firebird's interfaces, so the
// loop can be tested with made-up answers.

#include "services_backend.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qen::script {

// What one answer of the service manager to isc_info_svc_line says.
struct ServiceAnswer {
    enum class Kind {
        Line,       // a line of output (without its line end)
        NothingYet, // no whole line within the query's own timeout, "data not ready" or "truncated": ask again
        End,        // the output is over
    };
    Kind kind = Kind::End;
    std::string line;
};

// Reads one answer buffer; throws BackendError when it cannot be read.
ServiceAnswer readServiceAnswer(const unsigned char* data, size_t size);

// The default bound, a generous one: this long without a new output line and
// the service counts as stopped (the backup tool prints a line for each table
// and each step it takes).
inline constexpr std::chrono::milliseconds kDefaultQuietLimit = std::chrono::minutes(10);

// The query's own timeout, in seconds (Firebird counts whole seconds): with it
// a query returns at least this often, line or not, so the bound is checked.
inline constexpr int kQueryTimeoutSeconds = 1;

struct ServiceOutputLimits {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds quietLimit = kDefaultQuietLimit;
    std::function<Clock::time_point()> now; // the steady clock; tests pass one of their own
};

// Fills `answer` with the service's answer to one query for a line.
using ServiceQuery = std::function<void(std::vector<unsigned char>& answer)>;

// Asks for the output until it ends, handing each line to onLine while it
// returns true; returns every line. Throws BackendError naming `step` ("Sao
// lưu", "Phục hồi") when limits.quietLimit passes without a new line: the
// engine has stopped answering. Errors of `query` itself pass through.
std::vector<std::string> readServiceOutput(const ServiceQuery& query, const ServicesBackend::LineSink& onLine,
                                           const ServiceOutputLimits& limits, std::string_view step);

// "10 phút", "3 giây", "250 ms": a limit as the error text gives it.
std::string durationText(std::chrono::milliseconds d);

} // namespace qen::script
