#include "data/fb_call.h"

namespace qen {

QString engineErrorText(Firebird::IMaster* master, Firebird::IStatus* status)
{
    char text[4096];
    master->getUtilInterface()->formatStatus(text, sizeof text, status);
    return QString::fromUtf8(text).trimmed();
}

EngineError engineError(Firebird::IMaster* master, Firebird::IStatus* status)
{
    constexpr long kIoError = 335544344; // isc_io_error: I/O error during "<operation>" for file "<file>"
    std::vector<long> codes;
    QString ioOperation;
    const intptr_t* v = status->getErrors();
    // Pairs of kind and value; a string with its length takes three.
    while (v && v[0] != isc_arg_end) {
        if (v[0] == isc_arg_gds) {
            codes.push_back(static_cast<long>(v[1]));
            if (v[1] == kIoError && v[2] == isc_arg_string)
                ioOperation = QString::fromUtf8(reinterpret_cast<const char*>(v[3]));
        }
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return EngineError(engineErrorText(master, status), std::move(codes), std::move(ioOperation));
}

bool EngineError::notADatabase() const
{
    // The engine's codes (iberror.h) for a file it cannot read as a database.
    static constexpr long kNoDatabase[] = {
        335544323, // isc_bad_db_format: file is not a valid database
        335544335, // isc_db_corrupt: database file appears corrupt
        335544379, // isc_wrong_ods: unsupported on-disk structure
        335544394, // isc_badodsver
        335544403, // isc_badpagtyp: page of the wrong type
        335544649, // isc_bad_checksum
        335544736, // isc_io_read_err
    };
    // The file ends before its pages do ("File size is less than expected").
    if (ioOperation_ == QLatin1String("read") || ioOperation_ == QLatin1String("ReadFile"))
        return true;
    for (long code : codes_)
        for (long known : kNoDatabase)
            if (code == known)
                return true;
    return false;
}

} // namespace qen
