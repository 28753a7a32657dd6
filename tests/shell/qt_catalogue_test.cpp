// What the toolkit itself shows the operator is Vietnamese, from the
// program's own catalogue as start-up installs it (test_main does the same):
// the folder chooser, the context menus of the text fields, the log and the
// scroll bars, the buttons of the boxes. Two checks on every text gathered
// from the real widgets: none holds a word of the English sources the
// catalogue translates, and no string the toolkit asked for meanwhile was
// missing from the catalogue (a recorder sits in front of it).
#include "shell/derire_form.h"
#include "shell/qt_dialogs.h"
#include "ui_DERIRE.h"
#include "widgets/folder_edit/folder_dialog.h"
#include "widgets/grid/dbgrideh.h"
#include "widgets/grid/grid_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Asked first by the toolkit (installed last); notes what the catalogue
// lacks and answers nothing, so the catalogue's answer is what is shown.
class MissingTranslations : public QTranslator {
public:
    MissingTranslations()
    {
        EXPECT_TRUE(catalogue_.load(QStringLiteral(":/TRANSLATIONS/qt_vi")));
        QCoreApplication::installTranslator(this);
    }
    ~MissingTranslations() override { QCoreApplication::removeTranslator(this); }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        // The toolkit's classes; the window's own texts (its form's) are not the catalogue's.
        if (context && context[0] == 'Q' && catalogue_.translate(context, source, disambiguation, n).isEmpty() &&
            catalogue_.translate(context, source, nullptr, n).isEmpty())
            missing << QStringLiteral("%1: %2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
        return {};
    }
    mutable QSet<QString> missing;

private:
    QTranslator catalogue_;
};

// The words of the catalogue's English sources that none of its
// translations uses ("Alt", "Unicode" and "LRM" stay as they are).
QSet<QString> englishWords()
{
    QFile ts(QStringLiteral(QEN_QT_CATALOGUE_TS));
    EXPECT_TRUE(ts.open(QIODevice::ReadOnly));
    QSet<QString> source, translated;
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QXmlStreamReader xml(&ts);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QSet<QString>* into = xml.name() == u"source" ? &source : xml.name() == u"translation" ? &translated : nullptr;
        if (!into)
            continue;
        const QString text = xml.readElementText().remove(u'&');
        for (auto it = word.globalMatch(text); it.hasNext();)
            into->insert(it.next().captured().toLower());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(source.size(), 50);
    return source - translated;
}

// The texts that are English: those holding one of the words above.
QStringList english(const QStringList& texts)
{
    static const QSet<QString> words = englishWords();
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList out;
    for (const QString& text : texts)
        for (auto it = word.globalMatch(QString(text).remove(u'&')); it.hasNext();)
            if (words.contains(it.next().captured().toLower())) {
                out << text;
                break;
            }
    return out;
}

void addMenu(const QMenu* menu, QStringList& texts)
{
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Without the shortcut the menu shows beside it: the keys' own names.
        texts << action->text().section(u'\t', 0, 0);
        if (action->menu())
            addMenu(action->menu(), texts);
    }
}

// The texts of the popup menu that `open` brings up (and blocks in), which
// is read and closed as soon as it shows.
QStringList popupTexts(const std::function<void()>& open)
{
    QStringList texts;
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = true;
            addMenu(menu, texts);
            menu->close();
        }
    });
    poll.start();
    open();
    poll.stop();
    EXPECT_TRUE(shown) << "no menu came up";
    return texts;
}

QStringList standardMenuTexts(QMenu* menu)
{
    std::unique_ptr<QMenu> owned(menu);
    QStringList texts;
    addMenu(menu, texts);
    EXPECT_GE(texts.size(), 5);
    return texts;
}

void addView(const QAbstractItemView* view, QStringList& texts)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const int columns = model->columnCount(view->rootIndex());
    for (int c = 0; c < columns; ++c) {
        if (tree && tree->isColumnHidden(c))
            continue;
        if (tree)
            texts << model->headerData(c, Qt::Horizontal).toString();
        // The names in the first column are the folders' own.
        for (int r = 0; r < qMin(model->rowCount(view->rootIndex()), 20); ++r)
            if (c > 0 || !tree)
                texts << model->index(r, c, view->rootIndex()).data().toString();
    }
}

// What the widgets under `root` show or tell: labels, buttons and their tips,
// the lists' items and column heads, the choices of the boxes, the actions.
QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        texts << w->toolTip() << w->whatsThis();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            addView(view, texts);
    }
    for (const QAction* action : root->findChildren<QAction*>())
        texts << action->text() << action->toolTip();
    texts.removeAll(QString());
    return texts;
}

QString listed(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | "));
}

TEST(QtCatalogue, TheFolderChooserSpeaksVietnamese)
{
    QTemporaryDir start(QDir::tempPath() + QStringLiteral("/thư-mục-XXXXXX"));
    ASSERT_TRUE(start.isValid());
    ASSERT_TRUE(QDir(start.path()).mkpath(QStringLiteral("Đơn vị 1")));
    ASSERT_TRUE(QDir(start.path()).mkpath(QStringLiteral("Kết quả")));
    MissingTranslations recorder;
    std::unique_ptr<QFileDialog> dialog(qen::createFolderDialog(nullptr, start.path()));
    dialog->setHistory({start.filePath(QStringLiteral("Kết quả"))});
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Both views once, and the folder's entries read in.
    auto* detail = dialog->findChild<QAbstractButton*>(QStringLiteral("detailModeButton"));
    auto* list = dialog->findChild<QAbstractButton*>(QStringLiteral("listModeButton"));
    ASSERT_TRUE(detail && list);
    detail->click();
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree);
    QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 2);

    QStringList texts = shownTexts(dialog.get());
    for (const char* name : {"treeView", "listView", "sidebar"}) {
        auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name));
        ASSERT_TRUE(view) << name;
        const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
        const QPoint at = first.isValid() ? view->visualRect(first).center() : QPoint(5, 5);
        texts += popupTexts([&] { emit view->customContextMenuRequested(at); });
    }
    texts += popupTexts([&] {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), tree->header()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(tree->header(), &event);
    });
    // The places opened before come in the "look in" list when it drops down.
    auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    ASSERT_TRUE(lookIn);
    lookIn->showPopup();
    for (int i = 0; i < lookIn->count(); ++i)
        texts << lookIn->itemText(i);
    lookIn->hidePopup();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    texts += standardMenuTexts(name->createStandardContextMenu());
    list->click();
    texts += shownTexts(dialog.get());

    EXPECT_TRUE(english(texts).isEmpty()) << "English: " << listed(english(texts)).toStdString();
    EXPECT_TRUE(recorder.missing.isEmpty()) << "not in the catalogue: " << listed(recorder.missing.values()).toStdString();
    for (const char* vietnamese : {"Tìm trong:", "Thư mục:", "Loại:", "&Chọn", "Hủy", "Tên", "Kích thước", "Loại",
                                   "Ngày sửa đổi", "Máy tính", "Nơi mở gần đây", "Thư mục", "Quay lại", "Đi tiếp",
                                   "Lên thư mục cha", "Xem dạng danh sách", "Xem chi tiết", "Hiện file &ẩn",
                                   "Bỏ khỏi danh sách", "&Sao chép"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(vietnamese))) << vietnamese << " not among: " << listed(texts).toStdString();
    // The dates as written in Vietnam, not in the system's (here English) locale.
    const QModelIndex entry = tree->model()->index(0, 3, tree->rootIndex());
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d$)")).match(entry.data().toString()).hasMatch())
        << entry.data().toString().toStdString();
    // The prompt is the window's own text, kept as it is.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Directory"));
}

// The window's text fields, its log and the grid's scroll bars offer the
// toolkit's menus; the boxes have the toolkit's buttons.
TEST(QtCatalogue, MenusAndBoxButtonsOfTheWindowSpeakVietnamese)
{
    MissingTranslations recorder;
    qen::QtDialogs dialogs;
    qen::TDERIREForm window(dialogs);
    dialogs.setOwner(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QStringList texts;
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        texts += standardMenuTexts(edit->createStandardContextMenu());
    texts += standardMenuTexts(window.controls().mLog->createStandardContextMenu());
    qen::GridView* grid = window.controls().DBGridEh1->view();
    for (QScrollBar* bar : {grid->verticalScrollBar(), grid->horizontalScrollBar()})
        texts += popupTexts([&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), bar->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(bar, &event);
        });
    texts += popupTexts([&] {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(grid, &event);
    });
    // The grid's find box (Ctrl+Shift+F).
    window.controls().DBGridEh1->showFindDialog();
    auto* find = window.controls().DBGridEh1->findChild<QDialog*>();
    ASSERT_TRUE(find && find->isVisible()) << "no find box";
    texts += shownTexts(find);
    find->close();

    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        for (const QAbstractButton* button : box->buttons())
            texts << button->text();
        box->reject();
    });
    poll.start();
    dialogs.confirm(QStringLiteral("Delete record?"));
    dialogs.showError(QStringLiteral("Quanlylicense"), QStringLiteral("Lỗi."));
    dialogs.showMessage(QStringLiteral("File: x không có!"));
    poll.stop();

    EXPECT_TRUE(english(texts).isEmpty()) << "English: " << listed(english(texts)).toStdString();
    EXPECT_TRUE(recorder.missing.isEmpty()) << "not in the catalogue: " << listed(recorder.missing.values()).toStdString();
    for (const char* vietnamese : {"Đồng ý", "Hủy", "&Cắt", "&Dán", "Chọn tất cả", "Cuộn đến đây", "Lên một trang", "Đóng",
                                   "Tìm tiếp"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(vietnamese))) << vietnamese << " not among: " << listed(texts).toStdString();
}

} // namespace
