#pragma once

#include "data/connection.h"
#include "data/dataset.h"
#include "common/errors.h"
#include "sample_db.h"
#include "data/transaction.h"

#include <QList>

#include <algorithm>
#include <QString>

namespace qen::test {

// The text of the Error that f throws, or a marker when it throws none.
template <class F>
QString errorOf(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

// cnn, Trans and qdmdv as the window holds them, over one file.
struct Session {
    TConnection cnn;
    TTransaction trans{cnn};
    TUnitDataSet qdmdv{cnn, trans};

    explicit Session(const QString& path = QString())
    {
        cnn.setDatabase(path);
        cnn.setPassword(kTestPassword);
    }
    void open()
    {
        cnn.open();
        qdmdv.open();
    }
    QList<qint64> tts()
    {
        QList<qint64> out;
        for (int r = 0; r < qdmdv.rowCount(); ++r)
            out << qdmdv.value(r, TUnitDataSet::TT).toLongLong();
        return out;
    }
    int rowOf(qint64 tt)
    {
        for (int r = 0; r < qdmdv.rowCount(); ++r)
            if (qdmdv.value(r, TUnitDataSet::TT).toLongLong() == tt)
                return r;
        return -1;
    }
};

// The TT values a fresh connection finds in the file, in ascending order.
inline QList<qint64> storedTts(const QString& path)
{
    Session s(path);
    s.open();
    QList<qint64> out = s.tts();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace qen::test
