#pragma once

#include "fb_handle.h"

#include <firebird/Interface.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace qen {

// The fixed DMDV row (TT, TEN_CQ1, TEN_CQ2, DULIEU) as a Firebird message:
// the metadata and a buffer with a member and a null flag per field, laid
// out exactly as the engine lays out the metadata (checked when built).
//
// It has the shape that Firebird's FB_MESSAGE(DmdvRow, ThrowStatusWrapper,
// (FB_BIGINT, tt) (FB_INTL_VARCHAR(400, 4), ten_cq1) (FB_INTL_VARCHAR(400, 4),
// ten_cq2) (FB_BLOB, dulieu)) gives; that macro needs Boost's preprocessor
// headers, which the build does not carry, so the row is described here.
//
// Needs only Firebird's headers: the data layer and the sample-database tool
// both use it.
class DmdvRow {
public:
    static constexpr unsigned kNameBytes = 400; // 100 characters of UTF-8
    static constexpr unsigned kUtf8 = 4;        // Firebird's character set number
    enum Field : unsigned { kTT, kTEN_CQ1, kTEN_CQ2, kDULIEU, kFieldCount };

    struct Varchar {
        ISC_USHORT length;
        char str[kNameBytes];
    };
    struct Type {
        ISC_INT64 tt;
        ISC_SHORT ttNull;
        Varchar ten_cq1;
        ISC_SHORT ten_cq1Null;
        Varchar ten_cq2;
        ISC_SHORT ten_cq2Null;
        ISC_QUAD dulieu;
        ISC_SHORT dulieuNull;
    };

    DmdvRow(Firebird::ThrowStatusWrapper* status, Firebird::IMaster* master)
    {
        const fb::Handle<Firebird::IMetadataBuilder> builder(master->getMetadataBuilder(status, kFieldCount));
        builder->setType(status, kTT, SQL_INT64);
        builder->setLength(status, kTT, sizeof(ISC_INT64));
        builder->setScale(status, kTT, 0);
        for (unsigned f : {unsigned(kTEN_CQ1), unsigned(kTEN_CQ2)}) {
            builder->setType(status, f, SQL_VARYING);
            builder->setLength(status, f, kNameBytes);
            builder->setCharSet(status, f, kUtf8);
        }
        builder->setType(status, kDULIEU, SQL_BLOB);
        builder->setLength(status, kDULIEU, sizeof(ISC_QUAD));
        builder->setSubType(status, kDULIEU, 0);
        metadata_.reset(builder->getMetadata(status));
        for (unsigned f = 0; f < kFieldCount; ++f) {
            if (metadata_->getOffset(status, f) != offset(f) || metadata_->getNullOffset(status, f) != nullOffset(f))
                throw std::logic_error("DMDV row layout differs from the engine's");
        }
        clear();
    }
    Firebird::IMessageMetadata* getMetadata() const { return metadata_.get(); }
    // Every field null-free and zero.
    void clear() { std::memset(&data, 0, sizeof data); }
    Type* getData() { return &data; }
    const Type* getData() const { return &data; }
    Type* operator->() { return &data; }
    const Type* operator->() const { return &data; }

    // Where a field's value and its null flag sit in `data`.
    static unsigned offset(unsigned field)
    {
        static constexpr unsigned at[] = {offsetof(Type, tt), offsetof(Type, ten_cq1), offsetof(Type, ten_cq2),
                                          offsetof(Type, dulieu)};
        return at[field];
    }
    static unsigned nullOffset(unsigned field)
    {
        static constexpr unsigned at[] = {offsetof(Type, ttNull), offsetof(Type, ten_cq1Null),
                                          offsetof(Type, ten_cq2Null), offsetof(Type, dulieuNull)};
        return at[field];
    }
    static unsigned size(unsigned field)
    {
        static constexpr unsigned bytes[] = {sizeof(ISC_INT64), sizeof(Varchar), sizeof(Varchar), sizeof(ISC_QUAD)};
        return bytes[field];
    }

    Type data;

private:
    fb::Handle<Firebird::IMessageMetadata> metadata_;
};

} // namespace qen
