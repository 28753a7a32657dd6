/*
 * Turns typed input into the value the list stores: DULIEU is refused, null stays null, and the
 * rest goes to the TT or the name conversion, each of which throws an Error with the user's text
 * when the input does not fit.
 */
#include "data/field_input.h"

#include "common/errors.h"
#include "data/unit_row.h"

namespace qen {

namespace {

[[noreturn]] void notAnInteger(const QVariant& input)
{
    throw Error(QStringLiteral("'%1' không phải là số nguyên hợp lệ cho trường TT").arg(input.toString()));
}

QVariant ttFromInput(const QVariant& input)
{
    bool ok = false;
    if (input.typeId() != QMetaType::QString) {
        const qint64 n = input.toLongLong(&ok);
        if (!ok)
            notAnInteger(input);
        return QVariant::fromValue<qint64>(n);
    }
    // " 12 " gives 12, blanks alone give null, and "1a" throws with the text as typed, untrimmed.
    const QString text = input.toString().trimmed();
    if (text.isEmpty())
        return {};
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        notAnInteger(input);
    return QVariant::fromValue<qint64>(n);
}

QVariant nameFromInput(int field, const QVariant& input)
{
    const QString text = input.toString();
    // Counts code points, not UTF-16 units, so a character that takes two units in a QString
    // counts as one.
    const qsizetype chars = text.toUcs4().size();
    if (chars > UnitFields::fieldMaxLength(field))
        throw Error(QStringLiteral("%1 dài tối đa %2 ký tự, giá trị nhập có %3 ký tự")
                        .arg(UnitFields::fieldName(field))
                        .arg(UnitFields::fieldMaxLength(field))
                        .arg(chars));
    return text;
}

} // namespace

QVariant fieldValueFromInput(int field, const QVariant& input)
{
    if (field == UnitFields::DULIEU)
        throw Error(QStringLiteral("Trường DULIEU không sửa được trong danh sách"));
    if (!input.isValid() || input.isNull())
        return {};
    return field == UnitFields::TT ? ttFromInput(input) : nameFromInput(field, input);
}

} // namespace qen
