#pragma once

#include <QString>
#include <QVariant>

namespace qen {

// The fixed fields of a unit row, in the order the dataset and the grid use.
struct UnitFields {
    enum Field : int { TT = 0, TEN_CQ1 = 1, TEN_CQ2 = 2, DULIEU = 3 };
    static constexpr int kFieldCount = 4;

    static QString fieldName(int field);              // "TT", ...
    static int fieldIndex(const QString& name);       // -1 when not a field (e.g. MA_DVSDNS)
    static bool fieldVisible(int field);              // false for DULIEU
    static int fieldDisplayWidth(int field);          // characters: TT 20, names 60, DULIEU 10
    static int fieldMaxLength(int field);             // TEN_CQ1/2: 100 characters; 0 otherwise
};

// One unit as the list holds it: TT qint64, TEN_CQ1/TEN_CQ2 QString, DULIEU
// the blob's id as an 8-byte QByteArray (never its content); null is an
// invalid QVariant.
struct UnitRow {
    QVariant values[UnitFields::kFieldCount];
};

} // namespace qen
