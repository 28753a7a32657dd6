#include "command_end.h"
#include "shell/derire_form.h"
#include "shell/error_box.h"
#include "widgets/folder_edit/folder_edit.h"
#include "recording_dialogs.h"
#include "shell/default_source_folder.h"
#include "shell/wrap_push_button.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// GoogleTest builds a new fixture for each test, so no text, focus or recorded box carries over
// from one test to the next.
class Window : public ::testing::Test {
protected:
    // Declared before the window because the window is constructed with it; members are destroyed
    // in reverse order, so the recorder also outlives the window.
    RecordingDialogs dialogs;
    qen::TDERIREForm window{dialogs};

    // Searches all descendants by object name and gives null when none matches. Renaming a control
    // in the form therefore breaks these tests at run time, not at compile time.
    QWidget* control(const char* name) { return window.findChild<QWidget*>(QString::fromLatin1(name)); }

    // Keyboard focus exists only in an active window, so focus and Tab checks need this wait. The
    // ASSERT leaves this helper only; the calling test runs on after a failure here.
    void showActive()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(Window, FixedDialogFrameWithCaptionAndFont)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quản lý license"));
    EXPECT_EQ(window.size(), QSize(916, 489));
    // Equal minimum and maximum sizes are what stop resizing; the window flags checked below only
    // shape the frame and its buttons.
    EXPECT_EQ(window.minimumSize(), QSize(916, 489));
    EXPECT_EQ(window.maximumSize(), QSize(916, 489));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window.font().pixelSize(), 11);
    EXPECT_TRUE(window.font().families().contains(QStringLiteral("Tahoma")));
}

TEST_F(Window, EveryControlHasItsKindPlaceAndText)
{
    window.show(); // the layout places the docked parts
    // The three docked parts stack without a gap: the grid's 269 rows, then 137 for the log from y
    // = 269, then 83 for the panel from y = 406, which ends at the window height of 489. A change
    // to one height must move the parts under it.
    const struct {
        const char* name;
        const char* kind;
        QRect geometry; // relative to its parent
        const char* text;
    } cases[] = {
        {"DBGridEh1", "qen::TDBGridEh", {0, 0, 916, 269}, nullptr},
        {"mLog", "QPlainTextEdit", {0, 269, 916, 137}, ""},
        {"Panel2", "QFrame", {0, 406, 916, 83}, nullptr},
        {"Label1", "QLabel", {0, 16, 205, 14}, "1.1 Thư mục chứa file ZAVEZO10.E gốc"},
        {"txtPathS", "qen::FolderEdit", {207, 13, 258, 21}, nullptr},
        {"Label3", "QLabel", {0, 43, 205, 14}, "1.2 Thư mục chứa file ZAVEZO10.E kết quả"},
        {"txtPath", "qen::FolderEdit", {207, 40, 258, 21}, ""},
        {"Button3", "QPushButton", {484, 13, 75, 48}, "2. Open"},
        {"Button1", "qen::WrapPushButton", {565, 13, 106, 48}, "3.1 Xóa tất trừ đơn vị đã chọn"},
        {"Button2", "QPushButton", {674, 13, 75, 48}, "3.2 Xóa"},
        {"btChap_nhan", "QPushButton", {752, 13, 75, 48}, "4. Tạo file"},
        {"Button4", "QPushButton", {833, 13, 75, 48}, "5. Thoát"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = control(c.name);
        ASSERT_NE(w, nullptr);
        // inherits compares with class names as the meta-object spells them, so the program's own
        // types need their namespace. A subclass of the named kind passes too.
        EXPECT_TRUE(w->inherits(c.kind)) << w->metaObject()->className();
        EXPECT_EQ(w->geometry(), c.geometry);
        // A null text means that the text is not checked here, while "" demands an empty control.
        // The source folder is null because its default depends on the home folder and has its own
        // test.
        if (!c.text)
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* field = qobject_cast<qen::FolderEdit*>(w))
            text = field->text();
        else if (auto* box = qobject_cast<QPlainTextEdit*>(w))
            text = box->toPlainText();
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(control("Label1")->parentWidget(), control("Panel2"));
    EXPECT_EQ(control("Button4")->parentWidget(), control("Panel2"));
}

// What a screen reader reads for each control, through Qt's accessibility
// interface (the one AT-SPI and UI Automation are fed from); and no control
// of the window, found by walking that interface's tree, without a name.
TEST_F(Window, EveryControlHasAnAccessibleNameInVietnamese)
{
    window.show();
    const auto field = [&](const char* name) { return window.findChild<qen::FolderEdit*>(QString::fromLatin1(name)); };
    auto* grid = control("DBGridEh1");
    auto* search = grid->findChild<QLineEdit*>(QStringLiteral("searchText"));
    ASSERT_NE(search, nullptr);
    search->setText(QStringLiteral("x")); // the clear button shows
    QToolButton* clear = search->findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    const struct {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {field("txtPathS")->lineEdit(), QAccessible::EditableText, "1.1 Thư mục chứa file ZAVEZO10.E gốc"},
        {field("txtPathS")->button(), QAccessible::Button, "Chọn thư mục chứa file ZAVEZO10.E gốc"},
        {field("txtPath")->lineEdit(), QAccessible::EditableText, "1.2 Thư mục chứa file ZAVEZO10.E kết quả"},
        {field("txtPath")->button(), QAccessible::Button, "Chọn thư mục chứa file ZAVEZO10.E kết quả"},
        {control("Button3"), QAccessible::Button, "2. Open"},
        {control("Button1"), QAccessible::Button, "3.1 Xóa tất trừ đơn vị đã chọn"},
        {control("Button2"), QAccessible::Button, "3.2 Xóa"},
        {control("btChap_nhan"), QAccessible::Button, "4. Tạo file"},
        {control("Button4"), QAccessible::Button, "5. Thoát"},
        {control("mLog"), QAccessible::EditableText, "Nhật ký thực hiện"},
        {grid->findChild<QTableView*>(), QAccessible::Table, "Danh sách đơn vị"},
        {search, QAccessible::EditableText, "Tìm kiếm"},
        {clear, QAccessible::Button, "Xóa chuỗi tìm kiếm"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.widget, nullptr) << c.name;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(face->role(), c.role) << c.name;
    }

    // Every widget's interface that takes input or shows the work, down the tree.
    const QList<QAccessible::Role> controls = {QAccessible::Button, QAccessible::PushButton, QAccessible::EditableText,
                                               QAccessible::Table, QAccessible::ComboBox, QAccessible::CheckBox};
    int seen = 0;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
        QObject* object = face->object();
        if (object && object->isWidgetType() && static_cast<QWidget*>(object)->isVisible() &&
            controls.contains(face->role())) {
            ++seen;
            EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
                << object->metaObject()->className() << " " << object->objectName().toStdString();
        }
        for (int i = 0; i < face->childCount(); ++i)
            if (QAccessibleInterface* child = face->child(i); child && child->object() != object)
                walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    EXPECT_GE(seen, 13);
}

TEST_F(Window, SourceFolderStartsAtTheDefault)
{
    const auto* source = window.findChild<qen::FolderEdit*>(QStringLiteral("txtPathS"));
    ASSERT_NE(source, nullptr);
#ifdef _WIN32
    EXPECT_EQ(source->text(), QStringLiteral("D:\\QEN10"));
#else
    EXPECT_EQ(source->text(), QDir::homePath() + QStringLiteral("/QEN10"));
#endif
    EXPECT_EQ(source->text(), qen::defaultSourceFolder());
}

TEST_F(Window, LogBoxWrapsHasNoScrollBarsAndCanBeTypedInto)
{
    auto* log = window.findChild<QPlainTextEdit*>(QStringLiteral("mLog"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(log->isReadOnly());
    EXPECT_TRUE(log->tabChangesFocus());
}

TEST_F(Window, LogLinesGoAtTheEndWhereverTheCaretWas)
{
    auto* log = window.findChild<QPlainTextEdit*>(QStringLiteral("mLog"));
    window.log().appendLine(QStringLiteral("Bắt đầu sao lưu"));
    window.log().appendLine(QString());
    // The operator types a note and leaves the caret at the start, with a selection.
    log->setPlainText(log->toPlainText() + QStringLiteral("ghi chú"));
    QTextCursor cursor = log->textCursor();
    cursor.setPosition(0);
    // Selects the first three characters, so an append that inserted at the caret would overwrite
    // "Bắt" instead of adding to the end.
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    log->setTextCursor(cursor);
    window.log().appendLine(QStringLiteral("Đã thực hiện xong!"));
    // The empty line yields the blank row. The note ends without a line break, so the next entry
    // continues straight after it: appendLine puts its break after the text, not before.
    EXPECT_EQ(log->toPlainText(), QStringLiteral("Bắt đầu sao lưu\n\nghi chúĐã thực hiện xong!\n"));
    EXPECT_EQ(log->textCursor().position(), log->toPlainText().size());
}

TEST_F(Window, FocusStartsInTheSourceFolderAndTabFollowsTheWindowsOrder)
{
    showActive();
    // Button2 comes before Button1 although it stands to its right, so this order cannot be
    // derived from the geometry.
    const char* order[] = {"txtPathS", "txtPath", "Button3", "Button2", "Button1",
                           "btChap_nhan", "Button4", "mLog", "DBGridEh1"};
    for (const char* name : order) {
        QWidget* expected = control(name);
        ASSERT_NE(expected, nullptr) << name;
        // A composite control hands its focus to an inner widget through focusProxy, so the proxy,
        // when there is one, is the widget expected to hold the focus.
        EXPECT_EQ(QApplication::focusWidget(), expected->focusProxy() ? expected->focusProxy() : expected)
            << "expected focus in " << name << ", found in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(Window, BeforeOpenTheListCommandsShowNothingAndAnErrorLeavesTheWindowUsable)
{
    showActive();
    for (const char* name : {"Button1", "Button2", "btChap_nhan"})
        QTest::mouseClick(control(name), Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    // "2. Open" with no master and an empty result folder: the message alone,
    // and the window goes on.
    const QString source = QDir::tempPath() + QStringLiteral("/không-có-thư-mục-này");
    window.findChild<qen::FolderEdit*>("txtPathS")->setText(source);
    QTest::mouseClick(control("Button3"), Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("File: ") + source + QDir::separator() + QStringLiteral("ZAVEZO10.E không có!"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(control("Button3")->isEnabled());
}

// A mistyped source folder says so once, and makes no result folder for nothing.
TEST_F(Window, OpenWithoutAMasterOrAWorkingCopyShowsOneBoxAndCreatesNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString result = tmp.path() + QStringLiteral("/kết quả/mới");
    window.findChild<qen::FolderEdit*>("txtPathS")->setText(tmp.path() + QStringLiteral("/gõ nhầm"));
    window.findChild<qen::FolderEdit*>("txtPath")->setText(result);
    QTest::mouseClick(control("Button3"), Qt::LeftButton);
    ASSERT_TRUE(commandEnds(window));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.endsWith(QStringLiteral("/gõ nhầm") + QDir::separator()
                                               + QStringLiteral("ZAVEZO10.E không có!")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/kết quả")));
}

TEST_F(Window, ExitButtonAndCaptionCloseBothEndTheMessageLoopWithoutAQuestion)
{
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "5. Thoát" : "caption close");
        showActive();
        QTimer::singleShot(0, [&] {
            if (byButton)
                QTest::mouseClick(control("Button4"), Qt::LeftButton);
            else
                window.close(); // what the caption's close button and Alt+F4 ask of the window
        });
        bool timedOut = false;
        // Tied to the window, so that it goes with this test instead of firing into the next one.
        QTimer::singleShot(5000, &window, [&] {
            timedOut = true;
            QApplication::exit(99);
        });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(timedOut) << "closing the window did not end the message loop";
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(dialogs.boxes.isEmpty());
    }
}

// Finds the topmost and bottommost rows with dark pixels in the rendered button and compares their
// distance with the font's line spacing, so the test does not depend on one particular font size.
TEST(WrapPushButton, CaptionIsDrawnOnTwoLinesInsideTheButton)
{
    qen::WrapPushButton button(QStringLiteral("3.1 Xóa tất trừ đơn vị đã chọn"));
    button.resize(106, 48);
    const QImage picture = button.grab().toImage();
    // The rows that hold caption ink, inside the frame: two lines' worth.
    int first = -1;
    int last = -1;
    // Leaves out three pixels on each side, since a dark frame line would otherwise count as
    // caption and stretch the measured height to the whole button.
    for (int y = 3; y < picture.height() - 3; ++y) {
        for (int x = 3; x < picture.width() - 3; ++x) {
            // One dark pixel is enough to count the row, hence the break. Lighter shades, such as
            // a pale background, stay above the limit.
            if (qGray(picture.pixel(x, y)) < 110) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    ASSERT_GE(first, 0) << "no caption drawn";
    const int lineSpacing = QFontMetrics(button.font()).lineSpacing();
    // With a line spacing of 14 the ink must span more than 21 and fewer than 35 rows: one line
    // stays near 14, two come near 28 and three near 42.
    EXPECT_GT(last - first + 1, lineSpacing * 3 / 2) << "the caption is on one line";
    EXPECT_LT(last - first + 1, lineSpacing * 5 / 2) << "the caption is on more than two lines";
}

} // namespace
