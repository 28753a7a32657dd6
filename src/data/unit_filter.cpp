#include "data/unit_filter.h"

namespace qen {

QString unitDisplayText(int field, const QVariant& value)
{
    if (!value.isValid())
        return {};
    switch (field) {
    case UnitFields::TT: return QString::number(value.toLongLong());
    case UnitFields::DULIEU: return QStringLiteral("(BLOB)");
    default: return value.toString();
    }
}

bool unitRowPasses(const UnitRow& row, const QString& filterText)
{
    if (filterText.isEmpty())
        return true;
    const QString text = filterText.normalized(QString::NormalizationForm_C);
    for (int f = 0; f < UnitFields::kFieldCount; ++f) {
        if (!UnitFields::fieldVisible(f))
            continue;
        if (unitDisplayText(f, row.values[f]).normalized(QString::NormalizationForm_C).contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace qen
