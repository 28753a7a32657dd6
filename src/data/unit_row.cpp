/*
 * Answers questions about the fixed fields by index. Names come from one table, which serves both
 * directions of the lookup, and an index outside the fields gets an empty or zero answer.
 */
#include "unit_row.h"

namespace qen {

namespace {

QLatin1String nameOf(int field)
{
    const std::string_view name = UnitFields::kFieldNames[static_cast<size_t>(field)];
    return QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QString UnitFields::fieldName(int field)
{
    // The range check comes first because nameOf() indexes the table unchecked.
    return field >= 0 && field < kFieldCount ? QString(nameOf(field)) : QString();
}

int UnitFields::fieldIndex(const QString& name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (name.compare(nameOf(i), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool UnitFields::fieldVisible(int field)
{
    // Relies on DULIEU being numbered after the shown fields.
    return field >= 0 && field < DULIEU;
}

int UnitFields::fieldDisplayWidth(int field)
{
    switch (field) {
    case TT: return 20;
    case TEN_CQ1:
    case TEN_CQ2: return 60;
    case DULIEU: return 10;
    default: return 0;
    }
}

int UnitFields::fieldMaxLength(int field)
{
    return field == TEN_CQ1 || field == TEN_CQ2 ? kNameLength : 0;
}

} // namespace qen
