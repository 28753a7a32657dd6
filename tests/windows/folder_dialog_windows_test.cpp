// The folder chooser on Windows is the system's own, as Qt shows it natively:
// a window of the system's, not a Qt widget, worked here as an operator would.
#include "widgets/folder_edit/folder_edit.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct Seen {
    bool found = false;
    QString title;
    RECT box {}; // where the chooser came up
};

// The chooser's window: a visible top-level window of this thread that is
// not one of Qt's.
HWND systemChooser(const QWidget& owner)
{
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{reinterpret_cast<HWND>(owner.window()->winId())};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            ::GetClassNameW(w, name, 64);
            if (w != s->owner && ::IsWindowVisible(w) && std::wstring(name).rfind(L"Qt", 0) != 0) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND firstChildOfClass(HWND parent, const wchar_t* className)
{
    struct Search {
        const wchar_t* className;
        HWND found = nullptr;
    } search{className};
    ::EnumChildWindows(
        parent,
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            ::GetClassNameW(w, name, 64);
            if (::IsWindowVisible(w) && _wcsicmp(name, s->className) == 0) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Looks for the chooser every 100 ms while it runs its own loop, then
// cancels it, or types `chosen` into it and presses its OK button.
void workChooserWhenUp(QWidget& owner, Seen& seen, const QString& chosen)
{
    auto* timer = new QTimer(&owner); // goes with the test's window at the latest
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, polls, &owner, &seen, chosen] {
        const HWND chooser = systemChooser(owner);
        if (!chooser) {
            // None after a minute (Wine builds its chooser slowly): the dialog
            // as Qt holds it is closed, so that the test ends and fails.
            if (++*polls > 600)
                if (QWidget* dialog = QApplication::activeModalWidget())
                    dialog->close();
            return;
        }
        timer->stop();
        timer->deleteLater();
        seen.found = true;
        ::GetWindowRect(chooser, &seen.box);
        wchar_t title[256] = {};
        ::GetWindowTextW(chooser, title, 256);
        seen.title = QString::fromWCharArray(title);
        if (chosen.isEmpty()) {
            ::PostMessageW(chooser, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (HWND edit = firstChildOfClass(chooser, L"Edit"))
            ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(reinterpret_cast<const wchar_t*>(chosen.utf16())));
        ::PostMessageW(chooser, WM_COMMAND, IDOK, 0);
    });
    timer->start(100);
}

TEST(WindowsFolderChooser, IsTheSystemsAndItsChoiceFillsTheFieldWithBackslashes)
{
    QTemporaryDir start;
    QTemporaryDir chosen;
    QWidget window;
    window.resize(600, 300);
    window.move(140, 90);
    auto* field = new qen::FolderEdit(&window);
    field->setGeometry(207, 13, 258, 21);
    const QString startText = QDir::toNativeSeparators(start.path());
    field->setText(startText);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Seen cancelled;
    workChooserWhenUp(window, cancelled, QString());
    field->browse();
    EXPECT_TRUE(cancelled.found) << "no chooser of the system's came up";
    EXPECT_EQ(field->text(), startText) << "cancelling changed the field";
    // Just below the field, as the operator's eye goes, not at the window's corner.
    const QPoint below = field->mapToGlobal(QPoint(0, field->height()));
    EXPECT_EQ(cancelled.box.left, below.x());
    EXPECT_EQ(cancelled.box.top, below.y());

    Seen accepted;
    const QString chosenText = QDir::toNativeSeparators(chosen.path());
    workChooserWhenUp(window, accepted, chosenText);
    field->browse();
    EXPECT_TRUE(accepted.found);
    EXPECT_EQ(field->text().toLower(), chosenText.toLower());
    std::printf("the system's chooser is titled \"%s\"\n", accepted.title.toUtf8().constData());
}

} // namespace
