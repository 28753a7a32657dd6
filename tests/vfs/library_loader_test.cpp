/*
 * Checks that shared libraries load from in-memory files as well as real ones, and which code and
 * text a failed load reports. Virtual libraries are made by writing bytes under a path; the tests
 * then load by name, look up entry points and unload the handle. Nothing here removes a virtual
 * file, so each test uses paths of its own.
 */
#include "vfs/handle_stream.h"
#include "vfs/library_loader.h"
#include "vfs/virtual_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A failed ASSERT returns from this helper only: the write is skipped, but the calling test goes
// on.
void makeVirtualFile(const QString& path, const QByteArray& content)
{
    qen::platform::MemoryFile* file = qen::VirtualFiles::create(path);
    ASSERT_NE(file, nullptr) << path.toStdString();
    qen::HandleStream(file).write(content.constData(), content.size());
}

QByteArray engineImage()
{
    QFile f(QStringLiteral(QEN_ENGINE_LIBRARY));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void expectBothEntryPoints(void* handle)
{
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(qen::librarySymbol(handle, "ExecScriptText2"), nullptr);
    EXPECT_NE(qen::librarySymbol(handle, "Connect"), nullptr);
    EXPECT_EQ(qen::librarySymbol(handle, "NoSuchEntryPoint"), nullptr);
}

// Moves the process-wide current directory for one scope. Declare it after the QTemporaryDir it
// enters: it is then destroyed first, and the process has left the folder before that is removed.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const QString& path) : saved_(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(path));
    }
    ~CurrentDirectory()
    {
        if (!QDir::setCurrent(saved_))
            ADD_FAILURE() << "cannot go back to " << saved_.toStdString();
    }

private:
    QString saved_;
};

TEST(LibraryLoader, VirtualLibraryLoadsByItsPathAndByBareNameFromAnyCurrentDirectory)
{
    const QString besideExecutable = qen::executableFolder() + "/IBEScript.dll";
    const QString windowsPath = QStringLiteral("C:\\IBEScript.dll");
    const QByteArray image = engineImage();
    makeVirtualFile(windowsPath, image);
    makeVirtualFile(besideExecutable, image);

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    CurrentDirectory cd(elsewhere.path());

    // The current directory is an empty folder, so the bare name cannot be found there.
    for (const QString& name : {windowsPath, besideExecutable, QStringLiteral("IBEScript.dll")}) {
        SCOPED_TRACE(name.toStdString());
        qen::LibraryLoadError error;
        void* handle = qen::loadLibrary(name, &error);
        EXPECT_EQ(error.code, 0) << error.text.toStdString();
        expectBothEntryPoints(handle);
        qen::unloadLibrary(handle);
    }
    EXPECT_FALSE(QFileInfo::exists(besideExecutable)) << "the library was written to disk";
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(LibraryLoader, RealFileLoadsByPath)
{
    void* handle = qen::loadLibrary(QStringLiteral(QEN_ENGINE_LIBRARY), nullptr);
    expectBothEntryPoints(handle);
    qen::unloadLibrary(handle);
}

TEST(LibraryLoader, MissingLibraryGivesNoSuchFile)
{
    // The null QString must fail like the others; dlopen, given a null name, would return the
    // program itself.
    for (const QString& name : {QStringLiteral("/no/such/folder/lib.so"), QStringLiteral("NoSuchLibrary.dll"),
                               QStringLiteral("C:\\NoSuchLibrary.dll"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        qen::LibraryLoadError error;
        EXPECT_EQ(qen::loadLibrary(name, &error), nullptr);
        EXPECT_EQ(error.code, ENOENT);
        EXPECT_EQ(error.text, QStringLiteral("No such file or directory"));
    }
}

TEST(LibraryLoader, FileThatIsNoLibraryGivesExecFormatErrorWithTheLoadersText)
{
    const QString path = QStringLiteral("/library-loader-test/not-a-library.dll");
    // 34 bytes times 100 make 3400, more than an ELF header, so the loader gets as far as checking
    // the header instead of calling the file too short.
    makeVirtualFile(path, QByteArray("this is text, not a shared object\n").repeated(100));
    qen::LibraryLoadError error;
    EXPECT_EQ(qen::loadLibrary(path, &error), nullptr);
    EXPECT_EQ(error.code, ENOEXEC);
    EXPECT_EQ(error.text, path + QStringLiteral(": invalid ELF header"));
}

TEST(LibraryLoader, NullHandleIsHarmless)
{
    EXPECT_EQ(qen::librarySymbol(nullptr, "Connect"), nullptr);
    qen::unloadLibrary(nullptr);
}

} // namespace
