#pragma once

#include "common/dmdv_fields.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace qen {

// The fixed fields of a unit row (DmdvFields) as the dataset and the grid use them.
struct UnitFields : DmdvFields {
    static QString fieldName(int field);              // "TT", ...
    static int fieldIndex(const QString& name);       // -1 when not a field (e.g. MA_DVSDNS)
    static bool fieldVisible(int field);              // false for DULIEU
    static int fieldDisplayWidth(int field);          // characters: TT 20, names 60, DULIEU 10
    static int fieldMaxLength(int field);             // TEN_CQ1/2: kNameLength characters; 0 otherwise
};

// One unit as the list holds it: TT qint64, TEN_CQ1/TEN_CQ2 QString, DULIEU
// the blob's id as an 8-byte QByteArray (never its content); null is an
// invalid QVariant.
struct UnitRow {
    QVariant values[UnitFields::kFieldCount];
};

// Rows each in an allocation of its own, so that one keeps its address and a
// list of them moves without copying one.
using UnitRows = std::vector<std::unique_ptr<UnitRow>>;

// A field's value read as an integer: TT as it is, a name by its text.
// Throws the run time's conversion error for null ("Could not convert
// variant of type (Null) into type (Int64)") and for text that is no number.
qint64 fieldAsInt64(int field, const QVariant& value);
// As text: TT in decimal, names as they are; null and DULIEU read as empty.
QString fieldAsString(int field, const QVariant& value);

} // namespace qen
