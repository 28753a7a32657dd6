#include "archive_core/incompressible.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qen {

namespace {

constexpr double kBoundBits = 7.9;

// n * log2(n) for every count a piece can give.
const std::array<float, kJudgedPieceBytes + 1>& countBits()
{
    static const auto table = [] {
        std::array<float, kJudgedPieceBytes + 1> t {};
        for (size_t n = 1; n < t.size(); ++n)
            t[n] = static_cast<float>(double(n) * std::log2(double(n)));
        return t;
    }();
    return table;
}

} // namespace

bool looksIncompressible(const unsigned char* data, size_t size)
{
    if (size == 0 || size > kJudgedPieceBytes)
        return false;
    // Four histograms, so that runs of one byte value do not stall on one counter.
    std::uint16_t counts[4][256] = {};
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < size; ++i)
        ++counts[0][data[i]];

    // Entropy = log2(size) - sum(n log2 n) / size, so the test needs no division.
    const auto& bits = countBits();
    double sum = 0;
    for (int v = 0; v < 256; ++v)
        sum += bits[size_t(counts[0][v]) + counts[1][v] + counts[2][v] + counts[3][v]];
    return sum < double(size) * (std::log2(double(size)) - kBoundBits);
}

} // namespace qen
