#include "data/unit_row.h"

#include "common/errors.h"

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


qint64 fieldAsInt64(int field, const QVariant& value)
{
    if (!value.isValid())
        throw Error(QStringLiteral("Could not convert variant of type (Null) into type (Int64)"));
    if (field == UnitFields::TT)
        return value.toLongLong();
    bool ok = false;
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("Could not convert variant of type (UnicodeString) into type (Int64)"));
    return n;
}

QString fieldAsString(int field, const QVariant& value)
{
    if (!value.isValid() || field == UnitFields::DULIEU)
        return {};
    return field == UnitFields::TT ? QString::number(value.toLongLong()) : value.toString();
}

} // namespace qen
