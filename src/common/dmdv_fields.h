#pragma once

#include <array>
#include <string_view>

namespace qen {

// The fixed fields of a DMDV row, in the order that the row message
// (fb/dmdv_message.h), the unit dataset and the grid all hold them.
struct DmdvFields {
    enum Field : int { TT, TEN_CQ1, TEN_CQ2, DULIEU };
    static constexpr int kFieldCount = 4;
    static constexpr std::array<std::string_view, kFieldCount> kFieldNames{"TT", "TEN_CQ1", "TEN_CQ2", "DULIEU"};

    // TEN_CQ1 and TEN_CQ2 hold this many characters; in UTF-8 a character
    // takes up to 4 bytes.
    static constexpr int kNameLength = 100;
    static constexpr unsigned kNameBytes = 4 * kNameLength;
};

} // namespace qen
