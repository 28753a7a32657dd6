// A program folder without Firebird's kit (this test's: the gathered folder
// has it): "2. Open" ends in the client library's message, and the window goes on.
#include "command_end.h"
#include "recording_dialogs.h"
#include "shell/derire_form.h"
#include "ui_DERIRE.h"

#include <QFile>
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
