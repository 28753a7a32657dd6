// The program as it starts, with boxes printed instead of shown, so a test
// can run it as a child process and read what the operator would have seen.
// After the main window is up the probe reports it and closes it the way
// QEN_PROBE_CLOSE says: "button" (the default) clicks "5. Thoát", "close"
// closes the window as its caption button does. QEN_PROBE_SCREENSHOT=path
// saves a picture of the window first, QEN_PROBE_ICON=folder the window's
// icon at each size it has (ICON line: the sizes); QEN_PROBE_LOCALE=1 prints the
// character type the program and a child of it see, and ends.
#include "shell/derire_form.h"
#include "shell/runtime_folder.h"
#include "common/engine_process.h"
#include "shell/startup.h"
#include "shell/startup_dialogs.h"
#include "ui_DERIRE.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#ifndef _WIN32
#include <langinfo.h>
#endif

namespace {

QByteArray oneLine(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\r", "\\r").replace("\n", "\\n");
    return bytes;
}

void print(const char* what, const QString& title, const QString& text)
{
    std::printf("%s|%s|%s\n", what, oneLine(title).constData(), oneLine(text).constData());
    std::fflush(stdout);
}

class PrintingDialogs : public qen::StartupDialogs {
public:
    void showMessage(const QString& text) override { print("MESSAGE", QString(), text); }
    void showError(const QString& title, const QString& text) override { print("ERROR_OK", title, text); }
    bool confirm(const QString& text) override
    {
        print("CONFIRM", QString(), text);
        return false;
    }
    void showErrorWithClose(const QString& title, const QString& text) override
    {
        print("ERROR_CLOSE", title, text);
    }
};

void reportAndClose()
{
    qen::TDERIREForm* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<qen::TDERIREForm*>(w); form && form->isVisible())
            window = form;
    if (!window) {
        print("NO_WINDOW", QString(), QString());
        QApplication::exit(99);
        return;
    }
    const bool styled = qApp->styleSheet().startsWith(QStringLiteral("/* Style: Cyan Dusk */"));
    const bool mirrored = window->layoutDirection() == Qt::RightToLeft;
    // The toolkit's Cancel, as the boxes show it: the catalogue at work.
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    print("WINDOW", window->windowTitle(),
          (styled ? QStringLiteral("styled") : QStringLiteral("default look"))
              + (mirrored ? QStringLiteral("|mirrored") : QStringLiteral("|left to right")) + u'|' + cancel);

    const QByteArray iconFolder = qgetenv("QEN_PROBE_ICON");
    if (!iconFolder.isEmpty()) {
        QStringList sizes;
        const QIcon icon = window->windowIcon();
        QList<QSize> available = icon.availableSizes();
        std::sort(available.begin(), available.end(),
                  [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
        for (const QSize& size : available) {
            sizes << QString::number(size.width());
            icon.pixmap(size).save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(iconFolder)).arg(size.width()),
                                   "PNG");
        }
        print("ICON", QString(), sizes.join(u','));
    }

    const QByteArray screenshot = qgetenv("QEN_PROBE_SCREENSHOT");
    if (!screenshot.isEmpty())
        window->grab().save(QString::fromLocal8Bit(screenshot), "PNG");

    if (qgetenv("QEN_PROBE_CLOSE") == "close")
        window->close();
    else
        window->controls().Button4->click();
}

} // namespace

int main(int, char* argv[])
{
    qen::provideRuntimeFolder();
    qen::prepareEngineProcess();
    qen::ProgramName name(argv[0]);
    QApplication app(name.argc(), name.argv());
#ifndef _WIN32 // Windows names files in UTF-16, whatever the locale
    if (qEnvironmentVariableIsSet("QEN_PROBE_LOCALE")) {
        QProcess child;
        child.start(QStringLiteral("locale"), {QStringLiteral("charmap")});
        child.waitForFinished(10000);
        print("CTYPE", QString::fromLatin1(nl_langinfo(CODESET)),
              QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed());
        return 0;
    }
#endif
    PrintingDialogs dialogs;
    QTimer::singleShot(0, &reportAndClose);
    const int code = qen::runProgram(dialogs);
    print("EXIT", QString(), QString::number(code));
    return code;
}
