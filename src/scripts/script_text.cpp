#include "scripts/script_text.h"

#include <QStringList>

namespace qen {

QString quoteScriptText(const QString& value)
{
    // O'Neil becomes 'O''Neil', and an empty value becomes a pair of quotes.
    QString doubled = value;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

namespace {

QString parameters(const QString& password, const QString& options)
{
    return QStringLiteral("clientlib=") + kClientLibraryName + QStringLiteral(";Password=") + password
         + QStringLiteral("; User=SYSDBA; ") + options;
}

// Lines 4 to 8 are one quoted text: the block that forwards each progress line.
QString script(const QString& callLine)
{
    // The assignment to cbb has to precede callLine, which passes cbb by name.
    const QStringList lines{
        QStringLiteral("execute ibeblock"),
        QStringLiteral("   as"),
        QStringLiteral("   begin"),
        QStringLiteral("       cbb = 'execute ibeblock (LogMessage variant)"),
        QStringLiteral("         as"),
        QStringLiteral("         begin"),
        QStringLiteral("           ibec_progress(LogMessage);"),
        QStringLiteral("         end';"),
        callLine,
        QStringLiteral("    end"),
    };
    return lines.join(u'\r');
}

} // namespace

bool parametersCanCarry(const QString& password)
{
    // Also keeps front() and back() below from being called on an empty string.
    if (password.isEmpty())
        return true;
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    if (blank(password.front()) || blank(password.back()))
        return false;
    // A space inside passes, a tab does not: "a b" is accepted, "a;b" refused.
    for (const QChar c : password) {
        if (c == u';' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString backupParameters(const QString& password)
{
    return parameters(password, QStringLiteral("G; L; IG;"));
}

QString restoreParameters(const QString& password)
{
    return parameters(password, QStringLiteral("C; REP; O;"));
}

QString backupScript(const QString& databasePath, const QString& backupPath, const QString& password)
{
    // The parameter string is quoted as a whole, so a quote in the password is doubled here and
    // must not be doubled earlier.
    return script(QStringLiteral("      ibec_BackupDatabase(") + quoteScriptText(databasePath) + u','
                  + quoteScriptText(backupPath) + QStringLiteral(", ")
                  + quoteScriptText(backupParameters(password)) + QStringLiteral(",cbb);"));
}

QString restoreScript(const QString& backupPath, const QString& databasePath, const QString& password)
{
    // Source first, as in the backup, so the two paths change places.
    return script(QStringLiteral("      ibec_RestoreDatabase(") + quoteScriptText(backupPath) + u','
                  + quoteScriptText(databasePath) + QStringLiteral(", ")
                  + quoteScriptText(restoreParameters(password)) + QStringLiteral(",cbb);"));
}

} // namespace qen
