#pragma once

#include "common/dmdv_fields.h"

#include <firebird/Interface.h>
#include <firebird/Message.h>

#include <cstddef>
#include <stdexcept>
#include <type_traits>

namespace qen {

// The fixed DMDV row as a Firebird message, its members in the order of
// DmdvFields: its metadata and a buffer with a member and a null flag per
// field. Names are UTF-8 (character set 4). Headers only, so the data layer
// and the sample-database tool share it.
FB_MESSAGE(DmdvRow, Firebird::ThrowStatusWrapper,
           (FB_BIGINT, tt)
           (FB_INTL_VARCHAR(DmdvFields::kNameBytes, 4), ten_cq1)
           (FB_INTL_VARCHAR(DmdvFields::kNameBytes, 4), ten_cq2)
           (FB_BLOB, dulieu));

namespace dmdv {

inline constexpr unsigned kFieldCount = DmdvFields::kFieldCount;

using Varchar = decltype(DmdvRow::Type::ten_cq1);
static_assert(std::is_same_v<Varchar, decltype(DmdvRow::Type::ten_cq2)>);
inline constexpr unsigned kNameBytes = DmdvFields::kNameBytes;
static_assert(sizeof(Varchar::str) == kNameBytes);

// Where a field's value and its null flag sit in DmdvRow::Type, and how many
// bytes the value takes.
inline unsigned offset(unsigned field)
{
    using T = DmdvRow::Type;
    static constexpr unsigned at[kFieldCount] = {offsetof(T, tt), offsetof(T, ten_cq1), offsetof(T, ten_cq2),
                                                 offsetof(T, dulieu)};
    return at[field];
}
inline unsigned nullOffset(unsigned field)
{
    using T = DmdvRow::Type;
    static constexpr unsigned at[kFieldCount] = {offsetof(T, ttNull), offsetof(T, ten_cq1Null),
                                                 offsetof(T, ten_cq2Null), offsetof(T, dulieuNull)};
    return at[field];
}
inline unsigned size(unsigned field)
{
    static constexpr unsigned bytes[kFieldCount] = {sizeof(ISC_INT64), sizeof(Varchar), sizeof(Varchar),
                                                    sizeof(ISC_QUAD)};
    return bytes[field];
}

// The buffer goes to the engine as it is, read by the metadata's offsets:
// both must place every field alike, or values land in the wrong field.
inline void checkLayout(Firebird::ThrowStatusWrapper* status, const DmdvRow& row)
{
    Firebird::IMessageMetadata* meta = row.getMetadata();
    if (meta->getCount(status) != kFieldCount || meta->getMessageLength(status) > sizeof(DmdvRow::Type))
        throw std::logic_error("DMDV row layout differs from the engine's");
    for (unsigned f = 0; f < kFieldCount; ++f) {
        if (meta->getOffset(status, f) != offset(f) || meta->getNullOffset(status, f) != nullOffset(f))
            throw std::logic_error("DMDV row layout differs from the engine's");
    }
}

} // namespace dmdv

} // namespace qen
