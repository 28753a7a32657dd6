#include "grid_test.h"

#include "widgets/grid/dbgrideh.h"
#include "widgets/grid/find_dialog.h"
#include "widgets/grid/grid_header.h"
#include "widgets/grid/grid_view.h"
#include "widgets/grid/unit_grid_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace qen;
using qen::test::Session;

namespace {

constexpr int kUnits = 24;
using Col = UnitGridModel::Column;

} // namespace

void GridTest::init()
{
    QVERIFY(dir_.isValid());
    static int n = 0;
    path_ = dir_.filePath(QStringLiteral("ZAVEZO10_%1.E").arg(++n));
    QVERIFY(qen::test::makeSampleDb(path_, kUnits));
    session_ = std::make_unique<Session>(path_);
    session_->open();

    dialogs_ = {};
    errors_ = {};
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    other_ = new QLineEdit(window_.get());
    grid_ = new TDBGridEh(window_.get());
    layout->addWidget(other_);
    layout->addWidget(grid_, 1);
    grid_->setDialogs(&dialogs_);
    grid_->setErrorHandler([this](const std::exception& e) { errors_(e); });
    grid_->setDataset(&session_->qdmdv);
    window_->resize(916, 320);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());
}

void GridTest::cleanup()
{
    window_.reset();
    grid_ = nullptr;
    other_ = nullptr;
    session_.reset();
}

GridView* GridTest::view() const
{
    return grid_->view();
}

int GridTest::currentColumn() const
{
    return view()->currentIndex().column();
}

int GridTest::currentRow() const
{
    return view()->currentIndex().row();
}

void GridTest::press(int key, Qt::KeyboardModifiers mods)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
}

void GridTest::type(const QString& text)
{
    // Each key goes where the keyboard would send it: the first opens an editor.
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, c.toLatin1() ? c.toLatin1() : 'x');
    }
}

QLineEdit* GridTest::openEditor() const
{
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// --- model -----------------------------------------------------------------

void GridTest::modelPassesTester()
{
    UnitGridModel* model = grid_->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TUnitDataSet& ds = session_->qdmdv;
    QCOMPARE(model->rowCount(), kUnits);

    ds.setFilterText(QStringLiteral("1"));
    QVERIFY(model->rowCount() < kUnits);
    ds.setFilterText(QString());
    ds.setCurrentRow(3);
    ds.insert();
    QCOMPARE(model->rowCount(), kUnits + 1);
    QCOMPARE(model->headerData(kUnits, Qt::Vertical).toInt(), kUnits + 1);
    ds.setValue(TUnitDataSet::TT, 5000);
    ds.post();
    ds.setCurrentRow(0);
    ds.remove();
    QCOMPARE(model->rowCount(), kUnits);
    ds.append();
    ds.cancel();
    QVERIFY(model->setData(model->index(2, Col::ColTEN_CQ2), QStringLiteral("Tên mới")));
    QCOMPARE(model->index(2, Col::ColTEN_CQ2).data().toString(), QStringLiteral("Tên mới"));
    ds.checkBrowseMode();
    session_->close();
    QCOMPARE(model->rowCount(), 0);
    session_->open();
    QCOMPARE(model->rowCount(), kUnits);
    QVERIFY(errors_.texts.isEmpty());
}

void GridTest::columnsTitlesAndWidths()
{
    UnitGridModel* model = grid_->model();
    const QStringList titles{"TT", "TEN_CQ1", "TEN_CQ2", "MA_DVSDNS", "DULIEU"};
    QCOMPARE(model->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles.at(c));

    QHeaderView* h = view()->horizontalHeader();
    QCOMPARE(h->sectionSize(Col::ColTT), 43);
    QVERIFY(h->isSectionHidden(Col::ColDULIEU));
    QCOMPARE(view()->shownColumns(), (QList<int>{0, 1, 2, 3}));

    // MA_DVSDNS has no field: empty and not editable; DULIEU never editable.
    for (int r = 0; r < model->rowCount(); ++r)
        QCOMPARE(model->index(r, Col::ColMA_DVSDNS).data().toString(), QString());
    QVERIFY(!(model->flags(model->index(0, Col::ColMA_DVSDNS)) & Qt::ItemIsEditable));
    QVERIFY(!(model->flags(model->index(0, Col::ColDULIEU)) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->index(0, Col::ColTT)) & Qt::ItemIsEditable);

    // Columns can be resized and moved by the user; Tab then follows the shown order.
    QVERIFY(h->sectionsMovable());
    QCOMPARE(h->sectionResizeMode(Col::ColTEN_CQ1), QHeaderView::Interactive);
    h->moveSection(h->visualIndex(Col::ColTEN_CQ2), 0);
    QCOMPARE(view()->shownColumns(), (QList<int>{2, 0, 1, 3}));

    // Row heights fit one line of the font.
    QVERIFY(view()->rowHeight(0) >= view()->fontMetrics().height());
    QVERIFY(view()->rowHeight(0) <= view()->fontMetrics().height() + 8);
}

// The title as the header paints it, and as it paints it with room to spare:
// the same pixels unless it is cut.
void GridTest::expectTitleShownWhole(int column, int points) const
{
    QHeaderView* h = view()->horizontalHeader();
    view()->scrollTo(grid_->model()->index(0, column));
    const int width = h->sectionSize(column);
    const QRect title(h->sectionViewportPosition(column), 0, width - 3, h->height());
    QVERIFY2(h->viewport()->rect().contains(title), "the title is not in sight");
    const QImage asShown = h->viewport()->grab(title).toImage();
    h->resizeSection(column, width + 400);
    const QImage roomy = h->viewport()->grab(title).toImage();
    h->resizeSection(column, width);
    QVERIFY2(asShown == roomy, qPrintable(QStringLiteral("%1 pt: the title %2 is cut")
                                              .arg(points)
                                              .arg(grid_->model()->columnTitle(column))));
}

// What the user sees at any font size: every name of the list, one of the
// display width's 60 characters and every title shown whole, not cut short
// with "..."; TT keeps its width of 43.
void GridTest::columnsFitTheirTextAtEachFontSize()
{
    UnitGridModel* model = grid_->model();
    TUnitDataSet& ds = session_->qdmdv;
    const QString names[] = {QStringLiteral("Ủy ban Nhân dân huyện Mường Khương, Sở Kế hoạch và Đầu tư ĐB"),
                             QStringLiteral("Bộ Tài nguyên và Môi trường, Tổng cục Quản lý đất đai Hà Nội")};
    QCOMPARE(names[0].size(), 60);
    QCOMPARE(names[1].size(), 60);
    QVERIFY(model->setData(model->index(0, Col::ColTEN_CQ1), names[0]));
    QVERIFY(model->setData(model->index(0, Col::ColTEN_CQ2), names[1]));

    // Wide enough for a whole name column at the largest size.
    window_->resize(2400, 320);
    QHeaderView* h = view()->horizontalHeader();
    QAbstractItemDelegate* delegate = view()->itemDelegate();
    for (int points : {7, 9, 12, 18}) {
        QFont font = view()->font();
        font.setPointSize(points);
        view()->setFont(font);
        QCOMPARE(h->sectionSize(Col::ColTT), 43);
        for (int c : view()->shownColumns()) {
            QStyleOptionViewItem option;
            option.initFrom(view());
            option.font = view()->font();
            option.fontMetrics = QFontMetrics(option.font);
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex cell = model->index(r, c);
                QVERIFY2(delegate->sizeHint(option, cell).width() <= view()->columnWidth(c),
                         qPrintable(QStringLiteral("%1 pt, column %2, row %3: \"%4\" is cut")
                                        .arg(points)
                                        .arg(model->columnTitle(c))
                                        .arg(r)
                                        .arg(cell.data().toString())));
            }
            if (c != Col::ColTT) {
                expectTitleShownWhole(c, points);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
    ds.cancel();
}

void GridTest::recordNumbersAndOddRowColour()
{
    UnitGridModel* model = grid_->model();
    for (int r = 0; r < model->rowCount(); ++r)
        QCOMPARE(model->headerData(r, Qt::Vertical).toInt(), r + 1);

    // Paint a cell of TEN_CQ2 away from its text and the focus cell.
    const QImage shot = view()->viewport()->grab().toImage();
    const int x = qMin(view()->columnViewportPosition(Col::ColTEN_CQ2) + view()->columnWidth(Col::ColTEN_CQ2),
                       view()->viewport()->width()) - 6;
    auto colourOfRow = [&](int row) {
        const int y = view()->rowViewportPosition(row) + view()->rowHeight(row) / 2;
        return QColor(shot.pixel(shot.devicePixelRatio() * x, shot.devicePixelRatio() * y));
    };
    QCOMPARE(colourOfRow(0), QColor(235, 240, 245));
    QCOMPARE(colourOfRow(2), QColor(235, 240, 245));
    QCOMPARE(colourOfRow(1), view()->palette().color(QPalette::Base));
    QCOMPARE(colourOfRow(3), view()->palette().color(QPalette::Base));

    // A new row renumbers the rows below it, and their colours follow.
    view()->goToCell(1, Col::ColTT);
    press(Qt::Key_Insert);
    QCOMPARE(session_->qdmdv.state(), TUnitDataSet::State::Insert);
    QCOMPARE(session_->qdmdv.currentRow(), 1);
    QCOMPARE(model->headerData(kUnits, Qt::Vertical).toInt(), kUnits + 1);
    QCOMPARE(model->index(2, Col::ColTT).data(Qt::BackgroundRole).value<QColor>(), QColor(235, 240, 245));
    QVERIFY(!model->index(1, Col::ColTT).data(Qt::BackgroundRole).isValid());

    // With a filter the numbers count the rows shown.
    press(Qt::Key_Escape);
    session_->qdmdv.setFilterText(QStringLiteral("2"));
    QVERIFY(model->rowCount() > 1);
    QCOMPARE(model->headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(model->headerData(1, Qt::Vertical).toInt(), 2);
}

// --- choosing a row by its record number ------------------------------------

// Through the window, as the window system delivers a click: the press gives
// the focus as a real one does.
void GridTest::click(QWidget* target, Qt::KeyboardModifiers modifiers, QPoint at)
{
    QWindow* window = window_->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, modifiers, window->mapFromGlobal(target->mapToGlobal(at)));
}

QPoint GridTest::recordNumber(int row) const
{
    const QHeaderView* numbers = view()->verticalHeader();
    return {numbers->width() / 2, numbers->sectionViewportPosition(row) + numbers->sectionSize(row) / 2};
}

void GridTest::recordNumberChoosesTheRow_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("focusElsewhere");
    QTest::newRow("click") << Qt::KeyboardModifiers() << false;
    QTest::newRow("click, focus in another control") << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+click") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+click") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
}

// A click on a row's number leaves the grid as a click in the row's first
// cell does: that row current in the view and the dataset, the indicator on
// it, one cell marked, the focus in the grid.
void GridTest::recordNumberChoosesTheRow()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, focusElsewhere);
    TUnitDataSet& ds = session_->qdmdv;
    auto* numbers = qobject_cast<GridHeader*>(view()->verticalHeader());
    QVERIFY(numbers);
    const int firstColumn = view()->shownColumns().first();

    struct Seen {
        int row, column, datasetRow, indicatorRow;
        GridHeader::Marker marker;
        QModelIndexList selected;
        bool focus;
    };
    const auto seen = [&] {
        return Seen{currentRow(),         currentColumn(),     ds.currentRow(),
                    numbers->indicatorRow(), numbers->indicatorMarker(),
                    view()->selectionModel()->selectedIndexes(), view()->hasFocus()};
    };
    // The cursor in another column, the first cell in sight to be clicked.
    const auto prepare = [&] {
        view()->goToCell(0, Col::ColTEN_CQ2);
        view()->horizontalScrollBar()->setValue(0);
        if (focusElsewhere) {
            other_->setFocus();
            QTRY_VERIFY(other_->hasFocus());
        }
    };

    for (int row : {3, 5, 1}) {
        prepare();
        click(view()->viewport(), modifiers, view()->visualRect(grid_->model()->index(row, firstColumn)).center());
        const Seen byCell = seen();
        QCOMPARE(byCell.row, row);

        prepare();
        click(numbers->viewport(), modifiers, recordNumber(row));
        const Seen byNumber = seen();
        QCOMPARE(byNumber.row, row);
        QCOMPARE(byNumber.column, firstColumn);
        QCOMPARE(byNumber.datasetRow, row);
        QCOMPARE(byNumber.indicatorRow, row);
        QCOMPARE(byNumber.marker, GridHeader::Marker::Browse);
        QCOMPARE(byNumber.selected, QModelIndexList{view()->currentIndex()});
        QVERIFY(byNumber.focus);
        QCOMPARE(byNumber.column, byCell.column);
        QCOMPARE(byNumber.datasetRow, byCell.datasetRow);
        QCOMPARE(byNumber.selected, byCell.selected);
        QCOMPARE(byNumber.focus, byCell.focus);
    }
    // With the first column scrolled out of sight, it comes back into sight.
    view()->goToCell(0, view()->shownColumns().last());
    QVERIFY(view()->horizontalScrollBar()->value() > 0);
    click(numbers->viewport(), modifiers, recordNumber(7));
    QCOMPARE(currentRow(), 7);
    QCOMPARE(currentColumn(), firstColumn);
    QVERIFY(view()->viewport()->rect().contains(view()->visualRect(view()->currentIndex()).center()));
    QVERIFY(errors_.texts.isEmpty());
}

// Pressed on one number and dragged over others: the row under the pointer
// is the current one at each step, the last one when the button goes up.
void GridTest::recordNumberDraggedOverChoosesTheLastRow()
{
    TUnitDataSet& ds = session_->qdmdv;
    QWidget* numbers = view()->verticalHeader()->viewport();
    QWindow* window = window_->windowHandle();
    const auto at = [&](int row) { return window->mapFromGlobal(numbers->mapToGlobal(recordNumber(row))); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(2));
    QCOMPARE(ds.currentRow(), 2);
    for (int row : {3, 4, 6}) {
        QTest::mouseMove(window, at(row));
        QCOMPARE(currentRow(), row);
        QCOMPARE(ds.currentRow(), row);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(6));
    QCOMPARE(currentRow(), 6);
    QCOMPARE(ds.currentRow(), 6);
    QCOMPARE(view()->selectionModel()->selectedIndexes(), QModelIndexList{view()->currentIndex()});
}

// Leaving an edited row by its neighbour's number posts it, as leaving it by a
// cell does; a post the engine refuses keeps the cursor on the row.
void GridTest::recordNumberOfAnotherRowPostsTheRowFirst()
{
    TUnitDataSet& ds = session_->qdmdv;
    QWidget* numbers = view()->verticalHeader()->viewport();
    view()->goToCell(0, Col::ColTEN_CQ1);
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->selectAll();
    openEditor()->insert(QStringLiteral("Đổi tên"));
    click(numbers, {}, recordNumber(4));
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);
    QCOMPARE(ds.currentRow(), 4);
    QCOMPARE(ds.displayText(0, TUnitDataSet::TEN_CQ1), QStringLiteral("Đổi tên"));

    // The TT of the next row: the engine refuses the duplicate key.
    const QString taken = ds.displayText(5, TUnitDataSet::TT);
    view()->goToCell(4, Col::ColTT);
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->selectAll();
    QTest::keyClicks(openEditor(), taken);
    click(numbers, {}, recordNumber(8));
    QCOMPARE(errors_.texts.size(), 1);
    QCOMPARE(ds.state(), TUnitDataSet::State::Edit);
    QCOMPARE(ds.currentRow(), 4);
    QCOMPARE(currentRow(), 4);
}

// --- editing ---------------------------------------------------------------

void GridTest::editedCellIsCommittedWhenTheRowIsLeft()
{
    TUnitDataSet& ds = session_->qdmdv;
    const qint64 tt = ds.value(3, TUnitDataSet::TT).toLongLong();
    view()->goToCell(3, Col::ColTEN_CQ1);
    press(Qt::Key_F2);
    QLineEdit* editor = openEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), ds.displayText(3, TUnitDataSet::TEN_CQ1));
    editor->selectAll();
    editor->insert(QStringLiteral("Sở Tư pháp tỉnh Bình Định")); // as an input method types it
    press(Qt::Key_Return); // commits the cell, the row is still being edited
    QCOMPARE(ds.state(), TUnitDataSet::State::Edit);
    QCOMPARE(currentColumn(), int(Col::ColTEN_CQ2));
    press(Qt::Key_Down);
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);
    QCOMPARE(currentRow(), 4);
    QCOMPARE(ds.currentRow(), 4);
    QVERIFY(errors_.texts.isEmpty());

    window_.reset();
    session_->close();
#ifdef _WIN32 // isql-fb is the Linux build's peer; here a fresh connection reads the file
    QCOMPARE(qen::test::storedNames(path_).value(tt), QStringLiteral("Sở Tư pháp tỉnh Bình Định"));
#else
    const QString out = qen::test::runIsql(path_, QStringLiteral("SELECT TEN_CQ1 FROM DMDV WHERE TT = %1;\n").arg(tt));
    QVERIFY2(out.contains(QStringLiteral("Sở Tư pháp tỉnh Bình Định")), qPrintable(out));
#endif
}

void GridTest::enterInEditorMovesOnAndEscCancelsTheRow()
{
    TUnitDataSet& ds = session_->qdmdv;
    const QString before = ds.displayText(0, TUnitDataSet::TEN_CQ2);
    view()->goToCell(0, Col::ColTEN_CQ2);
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->selectAll();
    openEditor()->insert(QStringLiteral("tạm"));
    press(Qt::Key_Enter);
    QCOMPARE(currentColumn(), int(Col::ColMA_DVSDNS));
    QCOMPARE(ds.displayText(0, TUnitDataSet::TEN_CQ2), QStringLiteral("tạm"));
    QCOMPARE(ds.state(), TUnitDataSet::State::Edit);

    press(Qt::Key_Escape);
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);
    QCOMPARE(ds.displayText(0, TUnitDataSet::TEN_CQ2), before);
    QCOMPARE(grid_->model()->index(0, Col::ColTEN_CQ2).data().toString(), before);
    QCOMPARE(qen::test::storedNames(path_).size(), kUnits);
}

void GridTest::refusedPostKeepsTheRow()
{
    // TT of the next row: the engine refuses the duplicate key.
    TUnitDataSet& ds = session_->qdmdv;
    const QString taken = ds.displayText(1, TUnitDataSet::TT);
    const QString own = ds.displayText(0, TUnitDataSet::TT);
    view()->goToCell(0, Col::ColTT);
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->selectAll();
    QTest::keyClicks(openEditor(), taken);
    press(Qt::Key_Tab);
    press(Qt::Key_Down);

    QCOMPARE(errors_.texts.size(), 1);
    QVERIFY2(errors_.texts.first().contains(QStringLiteral("PRIMARY")) ||
                 errors_.texts.first().contains(QStringLiteral("unique"), Qt::CaseInsensitive),
             qPrintable(errors_.texts.first()));
    QCOMPARE(ds.state(), TUnitDataSet::State::Edit);
    QCOMPARE(ds.currentRow(), 0);
    QCOMPARE(currentRow(), 0);
    QCOMPARE(ds.displayText(0, TUnitDataSet::TT), taken);

    press(Qt::Key_Escape);
    QCOMPARE(ds.displayText(0, TUnitDataSet::TT), own);
    press(Qt::Key_Down);
    QCOMPARE(currentRow(), 1);
    QCOMPARE(errors_.texts.size(), 1);

    // A click moves the dataset too, and only the clicked cell is marked.
    const QRect cell = view()->visualRect(grid_->model()->index(3, Col::ColTEN_CQ2));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(currentRow(), 3);
    QCOMPARE(currentColumn(), int(Col::ColTEN_CQ2));
    QCOMPARE(ds.currentRow(), 3);
    QCOMPARE(view()->selectionModel()->selectedIndexes(), QModelIndexList{view()->currentIndex()});
}

void GridTest::ctrlDeleteAsks_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("OK deletes") << true;
    QTest::newRow("Cancel keeps") << false;
}

void GridTest::ctrlDeleteAsks()
{
    QFETCH(bool, answer);
    TUnitDataSet& ds = session_->qdmdv;
    const qint64 tt = ds.value(5, TUnitDataSet::TT).toLongLong();
    const qint64 next = ds.value(6, TUnitDataSet::TT).toLongLong();
    view()->goToCell(5, Col::ColTEN_CQ1);
    dialogs_.answer = answer;
    press(Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(dialogs_.questions, QStringList{QStringLiteral("Delete record?")});
    QVERIFY(errors_.texts.isEmpty());
    QCOMPARE(ds.rowCount(), answer ? kUnits - 1 : kUnits);
    QCOMPARE(ds.value(TUnitDataSet::TT).toLongLong(), answer ? next : tt);
    QCOMPARE(currentRow(), 5);
    QCOMPARE(qen::test::storedNames(path_).contains(tt), !answer);

    // A plain Delete is no deletion.
    dialogs_.questions.clear();
    press(Qt::Key_Delete);
    QVERIFY(dialogs_.questions.isEmpty());
}

// In an open editor Ctrl+Delete would delete a word of the cell; in the grid
// it is the row's deletion, with its question.
void GridTest::ctrlDeleteInAnEditorAbandonsTheCellAndAsks()
{
    TUnitDataSet& ds = session_->qdmdv;
    const QString name = ds.displayText(2, TUnitDataSet::TEN_CQ1);
    const qint64 tt = ds.value(2, TUnitDataSet::TT).toLongLong();
    view()->goToCell(2, Col::ColTEN_CQ1);
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->setCursorPosition(0);
    openEditor()->insert(QStringLiteral("tạm "));
    openEditor()->setCursorPosition(0);
    dialogs_.answer = false;
    press(Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(dialogs_.questions, QStringList{QStringLiteral("Delete record?")});
    QTRY_VERIFY(!openEditor());
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);
    QCOMPARE(ds.displayText(2, TUnitDataSet::TEN_CQ1), name);
    QCOMPARE(grid_->model()->index(2, Col::ColTEN_CQ1).data().toString(), name);

    // Answered with OK, the row goes.
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->insert(QStringLiteral("x"));
    dialogs_.answer = true;
    press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(dialogs_.questions.size(), 2);
    QVERIFY(errors_.texts.isEmpty());
    QCOMPARE(ds.rowCount(), kUnits - 1);
    QVERIFY(!qen::test::storedNames(path_).contains(tt));
}

void GridTest::untouchedNewRowIsCancelledWhenFocusLeaves()
{
    TUnitDataSet& ds = session_->qdmdv;
    // Down past the last row starts a new row at the end.
    view()->goToCell(kUnits - 1, Col::ColTT);
    press(Qt::Key_Down);
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert);
    QCOMPARE(ds.rowCount(), kUnits + 1);
    QCOMPARE(currentRow(), kUnits);
    press(Qt::Key_Down); // no second new row below an untouched one
    QCOMPARE(ds.rowCount(), kUnits + 1);

    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);
    QCOMPARE(ds.rowCount(), kUnits);

    // Insert starts one before the current row; a box over the window is no leaving.
    view()->setFocus();
    view()->goToCell(2, Col::ColTT);
    press(Qt::Key_Insert);
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert);
    QCOMPARE(ds.currentRow(), 2);
    QWidget box;
    box.show();
    box.activateWindow();
    box.setFocus();
    QTRY_VERIFY(box.hasFocus());
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert);
    window_->activateWindow();
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());

    // A new row with something typed in it stays when the focus leaves.
    press(Qt::Key_Tab);
    type(QStringLiteral("Don vi"));
    QVERIFY(openEditor());
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert);
    QVERIFY(ds.modified());
    QCOMPARE(ds.displayText(2, TUnitDataSet::TEN_CQ1), QStringLiteral("Don vi"));
    QCOMPARE(ds.rowCount(), kUnits + 1);
}

void GridTest::newRowWithoutTTIsRefusedAndStaysOpen()
{
    TUnitDataSet& ds = session_->qdmdv;
    view()->goToCell(kUnits - 1, Col::ColTT);
    press(Qt::Key_Down);
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert);
    press(Qt::Key_Tab);
    type(QStringLiteral("Don vi moi"));
    press(Qt::Key_Return);
    QCOMPARE(currentColumn(), int(Col::ColTEN_CQ2));

    press(Qt::Key_Up); // leaving the row posts it
    QCOMPARE(errors_.texts, QStringList{QStringLiteral("Field 'TT' must have a value")});
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert);
    QCOMPARE(ds.currentRow(), kUnits);
    QCOMPARE(currentRow(), kUnits);
    QCOMPARE(ds.displayText(kUnits, TUnitDataSet::TEN_CQ1), QStringLiteral("Don vi moi"));

    // So does a click on another row; the click marks nothing else.
    const QRect other = view()->visualRect(grid_->model()->index(1, Col::ColTEN_CQ1));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, other.center());
    QCOMPARE(errors_.texts.size(), 2);
    QCOMPARE(currentRow(), kUnits);
    QCOMPARE(view()->selectionModel()->selectedIndexes(), QModelIndexList{view()->currentIndex()});
    errors_.texts.removeLast();

    // Tab past the end also posts, and is refused the same way.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(errors_.texts.size(), 2);
    QCOMPARE(ds.rowCount(), kUnits + 1);

    // Once TT is typed the row goes in, committed at once.
    view()->goToCell(kUnits, Col::ColTT);
    type(QStringLiteral("9001"));
    press(Qt::Key_Return);
    press(Qt::Key_Up);
    QCOMPARE(errors_.texts.size(), 2);
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);
    QCOMPARE(currentRow(), kUnits - 1);
    QCOMPARE(qen::test::storedNames(path_).value(9001), QStringLiteral("Don vi moi"));
}

// --- search ----------------------------------------------------------------

void GridTest::searchPanelFiltersTheDataset()
{
    TUnitDataSet& ds = session_->qdmdv;
    const QString text = QStringLiteral("chi");
    int expected = 0;
    for (int r = 0; r < ds.rowCount(); ++r) {
        for (int f : {TUnitDataSet::TT, TUnitDataSet::TEN_CQ1, TUnitDataSet::TEN_CQ2}) {
            if (ds.displayText(r, f).contains(text, Qt::CaseInsensitive)) {
                ++expected;
                break;
            }
        }
    }
    QVERIFY2(expected > 0 && expected < kUnits, "the sample should have some rows with the text and some without");

    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), grid_->searchEdit());
    QTest::keyClicks(grid_->searchEdit(), QStringLiteral("CHI"));
    QCOMPARE(ds.filterText(), QStringLiteral("CHI"));
    QCOMPARE(ds.rowCount(), expected);
    QCOMPARE(grid_->model()->rowCount(), expected);
    QCOMPARE(currentRow(), ds.currentRow());

    grid_->searchEdit()->selectAll();
    QTest::keyClick(grid_->searchEdit(), Qt::Key_Backspace);
    QCOMPARE(ds.filterText(), QString());
    QCOMPARE(ds.rowCount(), kUnits);

    // A text no row has empties the list.
    QTest::keyClicks(grid_->searchEdit(), QStringLiteral("zzqq"));
    QCOMPARE(ds.rowCount(), 0);
    QCOMPARE(grid_->model()->rowCount(), 0);
    QVERIFY(errors_.texts.isEmpty());
}

// A unit chosen among the matches is still the chosen row, and in sight,
// once the search text is gone and all the rows are back.
void GridTest::chosenRowIsInSightWhenTheSearchIsCleared()
{
    TUnitDataSet& ds = session_->qdmdv;
    press(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(grid_->searchEdit(), QStringLiteral("chi"));
    QVERIFY(ds.rowCount() > 0);
    // The last match: the farthest down the whole list.
    QVERIFY(view()->goToCell(ds.rowCount() - 1, Col::ColTEN_CQ1));
    const qint64 chosen = ds.asInt64(TUnitDataSet::TT);

    grid_->searchEdit()->selectAll();
    QTest::keyClick(grid_->searchEdit(), Qt::Key_Backspace);
    QCOMPARE(ds.rowCount(), kUnits);
    QCOMPARE(ds.asInt64(TUnitDataSet::TT), chosen);
    const int row = currentRow();
    QCOMPARE(row, ds.currentRow());
    QVERIFY2((row + 1) * view()->rowHeight(0) > view()->viewport()->height(),
             "the chosen row would be in sight without scrolling: the test shows nothing");
    const QRect shown = view()->visualRect(view()->currentIndex());
    QVERIFY(view()->viewport()->rect().contains(shown));
}

void GridTest::filterThatCannotPostKeepsRowAndText()
{
    TUnitDataSet& ds = session_->qdmdv;
    view()->goToCell(0, Col::ColTEN_CQ1);
    press(Qt::Key_Insert);
    type(QStringLiteral("Khong TT"));
    press(Qt::Key_Return);
    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), grid_->searchEdit());
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert); // typed in: not dropped

    QTest::keyClicks(grid_->searchEdit(), QStringLiteral("x"));
    QCOMPARE(errors_.texts, QStringList{QStringLiteral("Field 'TT' must have a value")});
    QCOMPARE(grid_->searchEdit()->text(), QString());
    QCOMPARE(ds.filterText(), QString());
    QCOMPARE(ds.state(), TUnitDataSet::State::Insert);
    QCOMPARE(ds.displayText(0, TUnitDataSet::TEN_CQ1), QStringLiteral("Khong TT"));
}

void GridTest::tabAndEnterMoveBetweenCells()
{
    view()->goToCell(0, Col::ColTT);
    const QList<std::pair<int, std::pair<int, int>>> steps{
        {Qt::Key_Tab, {0, Col::ColTEN_CQ1}},   {Qt::Key_Return, {0, Col::ColTEN_CQ2}},
        {Qt::Key_Enter, {0, Col::ColMA_DVSDNS}}, {Qt::Key_Tab, {1, Col::ColTT}},
        {Qt::Key_Backtab, {0, Col::ColMA_DVSDNS}}, {Qt::Key_Backtab, {0, Col::ColTEN_CQ2}},
    };
    for (const auto& [key, cell] : steps) {
        press(key);
        QCOMPARE(currentRow(), cell.first);
        QCOMPARE(currentColumn(), cell.second);
    }
    QCOMPARE(session_->qdmdv.currentRow(), 0);
    QCOMPARE(session_->qdmdv.state(), TUnitDataSet::State::Browse);
    QVERIFY(view()->hasFocus()); // Tab stays in the grid
    press(Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(!view()->hasFocus());
    QCOMPARE(currentColumn(), int(Col::ColTEN_CQ2));
    view()->setFocus();

    // Moved columns: Tab follows the order shown.
    QHeaderView* h = view()->horizontalHeader();
    h->moveSection(h->visualIndex(Col::ColTEN_CQ2), 0);
    view()->goToCell(2, Col::ColTEN_CQ2);
    press(Qt::Key_Tab);
    QCOMPARE(currentColumn(), int(Col::ColTT));
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    QCOMPARE(currentRow(), 1);
    QCOMPARE(currentColumn(), int(Col::ColMA_DVSDNS));
}

void GridTest::typingInBrowsedRowIsIncrementalSearch()
{
    TUnitDataSet& ds = session_->qdmdv;
    auto firstStartingWith = [&](const QString& prefix) {
        for (int r = 0; r < ds.rowCount(); ++r)
            if (ds.displayText(r, TUnitDataSet::TEN_CQ1).startsWith(prefix, Qt::CaseInsensitive))
                return r;
        return -1;
    };
    // Seed 3: "B..." names come before the first "Ban ...", and "Chi cục" appears.
    const int b = firstStartingWith(QStringLiteral("b"));
    const int ba = firstStartingWith(QStringLiteral("ba"));
    const int ch = firstStartingWith(QStringLiteral("ch"));
    QVERIFY2(b >= 0 && ba > b && ch >= 0, "the sample should have names starting with B, Ban and Ch");

    view()->goToCell(kUnits - 1, Col::ColTEN_CQ1);
    type(QStringLiteral("b"));
    QVERIFY(!openEditor());
    QCOMPARE(currentRow(), b);
    type(QStringLiteral("A")); // any letter case
    QCOMPARE(currentRow(), ba);
    QCOMPARE(view()->incrementalSearchText(), QStringLiteral("bA"));
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);

    type(QStringLiteral("q")); // no name starts with "baq": stays
    QCOMPARE(currentRow(), ba);
    QCOMPARE(view()->incrementalSearchText(), QStringLiteral("bA"));

    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    QCOMPARE(view()->incrementalSearchText(), QString());
    type(QStringLiteral("ch"));
    QCOMPARE(currentRow(), ch);

    // Moving ends the search; F2 still edits.
    press(Qt::Key_Up);
    QCOMPARE(view()->incrementalSearchText(), QString());
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    press(Qt::Key_Escape);
    QVERIFY(!openEditor());
    QCOMPARE(ds.state(), TUnitDataSet::State::Browse);
    QVERIFY(errors_.texts.isEmpty());
}

void GridTest::findDialogMovesToMatches()
{
    TUnitDataSet& ds = session_->qdmdv;
    const QString wanted = ds.displayText(7, TUnitDataSet::TEN_CQ1);
    int first = -1;
    for (int r = 0; r < ds.rowCount() && first < 0; ++r)
        if (ds.displayText(r, TUnitDataSet::TEN_CQ1).contains(wanted, Qt::CaseInsensitive))
            first = r;

    view()->goToCell(0, Col::ColTEN_CQ1);
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    FindDialog* find = grid_->findDialog();
    QVERIFY(find);
    QTRY_VERIFY(find->isVisible());
    find->textEdit()->setText(wanted.toUpper());
    if (first == 0) {
        QVERIFY(find->findNext()); // the start cell is found last
        QCOMPARE(currentRow(), 0);
    } else {
        QVERIFY(find->findNext());
        QCOMPARE(currentRow(), first);
    }

    // All columns: TT digits.
    const QString tt = ds.displayText(10, TUnitDataSet::TT);
    find->textEdit()->setText(tt);
    find->allColumnsButton()->setChecked(true);
    view()->goToCell(9, Col::ColTT);
    QVERIFY(find->findNext());
    QCOMPARE(currentRow(), 10);
    QCOMPARE(currentColumn(), int(Col::ColTT));

    find->textEdit()->setText(QStringLiteral("không có chuỗi này"));
    QVERIFY(!find->findNext());
    QCOMPARE(currentRow(), 10);
    QVERIFY(!find->statusLabel()->text().isEmpty());
}

// The columns stay put whether the search text leaves 24 rows or 3.
void GridTest::rowNumberColumnKeepsItsWidthAsRowsComeAndGo()
{
    const int left = view()->viewport()->geometry().left();
    const int header = view()->verticalHeader()->width();
    grid_->focusSearchPanel();
    for (const QString& text : {QStringLiteral("1"), QStringLiteral("21"), QString()}) {
        session_->qdmdv.setFilterText(text);
        QApplication::processEvents();
        QCOMPARE(view()->verticalHeader()->width(), header);
        QCOMPARE(view()->viewport()->geometry().left(), left);
    }
    QVERIFY(session_->qdmdv.rowCount() > 9);
}

// Drawn one way with the focus and another without it, and back again.
void GridTest::currentCellShowsWhetherTheGridHasTheFocus()
{
    const QModelIndex cell = view()->model()->index(2, Col::ColTEN_CQ1);
    view()->setCurrentIndex(cell);
    const QRect rect = view()->visualRect(cell);
    const auto picture = [&] {
        QApplication::processEvents();
        return view()->viewport()->grab(rect).toImage();
    };
    QTRY_VERIFY(view()->hasFocus());
    const QImage focused = picture();
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    const QImage unfocused = picture();
    QVERIFY(focused != unfocused);
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());
    QCOMPARE(picture(), focused);
}

void GridTest::screenshot()
{
    view()->goToCell(2, Col::ColTEN_CQ1);
    view()->setFocus();
    QTest::qWait(50);
    // Kept only when asked for, in a folder the caller chose.
    const QString keep = qEnvironmentVariable("QEN_SCREENSHOT_DIR");
    const QImage whole = grid_->grab().toImage();
    QVERIFY(!whole.isNull());
    if (!keep.isEmpty())
        QVERIFY(whole.save(keep + QStringLiteral("/grid.png")));
    // Few rows: the column lines go on down to the bottom.
    grid_->searchEdit()->setText(QStringLiteral("chi"));
    QVERIFY(session_->qdmdv.rowCount() < 8);
    QTest::qWait(20);
    const QImage filtered = grid_->grab().toImage();
    if (!keep.isEmpty())
        QVERIFY(filtered.save(keep + QStringLiteral("/grid-filtered.png")));
    const QImage rows = view()->viewport()->grab().toImage();
    const int x = view()->columnViewportPosition(Col::ColTT) + view()->columnWidth(Col::ColTT) - 1;
    const int y = rows.height() / rows.devicePixelRatio() - 3;
    const QColor background = view()->palette().color(QPalette::Base);
    QVERIFY(QColor(rows.pixel(x * rows.devicePixelRatio(), y * rows.devicePixelRatio())) != background);
    QCOMPARE(QColor(rows.pixel((x - 5) * rows.devicePixelRatio(), y * rows.devicePixelRatio())), background);
}
