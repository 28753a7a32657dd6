/*
 * Masks password values with one case-insensitive replacement that keeps the key as typed.
 */
#include "bridge/password_mask.h"

#include <QRegularExpression>

namespace qen {

QString maskPasswords(const QString& text)
{
    // For example, Password=a''b;X=1 becomes Password=*****;X=1.
    static const QRegularExpression password(QStringLiteral(R"((password\s*=\s*)(?:[^;'"]|'')*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(password, QStringLiteral("\\1*****"));
    return masked;
}

} // namespace qen
