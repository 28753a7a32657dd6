// Loading and unloading the library, and the errors of a failed load.
#include "bridge/bridge_errors.h"
#include "bridge/ibescript_component.h"
#include "loaded_library.h"
#include "vfs/handle_stream.h"
#include "vfs/virtual_files.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

using qen::TIBEScriptComponent;

// ENOENT is 2 on Linux, which is the number expected in the text.
TEST(BridgeLoading, MissingLibraryGivesTheSystemErrorWithItsCode)
{
    try {
        TIBEScriptComponent bridge(nullptr, QStringLiteral("/nonexistent-folder/libNoSuchEngine.so"));
        FAIL() << "construction succeeded";
    } catch (const qen::EOSError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.text(), QStringLiteral("System Error.  Code: 2.\r\nNo such file or directory"));
    }
}

// The loader's code and wording are not fixed here, only their form: a nonzero code, the same
// number in the heading, and a text after it.
TEST(BridgeLoading, FileThatIsNoLibraryGivesTheSystemErrorWithItsCode)
{
    try {
        TIBEScriptComponent bridge(nullptr, QStringLiteral(NOT_A_LIBRARY_PATH));
        FAIL() << "construction succeeded";
    } catch (const qen::EOSError& error) {
        EXPECT_NE(error.code(), 0);
        const QString head = QStringLiteral("System Error.  Code: %1.\r\n").arg(error.code());
        ASSERT_TRUE(error.text().startsWith(head)) << error.what();
        const QString systemText = error.text().mid(head.size());
        ASSERT_FALSE(systemText.isEmpty());
        // The text must be trimmed at the end: no full stop, and no space or control character,
        // all of which lie at or below u' '.
        EXPECT_FALSE(systemText.endsWith(u'.') || systemText.back().unicode() <= u' ') << error.what();
    }
}

// Code 0 ignores the text passed in. Otherwise full stops and white space are stripped from the
// end in any mixture, so "header. \r\n\t.." becomes "header".
TEST(BridgeLoading, SystemErrorTextIsTrimmedAndCodeZeroHasItsOwnText)
{
    EXPECT_EQ(qen::EOSError(0, QStringLiteral("whatever")).text(), QStringLiteral("A call to an OS function failed"));
    EXPECT_EQ(qen::EOSError(8, QStringLiteral("invalid ELF header. \r\n\t..")).text(),
              QStringLiteral("System Error.  Code: 8.\r\ninvalid ELF header"));
    EXPECT_EQ(qen::EOSError(2, QString()).text(), QStringLiteral("System Error.  Code: 2.\r\nNo such file or directory"))
        << "without a text of its own the system's text for the code is used";
    EXPECT_EQ(qen::EOSError(13, QStringLiteral("x")).code(), 13);
}

TEST(BridgeLoading, ErrorKindsAreNamedForTheErrorBox)
{
    EXPECT_EQ(qen::bridgeErrorKind(qen::EOSError(2, QString())), QStringLiteral("EOSError"));
    EXPECT_EQ(qen::bridgeErrorKind(qen::EIBEScriptError(QStringLiteral("Invalid Library"))),
              QStringLiteral("EIBEScriptError"));
    // A kind the box has no name for gives an empty string.
    EXPECT_EQ(qen::bridgeErrorKind(qen::Error(QStringLiteral("other"))), QString());
}

TEST(BridgeLoading, MissingEntryPointIsInvalidLibraryAndLeavesNothingLoaded)
{
    for (const char* path : {NO_CONNECT_ENGINE_PATH, NO_EXEC_ENGINE_PATH}) {
        SCOPED_TRACE(path);
        try {
            TIBEScriptComponent bridge(nullptr, QString::fromUtf8(path));
            FAIL() << "construction succeeded";
        } catch (const qen::EIBEScriptError& error) {
            EXPECT_EQ(error.text(), QStringLiteral("Invalid Library"));
        }
        // The constructor threw, so no destructor of the component ran; the library must have been
        // released on the way out.
        EXPECT_FALSE(LoadedLibrary(path).loaded());
    }
}

TEST(BridgeLoading, LibraryStaysLoadedUntilTheOwnerIsDestroyed)
{
    auto owner = std::make_unique<QObject>();
    // Belongs to owner, which deletes it, so the test must not.
    auto* bridge = new TIBEScriptComponent(owner.get(), QStringLiteral(SCRIPTED_ENGINE_PATH));
    EXPECT_EQ(bridge->parent(), owner.get());
    EXPECT_EQ(bridge->IBEScriptDLL(), QStringLiteral(SCRIPTED_ENGINE_PATH));
    // This temporary gives its own reference back at the end of the statement; held any longer, it
    // would keep the library loaded past the check after reset().
    EXPECT_TRUE(LoadedLibrary(SCRIPTED_ENGINE_PATH).loaded());
    owner.reset();
    EXPECT_FALSE(LoadedLibrary(SCRIPTED_ENGINE_PATH).loaded());
}

// The real engine's bytes as a virtual file in the executable's folder, the
// way the program provisions it at start-up; nothing lands on disk.
void provisionEngineBesideExecutable()
{
    const QString path = qen::executableFolder() + QStringLiteral("/IBEScript.dll");
    if (qen::VirtualFiles::exists(path))
        return;
    QFile engine(QStringLiteral(REAL_ENGINE_PATH));
    ASSERT_TRUE(engine.open(QIODevice::ReadOnly));
    const QByteArray bytes = engine.readAll();
    qen::HandleStream(qen::VirtualFiles::create(path)).write(bytes.constData(), bytes.size());
    ASSERT_FALSE(QFile::exists(path)) << "a virtual file, not one on disk";
}

TEST(BridgeLoading, DefaultNameIsFoundBesideTheExecutableFromAnyCurrentFolder)
{
    provisionEngineBesideExecutable();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    // Moves to an empty folder, so that the bare default name cannot be found through the current
    // one.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    QString error;
    {
        // In a block of its own, so the component is gone before the current folder is restored.
        TIBEScriptComponent bridge;
        EXPECT_EQ(bridge.IBEScriptDLL(), QStringLiteral("IBEScript.dll"));
        bridge.setOnScriptError([&](const QString&, const QString& AError, bool&) { error = AError; });
        bridge.Script().setText(QStringLiteral("this is no script"));
        bridge.ExecuteScript();
    }
    // Later tests share the process's current folder, and the temporary one is about to be
    // deleted.
    QDir::setCurrent(previous);
    EXPECT_FALSE(error.isEmpty()) << "the real engine reported the bad script";
}

} // namespace
