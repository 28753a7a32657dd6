// A program folder without Firebird's kit (this test's: the gathered folder
// has it): "2. Open" ends in the client library's message, and the window goes on.
#include "command_end.h"
#include "recording_dialogs.h"
#include "shell/derire_form.h"
#include "ui_DERIRE.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(WindowsOpen, WithoutFirebirdsKitItSaysSoAndTheMasterStaysAsItWas)
{
    QTemporaryDir folder;
    const QString source = QDir::toNativeSeparators(folder.filePath(QStringLiteral("gốc")));
    const QString result = QDir::toNativeSeparators(folder.filePath(QStringLiteral("kết quả")));
    ASSERT_TRUE(QDir().mkpath(source));
    const QByteArray master(64 * 1024, 'M'); // never opened: the engine is missing first
    QFile file(source + QStringLiteral("\\ZAVEZO10.E"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(master), master.size());
    file.close();

    RecordingDialogs dialogs;
    qen::TDERIREForm window{dialogs};
    window.show();
    window.controls().txtPathS->setText(source);
    window.controls().txtPath->setText(result);
    window.controls().Button3->click();
    ASSERT_TRUE(commandEnds(window));

    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Cannot load client library: fbclient.dll."));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.controls().Button3->isEnabled());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), master);
}

} // namespace

namespace {

// A result folder the engine could not open its files in: "2. Open" says
// why and what to do before anything is copied or made.
TEST(WindowsOpen, AResultFolderOnAShareOrInTheDeviceFormIsRefusedBeforeTheCopy)
{
    QTemporaryDir folder;
    const QString source = QDir::toNativeSeparators(folder.filePath(QStringLiteral("gốc")));
    ASSERT_TRUE(QDir().mkpath(source));
    QFile file(source + QStringLiteral("\\ZAVEZO10.E"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(4096, 'M')), 4096);
    file.close();
    const QString plain = QDir::toNativeSeparators(folder.filePath(QStringLiteral("KQunc")));
    const struct {
        QString result;
        QString expected;
    } cases[] = {
        {QStringLiteral("\\\\fileserver\\qen\\KQU"), QStringLiteral("nằm trên ổ mạng")},
        {QStringLiteral("\\\\?\\") + plain, QStringLiteral("Hãy viết thư mục ở dạng thường: ") + plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        RecordingDialogs dialogs;
        qen::TDERIREForm window{dialogs};
        window.show();
        window.controls().txtPathS->setText(source);
        window.controls().txtPath->setText(c.result);
        window.controls().Button3->click();
        ASSERT_TRUE(commandEnds(window));
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("error"));
        EXPECT_TRUE(dialogs.boxes[0].text.contains(c.expected)) << dialogs.boxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(plain)) << "the result folder was made";
    }
}

} // namespace
