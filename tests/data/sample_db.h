#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qen::test {

// A fresh sample unit database made by the make_sample_db tool.
void makeSampleDb(const QString& path, int units, int blobBytes = 256, int seed = 1);

// Runs isql-fb on the file with the given input; returns its standard output.
// Fails the test when isql-fb cannot run or reports an error.
QString runIsql(const QString& path, const QString& input);

// Creates an empty database with the given DDL, through isql-fb.
void makeDbWithDdl(const QString& path, const QString& ddl);

// Runs a program to its end (at most two minutes); returns its merged output
// and, when asked, its exit code.
QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr);

// SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileHash(const QString& path);

// TT, TEN_CQ1, the length and the hash of DULIEU of every unit, through isql-fb,
// in one line: what a copy must hold to be the same units.
QString unitsDigest(const QString& path);

// A password made up for tests; embedded mode does not check it.
inline const QString kTestPassword = QStringLiteral("test-pw-7c1e");

} // namespace qen::test
