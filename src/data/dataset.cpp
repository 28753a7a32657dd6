#include "dataset.h"

#include "connection.h"
#include "errors.h"
#include "fb_call.h"
#include "fb_handle.h"
#include "named_params.h"
#include "transaction.h"

#include <firebird/Interface.h>

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

using namespace Firebird;

namespace qen {

const QString TUnitDataSet::kSelectSql = QStringLiteral("SELECT * FROM DMDV");
const QString TUnitDataSet::kInsertSql = QStringLiteral("INSERT INTO DMDV\n"
                                                        "  (TT, TEN_CQ1, TEN_CQ2, DULIEU)\n"
                                                        "VALUES\n"
                                                        "  (:TT, :TEN_CQ1, :TEN_CQ2, :DULIEU)");
const QString TUnitDataSet::kUpdateSql = QStringLiteral("UPDATE DMDV\n"
                                                        "SET\n"
                                                        "  TT = :TT, TEN_CQ1 = :TEN_CQ1, TEN_CQ2 = :TEN_CQ2, DULIEU = :DULIEU\n"
                                                        "WHERE\n"
                                                        "  TT = :Old_TT");
const QString TUnitDataSet::kDeleteSql = QStringLiteral("DELETE FROM DMDV\n"
                                                        "WHERE\n"
                                                        "  TT = :Old_TT");

namespace {

enum StatementKind { kInsert = 0, kUpdate = 1, kDelete = 2 };

const char* const kFieldNames[TUnitDataSet::kFieldCount] = {"TT", "TEN_CQ1", "TEN_CQ2", "DULIEU"};
constexpr int kNameLength = 100;

// How the grid's data layer would name a column type it did not expect.
QString typeName(unsigned type, int scale, int subType, unsigned charSet)
{
    switch (type) {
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

unsigned bytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    default: return 1;
    }
}

QString displayTtOf(const QVariant& v)
{
    return v.isValid() ? QString::number(v.toLongLong()) : QStringLiteral("(trống)");
}

QString blobDisplay(const QVariant& v)
{
    return v.isValid() ? QStringLiteral("(BLOB)") : QString();
}

// One parameter of a prepared statement filled from a value of ours.
void putParam(IMessageMetadata* meta, ThrowStatusWrapper& st, unsigned i, const QVariant& v,
              std::vector<unsigned char>& buf, const QString& paramName)
{
    unsigned char* at = buf.data() + meta->getOffset(&st, i);
    const int16_t nullFlag = v.isValid() ? 0 : -1;
    std::memcpy(buf.data() + meta->getNullOffset(&st, i), &nullFlag, sizeof nullFlag);
    if (!v.isValid())
        return;
    const unsigned type = meta->getType(&st, i);
    switch (type) {
    case SQL_INT64: {
        const int64_t n = v.toLongLong();
        std::memcpy(at, &n, sizeof n);
        return;
    }
    case SQL_VARYING: {
        const QByteArray text = v.toString().toUtf8();
        const unsigned cap = meta->getLength(&st, i);
        if (static_cast<unsigned>(text.size()) > cap)
            throw Error(QStringLiteral("Giá trị của %1 quá dài").arg(paramName));
        const uint16_t n = static_cast<uint16_t>(text.size());
        std::memcpy(at, &n, sizeof n);
        std::memcpy(at + 2, text.constData(), n);
        return;
    }
    case SQL_BLOB: {
        const QByteArray id = v.toByteArray();
        if (id.size() != static_cast<qsizetype>(sizeof(ISC_QUAD)))
            throw Error(QStringLiteral("Mã dữ liệu của %1 không hợp lệ").arg(paramName));
        std::memcpy(at, id.constData(), sizeof(ISC_QUAD));
        return;
    }
    default:
        throw Error(QStringLiteral("Tham số %1 có kiểu không hỗ trợ (%2)").arg(paramName).arg(type));
    }
}

} // namespace

struct TUnitDataSet::Statements {
    struct Prepared {
        fb::Handle<IStatement> statement;
        fb::Handle<IMessageMetadata> input;
        QStringList names;
    };
    std::array<Prepared, 3> prepared;
};

TUnitDataSet::TUnitDataSet(TConnection& connection, TTransaction& transaction, QObject* parent)
    : QObject(parent), connection_(connection), transaction_(transaction)
{
    setObjectName(name());
    connect(&transaction_, &TTransaction::aboutToEnd, this, &TUnitDataSet::close);
}

TUnitDataSet::~TUnitDataSet() = default;

// --- fields -------------------------------------------------------------

QString TUnitDataSet::fieldName(int field)
{
    return field >= 0 && field < kFieldCount ? QString::fromLatin1(kFieldNames[field]) : QString();
}

int TUnitDataSet::fieldIndex(const QString& name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (name.compare(QLatin1String(kFieldNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TUnitDataSet::fieldVisible(int field)
{
    return field >= 0 && field < DULIEU;
}

int TUnitDataSet::fieldDisplayWidth(int field)
{
    switch (field) {
    case TT: return 20;
    case TEN_CQ1:
    case TEN_CQ2: return 60;
    case DULIEU: return 10;
    default: return 0;
    }
}

int TUnitDataSet::fieldMaxLength(int field)
{
    return field == TEN_CQ1 || field == TEN_CQ2 ? kNameLength : 0;
}

// --- open / close -------------------------------------------------------

void TUnitDataSet::fail(const QString& text) const
{
    throw Error(name() + QStringLiteral(": ") + text);
}

void TUnitDataSet::open()
{
    if (active())
        return;
    if (!connection_.connected())
        fail(QStringLiteral("Chưa kết nối với cơ sở dữ liệu"));
    transaction_.start();

    IMaster* master = connection_.master();
    RowList rows = fbCall(master, [&](ThrowStatusWrapper& st) {
        const QByteArray sql = kSelectSql.toUtf8();
        fb::Handle<IStatement> stmt(connection_.attachment()->prepare(
            &st, transaction_.handle(), 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
        fb::Handle<IMessageMetadata> meta(stmt->getOutputMetadata(&st));

        // Where each fixed field sits in the query's output, checked against its type.
        std::array<int, kFieldCount> column;
        column.fill(-1);
        const unsigned count = meta->getCount(&st);
        for (unsigned i = 0; i < count; ++i) {
            const int f = fieldIndex(QString::fromUtf8(meta->getField(&st, i)));
            if (f >= 0 && column[f] < 0)
                column[f] = static_cast<int>(i);
        }
        for (int f = 0; f < kFieldCount; ++f) {
            if (column[f] < 0)
                fail(QStringLiteral("Field '%1' not found").arg(fieldName(f)));
            const unsigned i = static_cast<unsigned>(column[f]);
            const unsigned type = meta->getType(&st, i);
            const int scale = meta->getScale(&st, i);
            const unsigned charSet = meta->getCharSet(&st, i);
            const QString actual = typeName(type, scale, meta->getSubType(&st, i), charSet);
            bool fits = false;
            QString expected;
            switch (f) {
            case TT:
                fits = type == SQL_INT64 && scale == 0;
                expected = QStringLiteral("LargeInt");
                break;
            case TEN_CQ1:
            case TEN_CQ2:
                fits = type == SQL_VARYING && charSet != 1;
                expected = QStringLiteral("WideString");
                break;
            case DULIEU:
                fits = type == SQL_BLOB;
                expected = QStringLiteral("Blob");
                break;
            }
            if (!fits)
                fail(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                         .arg(fieldName(f), expected, actual));
            if (f == TEN_CQ1 || f == TEN_CQ2) {
                const unsigned chars = meta->getLength(&st, i) / bytesPerChar(charSet);
                if (chars != kNameLength)
                    fail(QStringLiteral("Size mismatch for field '%1', expecting: %2 actual: %3")
                             .arg(fieldName(f))
                             .arg(kNameLength)
                             .arg(chars));
            }
        }

        std::array<unsigned, kFieldCount> offset;
        std::array<unsigned, kFieldCount> nullOffset;
        for (int f = 0; f < kFieldCount; ++f) {
            offset[f] = meta->getOffset(&st, static_cast<unsigned>(column[f]));
            nullOffset[f] = meta->getNullOffset(&st, static_cast<unsigned>(column[f]));
        }
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        fb::Handle<IResultSet> cursor(stmt->openCursor(&st, transaction_.handle(), nullptr, nullptr, meta.get(), 0));

        RowList read;
        auto isNull = [&](int f) {
            int16_t n;
            std::memcpy(&n, buf.data() + nullOffset[f], sizeof n);
            return n != 0;
        };
        while (cursor->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            Row row;
            if (!isNull(TT)) {
                int64_t tt;
                std::memcpy(&tt, buf.data() + offset[TT], sizeof tt);
                row.values[TT] = QVariant::fromValue<qint64>(tt);
            }
            for (int f : {int(TEN_CQ1), int(TEN_CQ2)}) {
                if (isNull(f))
                    continue;
                uint16_t n;
                std::memcpy(&n, buf.data() + offset[f], sizeof n);
                row.values[f] = QString::fromUtf8(reinterpret_cast<const char*>(buf.data() + offset[f] + 2), n);
            }
            if (!isNull(DULIEU))
                row.values[DULIEU] = QByteArray(reinterpret_cast<const char*>(buf.data() + offset[DULIEU]),
                                                sizeof(ISC_QUAD));
            read.push_back(std::move(row));
        }
        cursor->close(&st);
        cursor.forget();
        return read;
    });

    emit aboutToReset();
    rows_ = std::move(rows);
    statements_ = std::make_unique<Statements>();
    modified_ = false;
    insertAt_ = -1;
    state_ = State::Browse;
    rebuildShown();
    current_ = shown_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = shown_.empty();
    emit reset();
    emit currentRowChanged(current_);
    emit stateChanged(state_);
}

void TUnitDataSet::close()
{
    if (!active())
        return;
    emit aboutToReset();
    rows_.clear();
    shown_.clear();
    buffer_ = Row();
    statements_.reset();
    modified_ = false;
    insertAt_ = -1;
    current_ = -1;
    eof_ = bof_ = true;
    state_ = State::Inactive;
    emit reset();
    emit currentRowChanged(current_);
    emit stateChanged(state_);
}

// --- rows ---------------------------------------------------------------

int TUnitDataSet::rowCount() const
{
    return static_cast<int>(shown_.size()) + (state_ == State::Insert ? 1 : 0);
}

const TUnitDataSet::Row* TUnitDataSet::shownRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (state_ == State::Insert) {
        if (row == insertAt_)
            return &buffer_;
        if (row > insertAt_)
            --row;
    } else if (state_ == State::Edit && row == current_) {
        return &buffer_;
    }
    return &*shown_[static_cast<size_t>(row)];
}

const TUnitDataSet::Row& TUnitDataSet::currentValues() const
{
    static const Row none;
    const Row* r = shownRow(current_);
    return r ? *r : none;
}

void TUnitDataSet::requireActive() const
{
    if (!active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TUnitDataSet::requireRows() const
{
    requireActive();
    if (isEmpty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
}

bool TUnitDataSet::passes(const Row& row) const
{
    if (filter_.isEmpty())
        return true;
    for (int f = 0; f < kFieldCount; ++f) {
        if (!fieldVisible(f))
            continue;
        const QVariant& v = row.values[f];
        const QString text = f == TT ? (v.isValid() ? QString::number(v.toLongLong()) : QString()) : v.toString();
        if (text.contains(filter_, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void TUnitDataSet::rebuildShown()
{
    shown_.clear();
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (passes(*it))
            shown_.push_back(it);
    }
}

void TUnitDataSet::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state_);
}

// --- navigation ---------------------------------------------------------

void TUnitDataSet::moveTo(int row, bool eof, bool bof)
{
    const int count = rowCount();
    if (count == 0) {
        row = -1;
        eof = bof = true;
    } else {
        row = std::clamp(row, 0, count - 1);
    }
    eof_ = eof;
    bof_ = bof;
    if (row != current_) {
        current_ = row;
        emit currentRowChanged(current_);
    }
}

void TUnitDataSet::setCurrentRow(int row)
{
    if (!active())
        return;
    if (row == current_ && state_ != State::Browse)
        return; // staying on the row being typed keeps it open
    if (state_ == State::Insert && !modified_ && row > insertAt_)
        --row; // the unchanged new row is about to go away
    checkBrowseMode();
    moveTo(row, false, false);
}

void TUnitDataSet::first()
{
    if (!active())
        return;
    checkBrowseMode();
    moveTo(0, isEmpty(), true);
}

void TUnitDataSet::last()
{
    if (!active())
        return;
    checkBrowseMode();
    moveTo(rowCount() - 1, true, isEmpty());
}

void TUnitDataSet::next()
{
    if (!active())
        return;
    checkBrowseMode();
    if (current_ + 1 < rowCount())
        moveTo(current_ + 1, false, false);
    else
        moveTo(current_, true, isEmpty());
}

void TUnitDataSet::prior()
{
    if (!active())
        return;
    checkBrowseMode();
    if (current_ > 0)
        moveTo(current_ - 1, false, false);
    else
        moveTo(current_, isEmpty(), true);
}

bool TUnitDataSet::eof() const
{
    return !active() || isEmpty() || eof_;
}

bool TUnitDataSet::bof() const
{
    return !active() || isEmpty() || bof_;
}

// --- values -------------------------------------------------------------

QVariant TUnitDataSet::value(int field) const
{
    return value(current_, field);
}

QVariant TUnitDataSet::value(int row, int field) const
{
    const Row* r = shownRow(row);
    if (!r || field < 0 || field >= kFieldCount)
        return {};
    return r->values[field];
}

QVariant TUnitDataSet::oldValue(int field) const
{
    if (field < 0 || field >= kFieldCount || current_ < 0)
        return {};
    if (state_ == State::Insert)
        return {};
    if (state_ == State::Edit)
        return shown_[static_cast<size_t>(current_)]->values[field];
    return currentValues().values[field];
}

QString TUnitDataSet::displayText(int row, int field) const
{
    const QVariant v = value(row, field);
    if (!v.isValid())
        return {};
    switch (field) {
    case TT: return QString::number(v.toLongLong());
    case DULIEU: return blobDisplay(v);
    default: return v.toString();
    }
}

std::int64_t TUnitDataSet::asInt64(int field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        throw Error(QStringLiteral("Could not convert variant of type (Null) into type (Int64)"));
    if (field == TT)
        return v.toLongLong();
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("Could not convert variant of type (UnicodeString) into type (Int64)"));
    return n;
}

QString TUnitDataSet::asString(int field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        return {};
    switch (field) {
    case TT: return QString::number(v.toLongLong());
    case DULIEU: return {};
    default: return v.toString();
    }
}

void TUnitDataSet::setValue(int field, const QVariant& value)
{
    requireActive();
    if (field < 0 || field >= kFieldCount)
        fail(QStringLiteral("Field index out of range"));
    if (field == DULIEU)
        throw Error(QStringLiteral("Trường DULIEU không sửa được trong danh sách"));

    QVariant v;
    if (field == TT) {
        if (value.isValid() && !value.isNull()) {
            bool ok = false;
            qint64 n = 0;
            if (value.typeId() == QMetaType::QString) {
                const QString text = value.toString().trimmed();
                if (!text.isEmpty()) {
                    n = text.toLongLong(&ok);
                    if (!ok)
                        throw Error(QStringLiteral("'%1' không phải là số nguyên hợp lệ cho trường TT")
                                        .arg(value.toString()));
                    v = QVariant::fromValue<qint64>(n);
                }
            } else {
                n = value.toLongLong(&ok);
                if (!ok)
                    throw Error(QStringLiteral("'%1' không phải là số nguyên hợp lệ cho trường TT")
                                    .arg(value.toString()));
                v = QVariant::fromValue<qint64>(n);
            }
        }
    } else if (value.isValid() && !value.isNull()) {
        const QString text = value.toString();
        const qsizetype chars = text.toUcs4().size();
        if (chars > kNameLength)
            throw Error(QStringLiteral("%1 dài tối đa %2 ký tự, giá trị nhập có %3 ký tự")
                            .arg(fieldName(field))
                            .arg(kNameLength)
                            .arg(chars));
        v = text;
    }

    if (state_ == State::Browse)
        edit();
    if (buffer_.values[field] == v && buffer_.values[field].isValid() == v.isValid())
        return;
    buffer_.values[field] = v;
    modified_ = true;
    emit rowChanged(current_);
}

// --- changes ------------------------------------------------------------

void TUnitDataSet::edit()
{
    requireActive();
    if (state_ != State::Browse)
        return;
    requireRows();
    buffer_ = *shown_[static_cast<size_t>(current_)];
    modified_ = false;
    setState(State::Edit);
}

void TUnitDataSet::insert()
{
    requireActive();
    checkBrowseMode();
    const int at = current_ < 0 ? 0 : current_;
    emit aboutToInsertRow(at);
    buffer_ = Row();
    modified_ = false;
    insertAt_ = at;
    state_ = State::Insert;
    emit rowInserted(at);
    current_ = -2; // forces the change signal below
    moveTo(at, false, false);
    emit stateChanged(state_);
}

void TUnitDataSet::append()
{
    requireActive();
    checkBrowseMode();
    const int at = static_cast<int>(shown_.size());
    emit aboutToInsertRow(at);
    buffer_ = Row();
    modified_ = false;
    insertAt_ = at;
    state_ = State::Insert;
    emit rowInserted(at);
    current_ = -2;
    moveTo(at, false, false);
    emit stateChanged(state_);
}

void TUnitDataSet::post()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    if (!buffer_.values[TT].isValid())
        throw Error(QStringLiteral("Field 'TT' must have a value"));

    if (state_ == State::Edit) {
        auto stored = shown_[static_cast<size_t>(current_)];
        if (const int twins = twinsOf(*stored))
            throw Error(QStringLiteral("Không lưu được thay đổi: còn %1 dòng khác cùng TT = %2 với dòng này, lệnh sửa "
                                       "theo TT sẽ sửa cả các dòng đó. Chưa có gì thay đổi; nhấn Esc để bỏ sửa.")
                            .arg(twins)
                            .arg(stored->values[TT].toLongLong()));
        send(kUpdate, buffer_, &*stored);
        *stored = buffer_;
        modified_ = false;
        setState(State::Browse);
        emit rowChanged(current_);
        return;
    }

    send(kInsert, buffer_, nullptr);
    // In list order the new row goes before the shown row it was typed above.
    const size_t at = static_cast<size_t>(insertAt_);
    auto before = at < shown_.size() ? shown_[at] : rows_.end();
    auto it = rows_.insert(before, buffer_);
    shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(at), it);
    insertAt_ = -1;
    modified_ = false;
    setState(State::Browse);
    emit rowChanged(current_);
}

void TUnitDataSet::cancel()
{
    if (state_ == State::Edit) {
        buffer_ = Row();
        modified_ = false;
        setState(State::Browse);
        emit rowChanged(current_);
    } else if (state_ == State::Insert) {
        const int at = insertAt_;
        emit aboutToRemoveRow(at);
        buffer_ = Row();
        modified_ = false;
        insertAt_ = -1;
        state_ = State::Browse;
        emit rowRemoved(at);
        current_ = -2;
        moveTo(at, false, false);
        emit stateChanged(state_);
    }
}

void TUnitDataSet::checkBrowseMode()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

void TUnitDataSet::remove()
{
    requireActive();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    requireRows();
    if (state_ == State::Edit)
        cancel();

    const int row = current_;
    auto stored = shown_[static_cast<size_t>(row)];
    if (const int twins = twinsOf(*stored))
        throw Error(QStringLiteral("Không xóa được đơn vị TT = %1: còn %2 dòng khác cùng TT, lệnh xóa theo TT sẽ xóa "
                                   "cả các dòng đó. Chưa xóa đơn vị nào.")
                        .arg(stored->values[TT].toLongLong())
                        .arg(twins));
    send(kDelete, *stored, &*stored);

    emit aboutToRemoveRow(row);
    shown_.erase(shown_.begin() + row);
    rows_.erase(stored);
    emit rowRemoved(row);
    const int count = rowCount();
    current_ = -2;
    if (row < count)
        moveTo(row, false, false);
    else
        moveTo(count - 1, true, count == 0);
}

int TUnitDataSet::twinsOf(const Row& row) const
{
    const QVariant& tt = row.values[TT];
    if (!tt.isValid())
        return 0;
    int twins = 0;
    for (const Row& other : rows_) {
        if (&other != &row && other.values[TT].isValid() && other.values[TT].toLongLong() == tt.toLongLong())
            ++twins;
    }
    return twins;
}

int TUnitDataSet::removeRows(const std::vector<int>& rows, const std::function<bool(int)>& goOn)
{
    requireActive();
    if (state_ != State::Browse)
        fail(QStringLiteral("Cannot delete rows while a row is being edited"));
    const size_t shown = shown_.size();
    std::vector<char> gone(shown, 0);
    for (int r : rows) {
        if (r < 0 || static_cast<size_t>(r) >= shown)
            fail(QStringLiteral("Row index out of range"));
        gone[static_cast<size_t>(r)] = 1;
    }

    // One statement per TT, in list order; each must reach exactly its rows.
    struct Group {
        qint64 tt;
        std::vector<size_t> rows;
    };
    std::vector<Group> groups;
    std::unordered_map<qint64, size_t> groupOf;
    for (size_t r = 0; r < shown; ++r) {
        if (!gone[r])
            continue;
        const QVariant& tt = shown_[r]->values[TT];
        if (!tt.isValid())
            throw Error(QStringLiteral("Không xóa được dòng thứ %1: dòng không có TT nên lệnh xóa theo TT không tìm "
                                       "được nó. Chưa xóa đơn vị nào.")
                            .arg(r + 1));
        auto [it, added] = groupOf.try_emplace(tt.toLongLong(), groups.size());
        if (added)
            groups.push_back({tt.toLongLong(), {}});
        groups[it->second].rows.push_back(r);
    }
    if (groups.empty())
        return 0;
    std::unordered_set<const Row*> chosen;
    std::unordered_set<const Row*> visible;
    chosen.reserve(rows.size());
    visible.reserve(shown);
    for (size_t r = 0; r < shown; ++r) {
        visible.insert(&*shown_[r]);
        if (gone[r])
            chosen.insert(&*shown_[r]);
    }
    for (const Row& row : rows_) {
        const QVariant& tt = row.values[TT];
        if (!tt.isValid() || chosen.count(&row) || !groupOf.count(tt.toLongLong()))
            continue;
        const QString where = visible.count(&row) ? QStringLiteral("không nằm trong số cần xóa")
                                                  : QStringLiteral("đang bị ẩn bởi chuỗi tìm kiếm");
        throw Error(QStringLiteral("Không xóa được: đơn vị TT = %1 (\"%2\") %3 nhưng có cùng TT với một đơn vị cần "
                                   "xóa, lệnh xóa theo TT sẽ xóa cả nó. Chưa xóa đơn vị nào.")
                        .arg(tt.toLongLong())
                        .arg(row.values[TEN_CQ1].toString(), where));
    }

    std::vector<char> done(shown, 0);
    int deleted = 0;
    if (goOn && !goOn(0))
        return 0;
    for (const Group& g : groups) {
        const Row& first = *shown_[g.rows.front()];
        try {
            send(kDelete, first, &first, g.rows.size());
        } catch (...) {
            finishRemoval(done, &first);
            throw;
        }
        for (size_t r : g.rows)
            done[r] = 1;
        deleted += static_cast<int>(g.rows.size());
        if (goOn && &g != &groups.back() && !goOn(deleted))
            break;
    }
    finishRemoval(done, nullptr);
    return deleted;
}

void TUnitDataSet::finishRemoval(const std::vector<char>& gone, const Row* failed)
{
    emit aboutToReset();
    size_t kept = 0;
    int failedAt = -1;
    for (size_t r = 0; r < shown_.size(); ++r) {
        if (gone[r]) {
            rows_.erase(shown_[r]);
            continue;
        }
        if (&*shown_[r] == failed)
            failedAt = static_cast<int>(kept);
        shown_[kept++] = shown_[r];
    }
    shown_.resize(kept);
    current_ = shown_.empty() ? -1 : std::max(failedAt, 0);
    bof_ = current_ <= 0;
    eof_ = shown_.empty();
    emit reset();
    emit currentRowChanged(current_);
}

void TUnitDataSet::send(int statement, const Row& values, const Row* old, quint64 expected)
{
    IMaster* master = connection_.master();
    Statements::Prepared& p = statements_->prepared[static_cast<size_t>(statement)];
    if (!p.statement) {
        const QString text = statement == kInsert ? kInsertSql : statement == kUpdate ? kUpdateSql : kDeleteSql;
        const PositionalSql sql = toPositional(text);
        fbCall(master, [&](ThrowStatusWrapper& st) {
            const QByteArray utf8 = sql.sql.toUtf8();
            fb::Handle<IStatement> stmt(connection_.attachment()->prepare(&st, transaction_.handle(), 0,
                                                                        utf8.constData(), 3,
                                                                        IStatement::PREPARE_PREFETCH_METADATA));
            p.input.reset(stmt->getInputMetadata(&st));
            p.statement = std::move(stmt);
            p.names = sql.names;
        });
    }

    const quint64 affected = fbCall(master, [&](ThrowStatusWrapper& st) -> quint64 {
        std::vector<unsigned char> buf(p.input->getMessageLength(&st));
        for (qsizetype i = 0; i < p.names.size(); ++i) {
            const QString& param = p.names.at(i);
            const bool isOld = param.startsWith(QLatin1String("Old_"), Qt::CaseInsensitive);
            const int f = fieldIndex(isOld ? param.mid(4) : param);
            const Row* from = isOld ? old : &values;
            putParam(p.input.get(), st, static_cast<unsigned>(i), from && f >= 0 ? from->values[f] : QVariant(), buf,
                     param);
        }
        p.statement->execute(&st, transaction_.handle(), p.input.get(), buf.data(), nullptr, nullptr);
        return p.statement->getAffectedRecords(&st);
    });
    if (affected != expected) {
        // Not the rows meant: the file must keep what the list shows.
        transaction_.rollbackRetaining();
        const QString what = statement == kInsert ? QStringLiteral("thêm") : statement == kUpdate
                                                                                ? QStringLiteral("sửa")
                                                                                : QStringLiteral("xóa");
        throw Error(QStringLiteral("Lệnh %1 theo TT = %2 đã chạm %3 dòng thay vì %4; đã hủy lệnh, dữ liệu không "
                                   "thay đổi.")
                        .arg(what, old && old->values[TT].isValid() ? QString::number(old->values[TT].toLongLong())
                                                                    : displayTtOf(values.values[TT]))
                        .arg(affected)
                        .arg(expected));
    }
    try {
        transaction_.commitRetaining();
    } catch (const Error&) {
        // Not committed: undo it so the list and the file still agree.
        try {
            transaction_.rollbackRetaining();
        } catch (const Error&) {
        }
        throw;
    }
}

void TUnitDataSet::setFilterText(const QString& text)
{
    if (text == filter_)
        return;
    if (!active()) {
        filter_ = text;
        return;
    }
    checkBrowseMode();
    const Row* keep = current_ >= 0 ? &*shown_[static_cast<size_t>(current_)] : nullptr;
    emit aboutToReset();
    filter_ = text;
    rebuildShown();
    int row = 0;
    for (size_t i = 0; keep && i < shown_.size(); ++i) {
        if (&*shown_[i] == keep) {
            row = static_cast<int>(i);
            break;
        }
    }
    current_ = shown_.empty() ? -1 : row;
    eof_ = bof_ = shown_.empty();
    emit reset();
    emit currentRowChanged(current_);
}

} // namespace qen
