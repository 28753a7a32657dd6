#include "shell/error_box.h"
#include "vfs/library_loader.h"
#include "vfs/script_library_provisioning.h"
#include "vfs/virtual_files.h"
#include "shell/visual_style.h"

#include "common/errors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

// Made by rcc for the embedded library (qen_add_embedded_resource).
int qInitResources_qen_resource_mydll();
int qCleanupResources_qen_resource_mydll();

namespace {

TEST(Provisioning, BothPathsHoldTheEngineAndTheBareNameLoadsItFromAnyFolderWithNothingOnDisk)
{
    const QStringList paths = qen::scriptLibraryPaths();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], QStringLiteral("C:\\IBEScript.dll"));
    EXPECT_EQ(paths[1], QCoreApplication::applicationDirPath() + QStringLiteral("/IBEScript.dll"));

    QFile resource(QStringLiteral(":/DLL/MYDLL"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray image = resource.readAll();
    QFile engine(QStringLiteral(QEN_ENGINE_LIBRARY));
    ASSERT_TRUE(engine.open(QIODevice::ReadOnly));
    EXPECT_EQ(image, engine.readAll()) << "the embedded library is not the built one";

    for (const QString& path : paths)
        EXPECT_EQ(qen::VirtualFiles::contents(path), image) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(paths[1])) << "the library was written beside the executable";

    QTemporaryDir elsewhere;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    qen::LibraryLoadError error;
    void* handle = qen::loadLibrary(QStringLiteral("IBEScript.dll"), &error);
    ASSERT_TRUE(QDir::setCurrent(saved));
    ASSERT_NE(handle, nullptr) << error.text.toStdString();
    EXPECT_NE(qen::librarySymbol(handle, "ExecScriptText2"), nullptr);
    EXPECT_NE(qen::librarySymbol(handle, "Connect"), nullptr);
    qen::unloadLibrary(handle);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(Provisioning, AVirtualFileThatCannotBeMadeIsAStreamWriteError)
{
    // The paths are taken already: start-up made them.
    try {
        // Called without arguments, so it works on the default paths, and a file that already
        // exists there is an error rather than being overwritten.
        qen::provisionScriptLibrary();
        FAIL() << "no error";
    } catch (const qen::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Stream write error"));
    }
}

TEST(Provisioning, AMissingResourceIsNamedAndTheFileMadeBeforeItStays)
{
    // Unregisters the embedded library for the whole process. It has to be registered again below,
    // or later uses of :/DLL/MYDLL in this process would fail.
    qCleanupResources_qen_resource_mydll();
    const QString path = QStringLiteral("/provisioning-test/IBEScript.dll");
    try {
        qen::provisionScriptLibrary({path, path + QStringLiteral(".second")});
        // Not FAIL(), which would return from the test and skip the call that registers the
        // resource again.
        ADD_FAILURE() << "no error";
    } catch (const qen::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Resource MYDLL not found"));
    }
    qInitResources_qen_resource_mydll();
    // The first file is made before the resource is looked up, and the error ends the work before
    // the second path is reached.
    EXPECT_TRUE(qen::VirtualFiles::exists(path));
    EXPECT_FALSE(qen::VirtualFiles::exists(path + QStringLiteral(".second")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/DLL/MYDLL")));
}

TEST(VisualStyle, FoundByItsStoredNameWithoutRegardToCase)
{
    for (const QString& name : {QStringLiteral("Cyan Dusk"), QStringLiteral("cyan dusk"), QStringLiteral("CYAN DUSK")})
        EXPECT_TRUE(qen::findVisualStyle(name).startsWith(QStringLiteral("/* Style: Cyan Dusk */"))) << name.toStdString();
    EXPECT_TRUE(qen::findVisualStyle(QStringLiteral("CYANDUSK")).isEmpty()) << "the resource name is not the style's name";
    EXPECT_TRUE(qen::findVisualStyle(QStringLiteral("Cyan")).isEmpty());

    // The style sheet belongs to the one QApplication that all tests share, so it is kept here and
    // restored at the end.
    const QString before = qApp->styleSheet();
    EXPECT_FALSE(qen::applyVisualStyle(QStringLiteral("Amethyst Kamri")));
    EXPECT_EQ(qApp->styleSheet(), before) << "a missing style changed the look";
    EXPECT_TRUE(qen::applyVisualStyle(QStringLiteral("cyan dusk")));
    EXPECT_TRUE(qApp->styleSheet().startsWith(QStringLiteral("/* Style: Cyan Dusk */")));
    qApp->setStyleSheet(before);
}

TEST(VisualStyle, WindowFontDrawsVietnamese)
{
    const QFont font = qen::windowFont();
    // pixelSize() is -1 for a font sized in points, so this also holds the font to a size given in
    // pixels.
    EXPECT_EQ(font.pixelSize(), 11);
    const QFontMetrics metrics(font);
    for (const QChar c : QStringLiteral("ảạấầẩẫậăắằẳẵặđếềểễệỉịốồổỗộơớờởỡợủụứừửữựỳỷỹỵ"))
        EXPECT_TRUE(metrics.inFont(c)) << "no glyph for " << QString(c).toStdString();
}

// Each probe is the program with its boxes printed; see probe_main.cpp.
struct ProbeRun {
    int exitCode = -1;
    QStringList lines;
    QString errors; // what it wrote on standard error
};

struct ProbeStart {
    QStringList environment;    // "NAME=value" pairs added
    QStringList removed;        // variables taken out
    QStringList arguments;      // the command line after the program
    QString program;            // the probe's path, when not the built one beside us
};

ProbeRun runProbe(const QString& name, const ProbeStart& start = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& pair : start.environment)
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    for (const QString& variable : start.removed)
        environment.remove(variable);
    process.setProcessEnvironment(environment);
    QTemporaryDir elsewhere; // start-up must not depend on the current directory
    process.setWorkingDirectory(elsewhere.path());
    process.start(start.program.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' + name : start.program,
                  start.arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << name.toStdString();
    ProbeRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << name.toStdString();
    return run;
}

QString address()
{
    // Two hex digits for each byte of a pointer: with 8-byte pointers the pattern becomes
    // [0-9A-F]{16}.
    return QStringLiteral("[0-9A-F]{%1}").arg(sizeof(void*) * 2);
}

TEST(StartupExits, EachFailureEndsWithItsBoxAndCode)
{
    const struct {
        const char* probe;
        int exitCode;
        QString pattern; // the printed lines, "|"-separated, as a whole
    } cases[] = {
        {"shell_probe", 0, QStringLiteral(R"(^WINDOW\|Quản lý license\|styled\|left to right\|Hủy\nEXIT\|\|0$)")},
        {"shell_probe_no_mydll", 217,
         QStringLiteral(R"(^ERROR_OK\|Error\|Runtime error 217 at [0-9A-F]{8}\nEXIT\|\|217$)")},
        {"shell_probe_no_connect", 1,
         QStringLiteral(R"(^ERROR_OK\|Application Error\|Exception EIBEScriptError in module shell_probe_no_connect at %1\.\\r\\nInvalid Library\.\nEXIT\|\|1$)")
             .arg(address())},
        {"shell_probe_not_a_library", 1,
         QStringLiteral(R"(^ERROR_OK\|Application Error\|Exception EOSError in module shell_probe_not_a_library at %1\.\\r\\nSystem Error\.  Code: 8\.\\r\\n.*/IBEScript\.dll: invalid ELF header\.\nEXIT\|\|1$)")
             .arg(address())},
        {"shell_probe_no_style", 0,
         QStringLiteral(R"(^ERROR_CLOSE\|Error\|Style 'Cyan Dusk' not found\nWINDOW\|Quản lý license\|default look\|left to right\|Hủy\nEXIT\|\|0$)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe);
        const ProbeRun run = runProbe(QString::fromLatin1(c.probe));
        EXPECT_EQ(run.exitCode, c.exitCode);
        const QString output = run.lines.join(u'\n');
        EXPECT_TRUE(QRegularExpression(c.pattern).match(output).hasMatch()) << output.toStdString();
    }
}

TEST(StartupExits, ClosingTheWindowEndsTheProgram)
{
    const ProbeRun run = runProbe(QStringLiteral("shell_probe"), {{QStringLiteral("QEN_PROBE_CLOSE=close")}, {}, {}, {}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines.join(u'\n'), QStringLiteral("WINDOW|Quản lý license|styled|left to right|Hủy\nEXIT||0"));
}

// The window carries the program's own icon (resources/icons/qen10lic.svg) at
// every size the build drew, not the toolkit's: X11 desktops without the
// desktop entry, and Windows, show it.
TEST(StartupIcon, TheWindowCarriesTheProgramsIconAtEverySizeDrawn)
{
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const ProbeRun run = runProbe(QStringLiteral("shell_probe"),
                                  {{QStringLiteral("QEN_PROBE_ICON=") + pictures.path()}, {}, {}, {}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral("^ICON\\|"))),
              QStringList{QStringLiteral("ICON||16,24,32,48,64,128,256")});
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage shown = QImage(QStringLiteral("%1/%2.png").arg(pictures.path()).arg(size))
                                 .convertToFormat(QImage::Format_ARGB32);
        // Through a pixmap's premultiplied pixels, as the window holds it.
        const QImage drawn = QImage(QStringLiteral(QEN_PROGRAM_ICON_DIR "/qen10lic-%1.png").arg(size))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 .convertToFormat(QImage::Format_ARGB32);
        EXPECT_FALSE(drawn.isNull()) << size;
        EXPECT_EQ(shown, drawn) << size;
    }
    // The drawing's dark tile, inside its rounded corner.
    EXPECT_EQ(QImage(pictures.path() + QStringLiteral("/256.png")).pixelColor(30, 128), QColor(0x13, 0x25, 0x2b));
}

// The toolkit's own options would mirror the window, restyle it or retitle it.
TEST(StartupExits, NoCommandLineOptionIsRead)
{
    ProbeStart start;
    start.arguments = QStringList{"-reverse", "-qwindowtitle", "Khác", "-style", "windows", "-session", "x"};
    const ProbeRun run = runProbe(QStringLiteral("shell_probe"), start);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines.join(u'\n'), QStringLiteral("WINDOW|Quản lý license|styled|left to right|Hủy\nEXIT||0"));
}

// Whatever locale the environment names, or none, the program and the tools
// it starts work with a UTF-8 character type, so non-ASCII paths open.
TEST(StartupLocale, CharacterTypeIsUtf8ForTheProgramAndItsChildren)
{
    const QStringList all{"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};
    const struct {
        const char* what;
        QStringList environment;
    } cases[] = {
        {"none", {}},
        {"LANG=C", {"LANG=C"}},
        {"LC_ALL=C", {"LC_ALL=C", "LANG=C.UTF-8"}},
        {"LC_ALL=POSIX beside a UTF-8 LC_CTYPE", {"LC_ALL=POSIX", "LC_CTYPE=C.UTF-8"}},
        {"LC_CTYPE=C", {"LC_CTYPE=C", "LANG=C.UTF-8"}},
        {"a locale this machine lacks", {"LANG=xx_YY.UTF-8"}},
        {"already UTF-8", {"LANG=C.UTF-8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeStart start;
        start.removed = all;
        start.environment = c.environment;
        // Makes the probe print its own character set and the one a child "locale charmap"
        // reports, then end before any window; hence the two fields in the expected line.
        start.environment << QStringLiteral("QEN_PROBE_LOCALE=1");
        const ProbeRun run = runProbe(QStringLiteral("shell_probe"), start);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines.join(u'\n'), QStringLiteral("CTYPE|UTF-8|UTF-8"));
    }
}

// A session without a runtime folder (a root shell, a service): the program
// makes one of the user's own, so the toolkit finds one and says nothing;
// a folder of that name that is not the user's alone is not used.
TEST(StartupRuntimeFolder, MadeTheUsersOwnWhenTheSessionNamesNone)
{
    const QString warning = QStringLiteral("XDG_RUNTIME_DIR not set");
    const QString name = QStringLiteral("qen10lic-runtime-%1").arg(::getuid());
    const struct {
        const char* what;
        std::function<void(const QString& tmp)> before;
        bool used;
    } cases[] = {
        {"none yet", [](const QString&) {}, true},
        {"one open to others", [&](const QString& tmp) {
             ASSERT_TRUE(QDir(tmp).mkdir(name));
             ASSERT_EQ(::chmod(QFile::encodeName(tmp + u'/' + name).constData(), 0755), 0);
         }, false},
        {"a link by that name", [&](const QString& tmp) {
             ASSERT_TRUE(QDir(tmp).mkdir(QStringLiteral("elsewhere")));
             ASSERT_TRUE(QFile::link(tmp + QStringLiteral("/elsewhere"), tmp + u'/' + name));
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        ASSERT_NO_FATAL_FAILURE(c.before(tmp.path()));
        ProbeStart start;
        start.removed = {QStringLiteral("XDG_RUNTIME_DIR")};
        start.environment = {QStringLiteral("TMPDIR=") + tmp.path()};
        const ProbeRun run = runProbe(QStringLiteral("shell_probe"), start);
        EXPECT_EQ(run.exitCode, 0);
        const QFileInfo folder(tmp.path() + u'/' + name);
        if (c.used) {
            EXPECT_FALSE(run.errors.contains(warning)) << run.errors.toStdString();
            EXPECT_TRUE(folder.isDir() && !folder.isSymLink());
            EXPECT_EQ(folder.ownerId(), ::getuid());
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder.filePath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        } else {
            // The toolkit's own fallback, and nothing put into the folder or the link's target.
            EXPECT_TRUE(run.errors.contains(warning)) << run.errors.toStdString();
            EXPECT_TRUE(QDir(folder.filePath()).isEmpty());
        }
    }
    // A session's own folder is the one used: nothing is made.
    QTemporaryDir tmp, session;
    ProbeStart start;
    start.environment = {QStringLiteral("TMPDIR=") + tmp.path(), QStringLiteral("XDG_RUNTIME_DIR=") + session.path()};
    const ProbeRun run = runProbe(QStringLiteral("shell_probe"), start);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.errors.contains(warning)) << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + u'/' + name));
}

// The program beside a settings file of its own, with a value cut at an unquoted ";".
TEST(StartupExits, ACutSettingsValueEndsStartUpWithABoxThatDoesNotShowIt)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("shell_probe"));
    // The settings file has to lie beside the executable, so the probe is copied to a folder of
    // its own rather than putting a broken file among the built programs. The copy keeps the
    // execute permission.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/shell_probe"), program));
    QFile ini(folder.filePath(QStringLiteral("qen10lic.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\nConnectionPassword=maplefern\nScriptPassword=maple;fern7\n");
    // Closing flushes the text to disk before the probe reads it.
    ini.close();

    ProbeStart start;
    start.program = program;
    const ProbeRun run = runProbe(QStringLiteral("shell_probe"), start);
    EXPECT_EQ(run.exitCode, 1);
    const QString output = run.lines.join(u'\n');
    // The cut value is on the third line of the file, after the section header and the first
    // password, hence "dòng 3".
    EXPECT_TRUE(output.startsWith(QStringLiteral("ERROR_OK|shell_probe|File cài đặt %1, dòng 3: ").arg(ini.fileName())))
        << output.toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("\nEXIT||1"))) << output.toStdString();
    // Also excludes "NO_WINDOW", which the probe would print if its event loop had started without
    // a visible window.
    EXPECT_FALSE(output.contains(QStringLiteral("WINDOW")));
    // The part after the semicolon occurs nowhere else in the settings, so finding it would mean
    // the box had quoted the line.
    EXPECT_FALSE(output.contains(QStringLiteral("fern7"))) << output.toStdString();
}

TEST(StartupExits, TheProgramItselfLeavesNoLibraryBesideIt)
{
    EXPECT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/IBEScript.dll")));
    // Backslash is an ordinary character in a Linux file name, so this looks for a file of that
    // whole name in the current directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("C:\\IBEScript.dll")));
}

} // namespace
