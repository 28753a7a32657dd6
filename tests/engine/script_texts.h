/*
 * Builds the script texts that the engine tests run. A parameter string is made first and handed
 * over unquoted, because the script builders quote it together with the file names; quoting it
 * earlier would double its quotes twice. The finished call line is then set into a fixed block
 * around it. Nothing is shared between calls.
 */
#pragma once

// The backup and restore scripts exactly as the program sends them: ten lines,
// each ended by CR LF, values quoted with their single quotes doubled.

#include <string>

namespace qen::test {

inline std::string quoted(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

inline std::string programScript(const std::string& callLine)
{
    // The null entry marks the place of the call line. The quote opened after "cbb = " closes only
    // at "end';", so the line breaks between them are part of that string value.
    const char* const lines[] = {
        "execute ibeblock",
        "   as",
        "   begin",
        "       cbb = 'execute ibeblock (LogMessage variant)",
        "         as",
        "         begin",
        "           ibec_progress(LogMessage);",
        "         end';",
        nullptr,
        "    end",
    };
    std::string text;
    for (const char* line : lines)
        text += (line ? std::string(line) : callLine) + "\r\n";
    return text;
}

inline std::string backupParams(const std::string& password, const std::string& options = "G; L; IG;")
{
    return "clientlib=libfbclient.so.2;Password=" + password + "; User=SYSDBA; " + options;
}

inline std::string restoreParams(const std::string& password, const std::string& options = "C; REP; O;")
{
    return "clientlib=libfbclient.so.2;Password=" + password + "; User=SYSDBA; " + options;
}

inline std::string backupScript(const std::string& database, const std::string& backup, const std::string& params)
{
    return programScript("      ibec_BackupDatabase(" + quoted(database) + "," + quoted(backup) + ", " +
                         quoted(params) + ",cbb);");
}

// The backup file comes first here and the database second, the reverse of backupScript.
inline std::string restoreScript(const std::string& backup, const std::string& database, const std::string& params)
{
    return programScript("      ibec_RestoreDatabase(" + quoted(backup) + "," + quoted(database) + ", " +
                         quoted(params) + ",cbb);");
}

} // namespace qen::test
