#include "shell/derire_form.h"
#include "widgets/folder_edit/folder_edit.h"
#include "shell/qt_dialogs.h"
#include "ui_DERIRE.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The real boxes of "2. Open" with no master and no result folder, clicked
// twice: a pair, the second shown when the first has just gone. Another window
// is active meanwhile, so a box that follows the active window shows up in the
// wrong place.
TEST(QtDialogs, EveryBoxOfAPairIsOwnedByAndCentredOnTheMainWindow)
{
    qen::QtDialogs dialogs;
    qen::TDERIREForm window(dialogs);
    dialogs.setOwner(&window);
    window.move(40, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget other;
    other.setGeometry(600, 500, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    struct Seen {
        QString text;
        QWidget* parent;
        QWindow* transientFor;
        QPoint centre;
    };
    QList<Seen> seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen.push_back({box->text(), box->parentWidget(),
                        box->windowHandle() ? box->windowHandle()->transientParent() : nullptr,
                        box->frameGeometry().center()});
        box->done(QMessageBox::Ok);
    });
    poll.start();

    window.controls().txtPathS->setText(QDir::tempPath() + QStringLiteral("/không-có-thư-mục-này"));
    window.controls().txtPath->setText(QString());
    window.controls().Button3->click(); // the master missing, the folder that cannot be made
    poll.stop();

    ASSERT_EQ(seen.size(), 2);
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_EQ(s.parent, &window);
        EXPECT_EQ(s.transientFor, window.windowHandle());
        const QPoint off = s.centre - window.frameGeometry().center();
#ifdef _WIN32
        // Wine on a screen without a window manager tells Qt the box's frame
        // only once it is placed: centred by its inner size, off by up to its frame.
        const int slack = 40;
#else
        const int slack = 4;
#endif
        EXPECT_LE(off.manhattanLength(), slack) << "centre off by " << off.x() << "," << off.y();
    }
}

} // namespace
