/*
 * Runs checkPackageRecords() over real packages in a temporary folder: ones that must pass, ones
 * damaged byte by byte, and ones without exactly the expected entry. pack() builds a package with
 * Zipper, and failure() turns the outcome into a text, so that an empty string means the package
 * was accepted.
 */
#include "package_reader.h"

#include "archive_core/deflate_settings.h"
#include "common/errors.h"
#include "archive/package_records.h"
#include "archive/zipper.h"

#include <QFile>
#include <QTemporaryDir>

#include "spawned_program.h"

#include <gtest/gtest.h>

#include <functional>

namespace qen {
namespace {

using namespace qen::test;

const QString kName = QStringLiteral("ZAVEZO10.E");

// GoogleTest makes a new fixture for each test, so each has its own folder, removed along with the
// fixture.
class PackageRecordsTest : public ::testing::Test {
protected:
    // Source and package paths are the same on every call, so a later call replaces the earlier
    // package. The source file stays behind, and tests use it again afterwards.
    QString pack(const QByteArray& data, bool removable = false)
    {
        const QString source = dir.filePath(kName);
        writeFile(source, data);
        const QString package = dir.filePath(QStringLiteral("QEN10LIC.ZIP"));
        QFile::remove(package);
        Zipper zip([removable](const QString&) { return removable; });
        zip.setFileName(package);
        EXPECT_TRUE(zip.addFile(source));
        zip.save();
        return package;
    }

    // Only Error counts as a finding; an exception of another kind escapes and fails the test.
    static QString failure(const QString& package, const QString& name = kName)
    {
        try {
            checkPackageRecords(package, name);
        } catch (const Error& e) {
            return e.text();
        }
        return {};
    }

    QTemporaryDir dir;
};

TEST_F(PackageRecordsTest, PackagesAsWrittenPass)
{
    const struct {
        const char* label;
        QByteArray data;
        bool removable;
    } cases[] = {
        {"deflated over several blocks", compressibleData(qsizetype(kDeflateBlockBytes) * 3 + 5), false},
        {"stored", randomData(100000, 4), false},
        {"empty", QByteArray(), false},
        {"behind the split marker", compressibleData(100000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failure(pack(c.data, c.removable)), QString());
    }

    // A package of another writer's making, with its own extra fields.
    const QString other = dir.filePath(QStringLiteral("other.zip"));
    // Packs the source left by the last case above. -j drops the folders, so the entry is called
    // just ZAVEZO10.E, the name failure() looks for.
    const qen::test::Spawned zip = qen::test::spawnProgram(
        QStringLiteral("zip"), {QStringLiteral("-1"), QStringLiteral("-q"), QStringLiteral("-j"), other, dir.filePath(kName)});
    ASSERT_EQ(zip.exitCode, 0) << zip.output.toStdString();
    EXPECT_EQ(failure(other), QString());
}

TEST_F(PackageRecordsTest, DamageIsFound)
{
    const QByteArray data = compressibleData(200000);
    const QByteArray good = fileBytes(pack(data));
    // A local header has 30 fixed bytes, followed by the name: 30 + 10 + 40 puts the change at
    // offset 80.
    const qsizetype dataAt = 30 + kName.size() + 40; // well inside the deflated data
    // Offsets count from the local header at the start of the file: byte 8 is the low byte of the
    // compression method, where 0 means stored, and byte 30 is the first letter of the name. Each
    // function takes its bytes by value, so `good` stays intact for the next case.
    const struct {
        const char* label;
        std::function<QByteArray(QByteArray)> damage;
    } cases[] = {
        {"cut short", [](QByteArray b) { return b.left(b.size() / 2); }},
        {"a byte more in the data", [&](QByteArray b) { return b.insert(dataAt, 'x'); }},
        {"a byte less in the data", [&](QByteArray b) { return b.remove(dataAt, 1); }},
        {"local header says stored", [](QByteArray b) { b[8] = 0; return b; }},
        {"local header names another file", [](QByteArray b) { b[30] = 'Y'; return b; }},
        {"no archive at all", [](QByteArray b) { return QByteArray(b.size(), 'x'); }},
    };
    const QString package = dir.filePath(QStringLiteral("QEN10LIC.ZIP"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(package, c.damage(good));
        const QString why = failure(package);
        // Only the start of the message is compared, since the reason after it differs with the
        // damage.
        EXPECT_TRUE(why.startsWith(QStringLiteral("File nén %1 bị hỏng: ").arg(package))) << why.toStdString();
    }
}

TEST_F(PackageRecordsTest, OnlyOneEntryOfThatName)
{
    // A package whose single entry has another name is refused, and the message must say which
    // name was wanted.
    const QString package = pack(compressibleData(5000));
    EXPECT_TRUE(failure(package, QStringLiteral("OTHER.E")).contains(QStringLiteral("OTHER.E")));

    const QString two = dir.filePath(QStringLiteral("two.zip"));
    writeFile(dir.filePath(QStringLiteral("OTHER.E")), compressibleData(100));
    Zipper zip;
    zip.setFileName(two);
    ASSERT_TRUE(zip.addFile(dir.filePath(kName)));
    ASSERT_TRUE(zip.addFile(dir.filePath(QStringLiteral("OTHER.E"))));
    zip.save();
    // The wanted entry is present here, yet a second one beside it is enough for refusal.
    EXPECT_TRUE(failure(two).contains(QStringLiteral("đúng một mục")));
}

} // namespace
} // namespace qen
