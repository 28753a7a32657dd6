/*
 * Turns the dataset's row signals into the paired begin and end calls a Qt model owes its views,
 * and answers questions about cells from the dataset on demand, with no copy of the rows. One
 * table maps columns to dataset fields, and titles, widths, flags and edits all go through it. An
 * edit is passed to the dataset, and the views learn of changes through the dataset's own signals.
 */
#include "widgets/grid/unit_grid_model.h"

#include "data/dataset.h"

#include <QtGlobal>

namespace qen {

namespace {

// The dataset field behind each column, titled by its name; MA_DVSDNS is
// the one column without a field.
constexpr int kNoField = -1;
// Indexed by UnitGridModel::Column, so the entries must stay in the order of that enum:
// ColMA_DVSDNS is 3, and entry 3 is kNoField.
constexpr int kColumnFields[UnitGridModel::kColumnCount] = {TUnitDataSet::TT, TUnitDataSet::TEN_CQ1,
                                                             TUnitDataSet::TEN_CQ2, kNoField, TUnitDataSet::DULIEU};

bool validColumn(int column)
{
    return column >= 0 && column < UnitGridModel::kColumnCount;
}

} // namespace

QString UnitGridModel::columnTitle(int column)
{
    if (!validColumn(column))
        return {};
    return column == ColMA_DVSDNS ? QStringLiteral("MA_DVSDNS") : TUnitDataSet::fieldName(kColumnFields[column]);
}

// A column out of range gets the same answer as one without a field, so callers need a single test
// for a negative number.
int UnitGridModel::columnField(int column)
{
    return validColumn(column) ? kColumnFields[column] : kNoField;
}

bool UnitGridModel::columnHidden(int column)
{
    return column == ColDULIEU;
}

int UnitGridModel::columnDisplayWidth(int column)
{
    const int field = columnField(column);
    return field < 0 ? 0 : TUnitDataSet::fieldDisplayWidth(field);
}

int UnitGridModel::columnMaxLength(int column)
{
    const int field = columnField(column);
    return field < 0 ? 0 : TUnitDataSet::fieldMaxLength(field);
}

bool UnitGridModel::columnIsNumber(int column)
{
    return columnField(column) == TUnitDataSet::TT;
}

UnitGridModel::UnitGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Cuts every connection from the dataset to this model, the destroyed one included. It does not
// tell the views, so setDataset() calls it inside a model reset.
void UnitGridModel::detach()
{
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = nullptr;
}

// The whole switch is one reset: views are warned while the old dataset still answers, and they
// read the new one after endResetModel(). Passing the dataset already attached does nothing, so
// its signals are not connected twice.
void UnitGridModel::setDataset(TUnitDataSet* dataset)
{
    if (dataset == dataset_)
        return;
    beginResetModel();
    detach();
    dataset_ = dataset;
    if (dataset_) {
        TUnitDataSet* d = dataset_;
        // In each about-to/done pair changing_ is raised before the begin call and lowered after
        // the end call, so a view reacting to either sees changingRows() as true.
        connect(d, &TUnitDataSet::aboutToReset, this, [this] {
            changing_ = true;
            beginResetModel();
        });
        connect(d, &TUnitDataSet::reset, this, [this] {
            endResetModel();
            changing_ = false;
        });
        connect(d, &TUnitDataSet::rowChanged, this, [this](int row) {
            if (row >= 0 && row < rowCount())
                emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
        });
        connect(d, &TUnitDataSet::aboutToInsertRow, this, [this](int row) {
            changing_ = true;
            beginInsertRows({}, row, row);
        });
        // The new row is announced by endInsertRows() itself; only the rows pushed down need new
        // numbers. Inserting at 3 into ten rows renumbers rows 4 to 10.
        connect(d, &TUnitDataSet::rowInserted, this, [this](int row) {
            endInsertRows();
            changing_ = false;
            renumberFrom(row + 1);
        });
        connect(d, &TUnitDataSet::aboutToRemoveRow, this, [this](int row) {
            changing_ = true;
            beginRemoveRows({}, row, row);
        });
        // The row that followed the removed one now has its index, so renumbering starts at `row`
        // itself. After the last row is removed that index is past the end, and renumberFrom()
        // does nothing.
        connect(d, &TUnitDataSet::rowRemoved, this, [this](int row) {
            endRemoveRows();
            changing_ = false;
            renumberFrom(row);
        });
        connect(d, &TUnitDataSet::currentRowChanged, this, &UnitGridModel::currentRowChanged);
        connect(d, &TUnitDataSet::stateChanged, this, &UnitGridModel::rowStateChanged);
        // Only its QObject part is left here: no call into it.
        connect(d, &QObject::destroyed, this, [this] {
            // Cleared before the reset starts, so that rowCount() answers 0 and nothing asked
            // during the reset reaches the dying object.
            dataset_ = nullptr;
            beginResetModel();
            endResetModel();
        });
    }
    endResetModel();
}

// A shift by one flips odd and even, hence the background role; the cell texts only moved along
// with their rows and need no refresh.
void UnitGridModel::renumberFrom(int row)
{
    const int last = rowCount() - 1;
    if (row < 0 || row > last)
        return;
    emit headerDataChanged(Qt::Vertical, row, last);
    emit dataChanged(index(row, 0), index(last, kColumnCount - 1), {Qt::BackgroundRole});
}

// A valid parent means a cell is asked for children, and a flat table has none. An attached but
// closed dataset counts as empty.
int UnitGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataset_ || !dataset_->active())
        return 0;
    return dataset_->rowCount();
}

int UnitGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// checkIndex() turns away an index whose row or column no longer exists, so the dataset is not
// asked for a row past its end. The column without a field shows an empty text.
QVariant UnitGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataset_ || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return {};
    const int field = columnField(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return field < 0 ? QString() : dataset_->displayText(index.row(), field);
    case Qt::TextAlignmentRole:
        if (index.column() == ColTT)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Record numbers are 1-based: row 0 is the first, an odd one.
        if (index.row() % 2 == 0)
            return oddRowColor();
        return {};
    default:
        return {};
    }
}

// Vertical sections are the 1-based record numbers, so section 0 reads 1. Roles other than the
// text keep Qt's defaults.
QVariant UnitGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return columnTitle(section);
    if (section < 0 || section >= rowCount())
        return {};
    return section + 1;
}

// Editing needs a field behind the column, which leaves out MA_DVSDNS; DULIEU has one but stays
// read-only. setData() relies on this flag to refuse both.
Qt::ItemFlags UnitGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const int field = columnField(index.column());
    if (field >= 0 && field != TUnitDataSet::DULIEU)
        f |= Qt::ItemIsEditable;
    return f;
}

bool UnitGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !dataset_ || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // setValue() takes no row, so the dataset must stand on the right one first. Moving there can
    // itself throw, and then the value is not set.
    try {
        if (dataset_->currentRow() != index.row())
            dataset_->setCurrentRow(index.row());
        if (dataset_->currentRow() != index.row())
            return false; // the row moved away (a new row before it was dropped)
        dataset_->setValue(columnField(index.column()), value);
        return true;
    } catch (const std::exception& e) {
        if (onError_)
            onError_(e);
        else
            qWarning("%s", e.what());
        return false;
    }
}

// A closed dataset and no dataset at all look the same to the grid: None.
UnitGridModel::RowState UnitGridModel::rowState() const
{
    if (!dataset_)
        return RowState::None;
    switch (dataset_->state()) {
    case TUnitDataSet::State::Browse: return RowState::Browse;
    case TUnitDataSet::State::Edit: return RowState::Edit;
    case TUnitDataSet::State::Insert: return RowState::Insert;
    case TUnitDataSet::State::Inactive: break;
    }
    return RowState::None;
}

bool UnitGridModel::opened() const
{
    return dataset_ && dataset_->active();
}

int UnitGridModel::currentRow() const
{
    return opened() ? dataset_->currentRow() : -1;
}

bool UnitGridModel::rowModified() const
{
    return dataset_ && dataset_->modified();
}

// This and the four row commands below let the dataset's exceptions through, unlike setData(), so
// the caller has to catch them.
void UnitGridModel::moveToRow(int row)
{
    if (opened())
        dataset_->setCurrentRow(row);
}

void UnitGridModel::startRowBefore()
{
    if (opened())
        dataset_->insert();
}

void UnitGridModel::startRowAtEnd()
{
    if (opened())
        dataset_->append();
}

void UnitGridModel::cancelRowEdit()
{
    if (opened())
        dataset_->cancel();
}

void UnitGridModel::removeCurrentRow()
{
    if (opened())
        dataset_->remove();
}

// The filter needs only an attached dataset, not an open one, so it can be read and set while the
// dataset is closed.
QString UnitGridModel::filterText() const
{
    return dataset_ ? dataset_->filterText() : QString();
}

void UnitGridModel::setFilterText(const QString& text)
{
    if (dataset_)
        dataset_->setFilterText(text);
}

} // namespace qen
