#include "widgets/folder_edit/folder_dialog.h"
#include "widgets/folder_edit/folder_edit.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct Call {
    QString start;
};

class FolderField : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QWidget window;
    // Owned by `window` as its child, so it is not deleted here.
    qen::FolderEdit* field = new qen::FolderEdit(&window);
    QList<Call> calls;
    // What the chooser returns next; without a value it acts as Cancel.
    std::optional<QString> answer;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        field->setGeometry(207, 13, 258, 21);
        window.resize(500, 400);
        // `answer` is read at each call, so a test can change it between two openings.
        field->setChooser([this](qen::FolderEdit&, const QString& start) {
            calls.push_back({start});
            return answer;
        });
        window.show();
        window.activateWindow();
        // Focus goes only to a widget in an active window; without this wait the focus and key
        // checks could run too early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }
};

TEST_F(FolderField, ButtonIs18WideAtTheRightEndAndNoTabStop)
{
    EXPECT_EQ(field->button()->width(), qen::FolderEdit::kButtonWidth);
    // QRect::right() is left + width - 1, so in a field 258 wide a button flush with the end has
    // its right at 257.
    EXPECT_EQ(field->button()->geometry().right(), field->width() - 1);
    EXPECT_EQ(field->button()->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(field->button()->icon().isNull()) << "the folder picture is missing from the resources";
    EXPECT_EQ(QApplication::focusWidget(), field->lineEdit());
}

// At 200 % the button shows the picture drawn at 32 px, not the 16 px one enlarged.
TEST_F(FolderField, ButtonPictureIsDrawnForTwiceTheDensity)
{
    const QPixmap atTwice = field->button()->icon().pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(atTwice.size(), QSize(32, 32));
    EXPECT_EQ(atTwice.deviceIndependentSize(), QSizeF(16, 16));
    // Both images are converted to ARGB32 because QImage treats images of different formats as
    // unequal.
    const QImage drawn = QImage(QStringLiteral(":/images/folder-open@2x.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), QSize(32, 32));
    EXPECT_EQ(atTwice.toImage().convertToFormat(QImage::Format_ARGB32), drawn);
    const QImage enlarged = QImage(QStringLiteral(":/images/folder-open.png"))
                                .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
    // Gives the comparison above its meaning: if the @2x picture were just the small one scaled
    // up, equality would not tell which of the two the button used.
    EXPECT_NE(drawn, enlarged);
}

TEST_F(FolderField, ButtonAndF4OpenTheChooserAtTheFieldsFolderAndChoosingFillsIt)
{
    field->setText(folder.path());
    answer = QStringLiteral("/chosen/folder");
    QTest::mouseClick(field->button(), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].start, folder.path());
    // In the platform's separators: "\\chosen\\folder" on Windows.
    EXPECT_EQ(field->text(), QDir::toNativeSeparators(QStringLiteral("/chosen/folder")));

    answer = QStringLiteral("/other");
    QTest::keyClick(field->lineEdit(), Qt::Key_F4);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(field->text(), QDir::toNativeSeparators(QStringLiteral("/other")));

    QTest::keyClick(field->lineEdit(), Qt::Key_F4, Qt::AltModifier); // not the chooser's key
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(FolderField, CancellingLeavesTheTextAndAnEmptyOrUnknownFolderStartsAtTheCurrentDirectory)
{
    // Blanks alone count as no folder when the start is chosen, yet the field keeps them
    // untrimmed.
    for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral("/no/such/folder/here")}) {
        field->setText(text);
        answer.reset();
        QTest::keyClick(field->lineEdit(), Qt::Key_F4);
        EXPECT_EQ(calls.back().start, QDir::currentPath());
        EXPECT_EQ(field->text(), text) << "cancelling changed the field";
    }
}

TEST_F(FolderField, TypedTextIsTakenAsItStands)
{
    // The trailing space is part of the check: neither it nor the backslash may be changed.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("D:\\QEN10 "));
    EXPECT_EQ(field->text(), QStringLiteral("D:\\QEN10 "));
}

// Qt's own chooser, as Linux shows it (tests/windows has the Windows one's).
#ifndef _WIN32
TEST(FolderDialog, FoldersOnlyWithoutANewFolderButtonTitledSelectDirectory)
{
    QTemporaryDir folder;
    // Made without a parent, so the test owns the dialog.
    std::unique_ptr<QFileDialog> dialog(qen::createFolderDialog(nullptr, folder.path()));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Directory"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(folder.path()).absolutePath());
    // Qt's own dialog has this button as a child widget, so it is looked up by object name and
    // must be hidden, not absent.
    auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    ASSERT_NE(newFolder, nullptr);
    // A child of a window not yet shown is never visible, so the check below means something only
    // after show().
    dialog->show();
    EXPECT_FALSE(newFolder->isVisible());
}

// The real chooser: opened just below the field; its choice lands in the field.
TEST(FolderDialog, OpensBelowTheFieldAndItsChoiceFillsTheField)
{
    QTemporaryDir start;
    QTemporaryDir chosen;
    QWidget window;
    window.resize(600, 300);
    window.move(0, 60);
    auto* field = new qen::FolderEdit(&window); // at the screen's left, so nothing needs to shift
    field->setGeometry(0, 13, 258, 21);
    field->setText(start.path());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Cancel comes first: it leaves the start folder in the field, so the second pass opens there
    // too. The other way round, the cancelled pass would start from the chosen folder.
    for (bool accept : {false, true}) {
        QString seenTitle;
        QPoint seenAt;
        QString seenDirectory;
        // Queued before browse(), which returns only once the dialog is closed; the locals
        // captured by reference are therefore still alive when this runs.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seenTitle = dialog->windowTitle();
            seenAt = dialog->pos();
            seenDirectory = dialog->directory().absolutePath();
            if (accept) {
                dialog->setDirectory(chosen.path());
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object. With nothing selected it takes the directory just set.
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        field->browse();
        EXPECT_EQ(seenTitle, QStringLiteral("Select Directory"));
        EXPECT_EQ(seenDirectory, QDir(start.path()).absolutePath());
        // The point right under the field's lower left corner: y 13 plus height 21 gives 34 inside
        // the window, then mapped to the screen.
        EXPECT_EQ(seenAt, field->mapToGlobal(QPoint(0, field->height())));
        EXPECT_EQ(field->text(), accept ? QDir(chosen.path()).absolutePath() : start.path());
    }
}
#endif

} // namespace

// The field is a widget: the application object first.
int main(int argc, char* argv[])
{
#ifndef _WIN32 // Wine keeps the QT_ variables out; there the tests use Wine's screen
    // Set only when the caller has not chosen a platform, so the tests can still be run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
