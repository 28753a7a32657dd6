/*
 * Collects a running service's output by asking for one line at a time. readServiceOutput runs the
 * query, readServiceAnswer decodes the raw buffer into a line, a "nothing yet" or the end, and the
 * loop then stores, asks again or returns. Silence is measured from the last line, and too much of
 * it ends the loop with a BackendError.
 */
#include "service_output.h"

#include <ibase.h>

namespace qen::script {

namespace {

[[noreturn]] void unreadable()
{
    throw BackendError("câu trả lời không đọc được từ dịch vụ Firebird");
}

bool asksAgain(unsigned char item)
{
    return item == isc_info_svc_timeout || item == isc_info_data_not_ready || item == isc_info_truncated;
}

} // namespace

// An answer is a line item (isc_info_svc_line, two bytes of length, the text),
// then what the service adds: isc_info_svc_timeout when the query's timeout
// passed before a whole line was there, isc_info_data_not_ready when it had
// none, isc_info_truncated when the buffer was too small; then isc_info_end.
// An empty line with nothing added is the end of the output.
ServiceAnswer readServiceAnswer(const unsigned char* data, size_t size)
{
    const unsigned char* p = data;
    const unsigned char* const end = data + size;
    if (p == end)
        unreadable();
    const unsigned char item = *p++;
    if (asksAgain(item))
        return {ServiceAnswer::Kind::NothingYet, {}};
    // The two length bytes must be there before they are read below.
    if (item != isc_info_svc_line || end - p < 2)
        unreadable();
    // The low byte comes first: 05 01 means 5 + 256 = 261 bytes.
    const size_t len = static_cast<size_t>(p[0]) | (static_cast<size_t>(p[1]) << 8);
    p += 2;
    if (static_cast<size_t>(end - p) < len)
        unreadable();
    // A length of 0 ends the output unless one of the "ask again" items follows; running out of
    // data without isc_info_end counts as the end too.
    if (len == 0) {
        for (; p < end && *p != isc_info_end; ++p)
            if (asksAgain(*p))
                return {ServiceAnswer::Kind::NothingYet, {}};
        return {ServiceAnswer::Kind::End, {}};
    }
    // A blank output line arrives as "\n" with length 1, so it becomes an empty Line and not the
    // End.
    std::string line(reinterpret_cast<const char*>(p), len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return {ServiceAnswer::Kind::Line, std::move(line)};
}

std::vector<std::string> readServiceOutput(const ServiceQuery& query, const ServicesBackend::LineSink& onLine,
                                           const ServiceOutputLimits& limits, std::string_view step)
{
    const auto now = [&] { return limits.now ? limits.now() : ServiceOutputLimits::Clock::now(); };
    std::vector<std::string> lines;
    std::vector<unsigned char> answer;
    // An empty sink must not be called, so forwarding starts off without one.
    bool forward = static_cast<bool>(onLine);
    // Started before the first query, so a service that never prints a line runs into the limit
    // too.
    auto lastProgress = now();
    for (;;) {
        query(answer);
        ServiceAnswer a = readServiceAnswer(answer.data(), answer.size());
        if (a.kind == ServiceAnswer::Kind::End)
            return lines;
        if (a.kind == ServiceAnswer::Kind::Line) {
            lastProgress = now();
            // Stored before it is forwarded, so the result holds every line even after the sink
            // has returned false.
            lines.push_back(std::move(a.line));
            if (forward)
                forward = onLine(lines.back());
            continue;
        }
        // Reached only after a NothingYet answer, so the query itself has to return for the limit
        // to work. With a limit of 3 s and the last line at 10 s, an answer at 12 s asks again and
        // one at 13 s throws.
        if (now() - lastProgress >= limits.quietLimit)
            throw BackendError(std::string(step) +
                               " không hoàn tất: bộ máy Firebird ngừng trả lời (không có dòng kết quả mới trong " +
                               durationText(limits.quietLimit) + ")" +
                               (lines.empty() ? std::string() : " sau dòng \"" + lines.back() + "\""));
    }
}

// Picks the largest unit that divides evenly: 600000 ms gives "10 phút", 90000 ms "90 giây", 1500
// ms "1500 ms".
std::string durationText(std::chrono::milliseconds d)
{
    const long long ms = d.count();
    if (ms >= 60'000 && ms % 60'000 == 0)
        return std::to_string(ms / 60'000) + " phút";
    if (ms >= 1000 && ms % 1000 == 0)
        return std::to_string(ms / 1000) + " giây";
    return std::to_string(ms) + " ms";
}

} // namespace qen::script
