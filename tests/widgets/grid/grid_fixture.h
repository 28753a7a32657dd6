#pragma once

#include "data/connection.h"
#include "data/dataset.h"
#include "common/dialogs.h"
#include "data/transaction.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>

namespace qen::test {

// A password made up for tests; embedded mode does not check it.
inline const QString kTestPassword = QStringLiteral("grid-test-pw-41d");

// A fresh sample unit database made by make_sample_db; false (with a
// warning) when the tool fails.
bool makeSampleDb(const QString& path, int units, int seed = 3);

// cnn, Trans and qdmdv as the window holds them, over one file.
struct Session {
    TConnection cnn;
    TTransaction trans{cnn};
    TUnitDataSet qdmdv{cnn, trans};

    explicit Session(const QString& path)
    {
        cnn.setDatabase(path);
        cnn.setPassword(kTestPassword);
    }
    void open()
    {
        cnn.open();
        qdmdv.open();
    }
    void close() { cnn.close(); }
    int rowOf(qint64 tt) const;
};

// What a fresh connection finds in the file: TT -> TEN_CQ1.
QMap<qint64, QString> storedNames(const QString& path);

// Runs isql-fb on the file (which no attachment of this process may hold).
QString runIsql(const QString& path, const QString& input);

// Answers the grid's questions as told, and keeps them.
class RecordingDialogs : public Dialogs {
public:
    bool answer = true;
    QStringList questions;
    QStringList messages;

    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString&, const QString& text) override { messages << text; }
    bool confirm(const QString& text) override
    {
        questions << text;
        return answer;
    }
};

// The error route as the window would give it: keeps the texts.
struct ErrorRecorder {
    QStringList texts;
    void operator()(const std::exception& e) { texts << QString::fromUtf8(e.what()); }
};

} // namespace qen::test
