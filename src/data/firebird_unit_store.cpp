/*
 * Runs the unit list's statements against Firebird. readAll starts the transaction and decodes
 * every row into memory; insert, update and remove all go through send, which prepares a statement
 * on first use, encodes the rows into two shared row messages, copies the fields its parameters
 * name into the statement's own buffer and compares the affected count with the expected one. A
 * differing count rolls back; otherwise the work is committed at once, unless holdCommits has put
 * that off until commitHeld. send starts no transaction itself, so one must already be running.
 */
#include "data/firebird_unit_store.h"

#include "data/connection.h"
#include "common/fb/dmdv_message.h"
#include "common/errors.h"
#include "data/fb_call.h"
#include "fb_handle.h"
#include "data/named_params.h"
#include "data/transaction.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QHashFunctions>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace Firebird;

namespace qen {

// Columns are found by name in fieldColumns, so their order in the table does not matter and
// further columns are passed over.
const QString FirebirdUnitStore::kSelectSql = QStringLiteral("SELECT * FROM DMDV");
const QString FirebirdUnitStore::kInsertSql = QStringLiteral("INSERT INTO DMDV\n"
                                                             "  (TT, TEN_CQ1, TEN_CQ2, DULIEU)\n"
                                                             "VALUES\n"
                                                             "  (:TT, :TEN_CQ1, :TEN_CQ2, :DULIEU)");
// Old_TT carries the TT as read, so an edit of TT itself still finds its row: changing 5 to 7
// sends TT = 7 where TT = 5.
const QString FirebirdUnitStore::kUpdateSql = QStringLiteral("UPDATE DMDV\n"
                                                             "SET\n"
                                                             "  TT = :TT, TEN_CQ1 = :TEN_CQ1, TEN_CQ2 = :TEN_CQ2, DULIEU = :DULIEU\n"
                                                             "WHERE\n"
                                                             "  TT = :Old_TT");
const QString FirebirdUnitStore::kDeleteSql = QStringLiteral("DELETE FROM DMDV\n"
                                                             "WHERE\n"
                                                             "  TT = :Old_TT");

namespace {

using F = UnitFields;

// How the grid's data layer would name a column type it did not expect.
QString typeName(unsigned type, int scale, int subType, unsigned charSet)
{
    switch (type) {
    // Firebird gives the scale of a decimal column as a negative number, hence the test for
    // nonzero: NUMERIC(9,2) arrives as SQL_LONG with scale -2 and is named BCD.
    case SQL_SHORT: return scale ? QStringLiteral("BCD") : QStringLiteral("SmallInt");
    case SQL_LONG: return scale ? QStringLiteral("BCD") : QStringLiteral("Integer");
    case SQL_INT64: return scale ? QStringLiteral("FMTBcd") : QStringLiteral("LargeInt");
    case SQL_FLOAT: return QStringLiteral("Single");
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QStringLiteral("Float");
    case SQL_TIMESTAMP: return QStringLiteral("DateTime");
    case SQL_TYPE_DATE: return QStringLiteral("Date");
    case SQL_TYPE_TIME: return QStringLiteral("Time");
    case SQL_BOOLEAN: return QStringLiteral("Boolean");
    case SQL_TEXT: return charSet == 1 ? QStringLiteral("Bytes") : QStringLiteral("FixedWideChar");
    case SQL_VARYING: return charSet == 1 ? QStringLiteral("VarBytes") : QStringLiteral("WideString");
    case SQL_BLOB: return subType == 1 ? QStringLiteral("WideMemo") : QStringLiteral("Blob");
    default: return QStringLiteral("Unknown");
    }
}

// Column lengths come in bytes; dividing by this gives characters, so 400 bytes in set 4 are 100
// characters. Sets not listed count as one byte per character.
unsigned bytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case 3: return 3; // UNICODE_FSS
    case 4: return 4; // UTF8
    default: return 1;
    }
}

void setName(dmdv::Varchar& to, ISC_SHORT& null, const QVariant& v, int field)
{
    // In a Firebird message a null flag of -1 means null and 0 means a value. Text bytes beyond
    // `length` are left as they were, since the length tells the engine where the text ends.
    null = v.isValid() ? 0 : -1;
    to.length = 0;
    if (!v.isValid())
        return;
    const QByteArray text = v.toString().toUtf8();
    // Measured in UTF-8 bytes, not characters, and before the memcpy, because the text room in the
    // message has a fixed size.
    if (static_cast<unsigned>(text.size()) > dmdv::kNameBytes)
        throw Error(QStringLiteral("Giá trị của %1 quá dài").arg(F::fieldName(field)));
    to.length = static_cast<ISC_USHORT>(text.size());
    std::memcpy(to.str, text.constData(), static_cast<size_t>(text.size()));
}

// Writes the value and null flag of every field, because the message is reused from one statement
// to the next and would otherwise carry over the previous row's.
void encode(const UnitRow& row, DmdvRow& m)
{
    const QVariant& tt = row.values[F::TT];
    m->ttNull = tt.isValid() ? 0 : -1;
    m->tt = tt.isValid() ? tt.toLongLong() : 0;
    setName(m->ten_cq1, m->ten_cq1Null, row.values[F::TEN_CQ1], F::TEN_CQ1);
    setName(m->ten_cq2, m->ten_cq2Null, row.values[F::TEN_CQ2], F::TEN_CQ2);
    const QVariant& blob = row.values[F::DULIEU];
    m->dulieuNull = blob.isValid() ? 0 : -1;
    std::memset(&m->dulieu, 0, sizeof m->dulieu);
    if (blob.isValid()) {
        const QByteArray id = blob.toByteArray();
        // The id is copied as raw bytes, so anything but exactly the size of an ISC_QUAD is
        // refused before the memcpy reads from it.
        if (id.size() != static_cast<qsizetype>(sizeof(ISC_QUAD)))
            throw Error(QStringLiteral("Mã dữ liệu của DULIEU không hợp lệ"));
        std::memcpy(&m->dulieu, id.constData(), sizeof(ISC_QUAD));
    }
}

// UTF-8 decoded into a string of its own length. QString::fromUtf8 keeps room
// for as many characters as the text has bytes, which a million Vietnamese
// names pay for in tens of MB. Invalid bytes come out as fromUtf8 gives them.
class ExactUtf8 {
public:
    // UTF-8 of n bytes never decodes to more than n UTF-16 units (three bytes can make one unit,
    // four make two), so size + 1 is room enough. The scratch buffer only grows, so names no
    // longer than the longest so far cost it no allocation.
    QString operator()(const char* bytes, qsizetype size)
    {
        // Never empty: an empty name stays an empty string, not a null one.
        if (scratch_.size() < static_cast<size_t>(size) + 1)
            scratch_.resize(static_cast<size_t>(size) + 1);
        const QChar* end = decoder_.appendToBuffer(scratch_.data(), QByteArrayView(bytes, size));
        return QString(scratch_.data(), end - scratch_.data());
    }

private:
    // Stateless, so a name that ends in the middle of a character leaves nothing behind to be
    // joined to the next name.
    QStringDecoder decoder_ {QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::vector<QChar> scratch_;
};

// A name met again shares the string made for it (implicitly shared, so an
// edit of one row's copy detaches): the body a unit belongs to (TEN_CQ2)
// repeats over many units. A small table of the names last met, by their
// bytes, so that a name met once costs a hash and nothing kept.
class SharedNames {
public:
    QString operator()(const char* bytes, qsizetype size)
    {
        Entry& e = entries_[qHashBits(bytes, static_cast<size_t>(size)) & (kSlots - 1)];
        // Two names can fall in the same slot, so the bytes decide; a different name takes the
        // slot over, while rows already holding the old string keep it. `filled` tells an unused
        // slot from one that holds the empty name: without it, the first empty name would match
        // the unused slot's empty bytes and come back as a null string.
        if (!e.filled || std::string_view(e.bytes) != std::string_view(bytes, static_cast<size_t>(size))) {
            e.bytes.assign(bytes, static_cast<size_t>(size));
            e.text = utf8_(bytes, size);
            e.filled = true;
        }
        return e.text;
    }

private:
    // Must be a power of two: the hash is masked with kSlots - 1, here 4095, to pick a slot from 0
    // to 4095.
    static constexpr size_t kSlots = 4096;
    struct Entry {
        bool filled = false;
        std::string bytes;
        QString text;
    };
    ExactUtf8 utf8_;
    std::vector<Entry> entries_ = std::vector<Entry>(kSlots);
};

UnitRow decode(const DmdvRow& m, SharedNames& names)
{
    UnitRow row;
    // A field flagged null leaves its QVariant invalid, which is how the list keeps null; an empty
    // name becomes a valid, empty string instead.
    if (!m->ttNull)
        row.values[F::TT] = QVariant::fromValue<qint64>(m->tt);
    if (!m->ten_cq1Null)
        row.values[F::TEN_CQ1] = names(m->ten_cq1.str, m->ten_cq1.length);
    if (!m->ten_cq2Null)
        row.values[F::TEN_CQ2] = names(m->ten_cq2.str, m->ten_cq2.length);
    // This QByteArray constructor copies the bytes, so the row does not point into the message
    // that the next fetch overwrites.
    if (!m->dulieuNull)
        row.values[F::DULIEU] = QByteArray(reinterpret_cast<const char*>(&m->dulieu), sizeof(ISC_QUAD));
    return row;
}

// Copies one field's value and null flag between two message buffers.
void copyField(unsigned char* to, unsigned toOffset, unsigned toNull, const unsigned char* from, unsigned fromOffset,
               unsigned fromNull, unsigned field)
{
    // Moves the field's full size without looking at the value, so both buffers must describe the
    // field with the same type and length. For a name that covers the length and all of the text
    // room.
    std::memcpy(to + toOffset, from + fromOffset, dmdv::size(field));
    std::memcpy(to + toNull, from + fromNull, sizeof(ISC_SHORT));
}

// The query's output column of each fixed field, -1 where it has none; the
// first of that name when several share it.
using FieldColumns = std::array<int, F::kFieldCount>;

FieldColumns fieldColumns(ThrowStatusWrapper& st, IMessageMetadata* meta)
{
    FieldColumns column;
    column.fill(-1);
    const unsigned count = meta->getCount(&st);
    for (unsigned i = 0; i < count; ++i) {
        const int f = F::fieldIndex(QString::fromUtf8(meta->getField(&st, i)));
        if (f >= 0 && column[f] < 0)
            column[f] = static_cast<int>(i);
    }
    return column;
}

// Why the query's column cannot hold the field as the row message does, or
// empty when it can: the message's type, an integer also with its scale, a
// name in any character set but bytes and of the names' length.
QString columnMismatch(ThrowStatusWrapper& st, IMessageMetadata* meta, int column, IMessageMetadata* rowMeta,
                       int field)
{
    if (column < 0)
        return QStringLiteral("Field '%1' not found").arg(F::fieldName(field));
    const unsigned i = static_cast<unsigned>(column);
    const unsigned f = static_cast<unsigned>(field);
    // The lowest bit of a Firebird type code only says whether the column may be null. Masked off,
    // a NOT NULL column and a nullable one compare as equal.
    const unsigned type = meta->getType(&st, i) & ~1u;
    const unsigned wanted = rowMeta->getType(&st, f) & ~1u;
    const int scale = meta->getScale(&st, i);
    const unsigned charSet = meta->getCharSet(&st, i);
    // The scale matters for integers because the raw number is copied: in a NUMERIC(18,2) column
    // 1.50 is stored as 150 and would be read as TT 150.
    const bool fits = type == wanted && (type != SQL_INT64 || scale == rowMeta->getScale(&st, f))
                   && (type != SQL_VARYING || charSet != 1);
    if (!fits)
        return QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
            .arg(F::fieldName(field),
                 typeName(wanted, rowMeta->getScale(&st, f), rowMeta->getSubType(&st, f), rowMeta->getCharSet(&st, f)),
                 typeName(type, scale, meta->getSubType(&st, i), charSet));
    if (type == SQL_VARYING) {
        // 400 bytes in UTF8 and 100 bytes in a single-byte set both come to 100 characters, so the
        // comparison does not depend on how the column is encoded.
        const unsigned chars = meta->getLength(&st, i) / bytesPerChar(charSet);
        if (chars != static_cast<unsigned>(F::kNameLength))
            return QStringLiteral("Size mismatch for field '%1', expecting: %2 actual: %3")
                .arg(F::fieldName(field))
                .arg(F::kNameLength)
                .arg(chars);
    }
    return {};
}

// Every row of the query, each fixed field copied whole into the row message
// and decoded from there.
UnitRows fetchRows(ThrowStatusWrapper& st, IStatement* stmt, ITransaction* transaction,
                               IMessageMetadata* meta, const FieldColumns& column, DmdvRow& row)
{
    // The names arrive in the row message's length, whatever their character
    // set, so that each field copies over as it is.
    const fb::Handle<IMetadataBuilder> shape(meta->getBuilder(&st));
    for (int f : {int(F::TEN_CQ1), int(F::TEN_CQ2)})
        shape->setLength(&st, static_cast<unsigned>(column[f]), dmdv::kNameBytes);
    const fb::Handle<IMessageMetadata> out(shape->getMetadata(&st));
    std::array<unsigned, F::kFieldCount> offset;
    std::array<unsigned, F::kFieldCount> nullOffset;
    // The offsets must come from `out`, not `meta`: changing the length of a name moves the fields
    // that lie behind it in the message.
    for (int f = 0; f < F::kFieldCount; ++f) {
        offset[f] = out->getOffset(&st, static_cast<unsigned>(column[f]));
        nullOffset[f] = out->getNullOffset(&st, static_cast<unsigned>(column[f]));
    }
    std::vector<unsigned char> buf(out->getMessageLength(&st));
    auto* to = reinterpret_cast<unsigned char*>(row.getData());
    fb::Handle<IResultSet> cursor(stmt->openCursor(&st, transaction, nullptr, nullptr, out.get(), 0));

    UnitRows read;
    SharedNames names;
    // Each fetch overwrites `buf`, and each row passes through the same `row` message; decode
    // copies the values out, so the rows collected do not refer to either buffer.
    while (cursor->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        for (unsigned f = 0; f < dmdv::kFieldCount; ++f)
            copyField(to, dmdv::offset(f), dmdv::nullOffset(f), buf.data(), offset[f], nullOffset[f], f);
        read.push_back(std::make_unique<UnitRow>(decode(row, names)));
    }
    cursor->close(&st);
    // A successful close() also releases the result set, so the handle has to let go of it or it
    // would be released twice. When a fetch throws, the handle still owns the cursor and releases
    // it.
    cursor.forget();
    return read;
}

} // namespace

// A statement with an input message assembled from the row message's fields
// in the order of its parameters.
struct FirebirdUnitStore::Prepared {
    struct Param {
        bool old;       // Old_ parameter: from the row as read
        unsigned field; // in the row message
        // Positions in `buffer`, not in the row message; they stay 0 until `input` has been built.
        unsigned offset;
        unsigned nullOffset;
    };
    fb::Handle<IStatement> statement;
    fb::Handle<IMessageMetadata> input;
    std::vector<Param> params;
    std::vector<unsigned char> buffer;
};

FirebirdUnitStore::FirebirdUnitStore(TConnection& connection, TTransaction& transaction, QString owner)
    : connection_(connection), transaction_(transaction), owner_(std::move(owner))
{
}

// Defined here because destroying the prepared statements needs Prepared as a complete type.
FirebirdUnitStore::~FirebirdUnitStore() = default;

void FirebirdUnitStore::fail(const QString& text) const
{
    throw Error(owner_ + QStringLiteral(": ") + text);
}

UnitRows FirebirdUnitStore::readAll()
{
    if (!connection_.connected())
        fail(QStringLiteral("Chưa kết nối với cơ sở dữ liệu"));
    transaction_.start();

    IMaster* master = connection_.master();
    return fbCall(master, [&](ThrowStatusWrapper& st) {
        const QByteArray sql = kSelectSql.toUtf8();
        // Length 0 makes the engine read the text up to its terminating zero; the 3 is the SQL
        // dialect.
        fb::Handle<IStatement> stmt(connection_.attachment()->prepare(
            &st, transaction_.handle(), 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
        const fb::Handle<IMessageMetadata> meta(stmt->getOutputMetadata(&st));
        DmdvRow row(&st, master);
        dmdv::checkLayout(&st, row);

        const FieldColumns columns = fieldColumns(st, meta.get());
        // All fields are checked before a cursor is opened, so fetchRows can use each column
        // number as an index without meeting -1. The Error thrown by fail() passes through fbCall
        // unchanged, as that translates only the engine's own exceptions.
        for (int f = 0; f < F::kFieldCount; ++f) {
            const QString mismatch = columnMismatch(st, meta.get(), columns[f], row.getMetadata(), f);
            if (!mismatch.isEmpty())
                fail(mismatch);
        }
        return fetchRows(st, stmt.get(), transaction_.handle(), meta.get(), columns, row);
    });
}

void FirebirdUnitStore::close() noexcept
{
    for (auto& p : prepared_)
        p.reset();
    // prepared() looks at newRow_ alone to decide whether to build the two messages, so both are
    // dropped together.
    newRow_.reset();
    oldRow_.reset();
}

// Prepares a kind's statement on first use and keeps it until close(). The result goes into its
// slot only when complete, so a failure half way leaves the slot empty and the next call starts
// again.
FirebirdUnitStore::Prepared& FirebirdUnitStore::prepared(Kind kind)
{
    std::unique_ptr<Prepared>& slot = prepared_[static_cast<size_t>(kind)];
    if (slot)
        return *slot;
    IMaster* master = connection_.master();
    const QString text = kind == kInsert ? kInsertSql : kind == kUpdate ? kUpdateSql : kDeleteSql;
    // The names come in the order of the parameters: for the update TT, TEN_CQ1, TEN_CQ2, DULIEU
    // and Old_TT, which makes n 5 below.
    const PositionalSql sql = toPositional(text);
    auto p = std::make_unique<Prepared>();
    fbCall(master, [&](ThrowStatusWrapper& st) {
        if (!newRow_) {
            newRow_ = std::make_unique<DmdvRow>(&st, master);
            oldRow_ = std::make_unique<DmdvRow>(&st, master);
            dmdv::checkLayout(&st, *newRow_);
        }
        const QByteArray utf8 = sql.sql.toUtf8();
        p->statement.reset(connection_.attachment()->prepare(&st, transaction_.handle(), 0, utf8.constData(), 3,
                                                             IStatement::PREPARE_PREFETCH_METADATA));
        IMessageMetadata* row = newRow_->getMetadata();
        const unsigned n = static_cast<unsigned>(sql.names.size());
        const fb::Handle<IMetadataBuilder> builder(master->getMetadataBuilder(&st, n));
        for (unsigned i = 0; i < n; ++i) {
            const QString& name = sql.names.at(i);
            const bool old = name.startsWith(QLatin1String("Old_"), Qt::CaseInsensitive);
            // Old_TT and TT both lead to field TT; only `old` differs, and it later selects the
            // message the value is taken from.
            const int f = F::fieldIndex(old ? name.mid(4) : name);
            if (f < 0)
                throw Error(QStringLiteral("Tham số %1 không phải là trường của DMDV").arg(name));
            const unsigned m = static_cast<unsigned>(f);
            // The parameter takes its description from the row message, not from the table's
            // column, so that copyField can move the bytes as they are.
            builder->setType(&st, i, row->getType(&st, m));
            builder->setSubType(&st, i, row->getSubType(&st, m));
            builder->setLength(&st, i, row->getLength(&st, m));
            builder->setCharSet(&st, i, row->getCharSet(&st, m));
            builder->setScale(&st, i, row->getScale(&st, m));
            p->params.push_back({old, m, 0, 0});
        }
        p->input.reset(builder->getMetadata(&st));
        // A second pass, because offsets are known only once every parameter has been described
        // and the metadata built.
        for (unsigned i = 0; i < n; ++i) {
            p->params[i].offset = p->input->getOffset(&st, i);
            p->params[i].nullOffset = p->input->getNullOffset(&st, i);
        }
        p->buffer.assign(p->input->getMessageLength(&st), 0);
    });
    slot = std::move(p);
    return *slot;
}

void FirebirdUnitStore::insert(const UnitRow& row)
{
    send(kInsert, row, nullptr, 1);
}

void FirebirdUnitStore::update(const UnitRow& row, const UnitRow& old)
{
    send(kUpdate, row, &old, 1);
}

// The old row is passed in both roles, though the delete's only parameter reads it as old.
// `expected` can exceed 1 because rows may share a TT: if three rows have TT 5, one statement
// deletes them and must report 3.
void FirebirdUnitStore::remove(const UnitRow& old, quint64 expected)
{
    send(kDelete, old, &old, expected);
}

void FirebirdUnitStore::send(Kind kind, const UnitRow& values, const UnitRow* old, quint64 expected)
{
    // Has to come first: it also creates newRow_ and oldRow_, which are dereferenced below.
    Prepared& p = prepared(kind);
    // Only the rows the statement's parameters read: a delete takes old values alone.
    const auto reads = [&p](bool fromOld) {
        return std::any_of(p.params.begin(), p.params.end(),
                           [fromOld](const Prepared::Param& param) { return param.old == fromOld; });
    };
    if (reads(false))
        encode(values, *newRow_);
    // An insert passes no old row, but its statement has no Old_ parameter either, so it does not
    // get here.
    if (reads(true))
        encode(old ? *old : UnitRow(), *oldRow_);
    // A message not encoded in this call may still hold an earlier row; that does no harm, as no
    // parameter of this statement reads from it.
    const auto* fresh = reinterpret_cast<const unsigned char*>(newRow_->getData());
    const auto* asRead = reinterpret_cast<const unsigned char*>(oldRow_->getData());
    for (const Prepared::Param& param : p.params)
        copyField(p.buffer.data(), param.offset, param.nullOffset, param.old ? asRead : fresh,
                  dmdv::offset(param.field), dmdv::nullOffset(param.field), param.field);

    // An engine failure leaves by exception here, before the count is checked, so holding_ keeps
    // its value and ending any held work is left to the caller.
    const quint64 affected = fbCall(connection_.master(), [&](ThrowStatusWrapper& st) -> quint64 {
        p.statement->execute(&st, transaction_.handle(), p.input.get(), p.buffer.data(), nullptr, nullptr);
        return p.statement->getAffectedRecords(&st);
    });
    // For example, if another connection has already deleted the row with TT 5, an update of it
    // reports 0 where 1 is expected.
    if (affected != expected) {
        // Not the rows meant: the file must keep what the list shows.
        transaction_.rollbackRetaining();
        // The rollback also undoes earlier statements whose commit was held, so the hold ends with
        // them.
        holding_ = false;
        const QString what = kind == kInsert ? QStringLiteral("thêm")
                           : kind == kUpdate ? QStringLiteral("sửa")
                                             : QStringLiteral("xóa");
        // Names the TT the statement searched by, which after an edit of TT is the old one; an
        // insert has only the new one to show.
        const QVariant& tt = (old ? *old : values).values[F::TT];
        throw Error(QStringLiteral("Lệnh %1 theo TT = %2 đã chạm %3 dòng thay vì %4; đã hủy lệnh, dữ liệu không "
                                   "thay đổi.")
                        .arg(what, tt.isValid() ? QString::number(tt.toLongLong()) : QStringLiteral("(trống)"))
                        .arg(affected)
                        .arg(expected));
    }
    if (!holding_)
        commitHeld();
}

// From here on send() leaves its statements uncommitted, so that a run of them ends together in
// commitHeld() or rollbackHeld(). A wrong row count in send() ends the hold early.
void FirebirdUnitStore::holdCommits()
{
    holding_ = true;
}

void FirebirdUnitStore::commitHeld()
{
    holding_ = false;
    try {
        // Retaining commits the work but keeps the transaction usable, so the next statement can
        // run on its handle without another start().
        transaction_.commitRetaining();
    } catch (const Error&) {
        // Not committed: undo it so the list and the file still agree.
        rollbackHeld();
        // rollbackHeld() swallows its own failure, so what the caller gets is the error of the
        // commit.
        throw;
    }
}

void FirebirdUnitStore::rollbackHeld() noexcept
{
    holding_ = false;
    // This also runs while a failed commit is being handled, and an exception leaving a noexcept
    // function would end the program.
    try {
        transaction_.rollbackRetaining();
    } catch (const Error&) {
    }
}

} // namespace qen
