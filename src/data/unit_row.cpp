#include "unit_row.h"

namespace qen {

namespace {

const char* const kFieldNames[UnitFields::kFieldCount] = {"TT", "TEN_CQ1", "TEN_CQ2", "DULIEU"};
constexpr int kNameLength = 100;

} // namespace

QString UnitFields::fieldName(int field)
{
    return field >= 0 && field < kFieldCount ? QString::fromLatin1(kFieldNames[field]) : QString();
}

int UnitFields::fieldIndex(const QString& name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (name.compare(QLatin1String(kFieldNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool UnitFields::fieldVisible(int field)
{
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
