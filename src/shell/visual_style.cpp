#include "shell/visual_style.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QStyleFactory>

namespace qen {

namespace {

QString storedName(const QByteArray& firstLine)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*/\*\s*Style:\s*(.*?)\s*\*/)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(firstLine));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString findVisualStyle(const QString& name)
{
    QDirIterator it(QStringLiteral(":/VCLSTYLE"), QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (storedName(file.readLine()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        file.seek(0);
        return QString::fromUtf8(file.readAll());
    }
    return {};
}

bool applyVisualStyle(const QString& name)
{
    const QString sheet = findVisualStyle(name);
    if (sheet.isEmpty())
        return false;
    // The sheet is drawn over Fusion so that it looks the same on every platform.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    qApp->setStyleSheet(sheet);
    return true;
}

QFont windowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        // DejaVu carries every Vietnamese glyph; its condensed face, a little
        // tighter still, keeps to Tahoma's width, so the labels end before
        // the folder fields as the layout expects.
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma")});
        font.setStretch(QFont::SemiCondensed);
        font.setLetterSpacing(QFont::PercentageSpacing, 96);
    }
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace qen
