#include "shell/error_box.h"

#include "common/errors.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qen {

QString applicationTitle(const QString& executableFileName)
{
    // "QuanLy.v2.exe" leaves "QuanLy" and gives "Quanly"; a name that begins with a full stop
    // gives an empty title.
    const QString stem = executableFileName.section(u'.', 0, 0);
    if (stem.isEmpty())
        return stem;
    return stem.left(1) + stem.mid(1).toLower();
}

QString executableFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString applicationTitle()
{
    return applicationTitle(executableFileName());
}

QString withFullStop(const QString& text)
{
    // Compares character codes: "Done!" stays as it is, "!" being 0x21 and "." 0x2E, while "Done?"
    // (0x3F) becomes "Done?.".
    if (text.isEmpty() || text.back() <= u'.')
        return text;
    return text + u'.';
}

QString exceptionKind(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When it
    // fails, the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // Cut after the last "::", so a nested class loses its outer class too:
    // "qen::ScriptLibraryCheck::EOSError" gives "EOSError".
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

QString exceptionText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->text();
    return QString::fromLocal8Bit(error.what());
}

QString applicationErrorText(const QString& kind, const QString& module, const void* address,
                             const QString& text)
{
    // Two hex digits for each byte of a pointer, padded with zeros: 16 on a 64-bit build, 8 on a
    // 32-bit one.
    const QString where = QStringLiteral("%1").arg(reinterpret_cast<quintptr>(address),
                                                   int(sizeof(void*) * 2), 16, QChar(u'0')).toUpper();
    return QStringLiteral("Exception %1 in module %2 at %3.\r\n").arg(kind, module, where) + withFullStop(text);
}

QString runtimeErrorText(int code, const void* address)
{
    // Eight digits, as the operator has always seen it: the low half on a 64-bit build.
    const auto low = static_cast<quint32>(reinterpret_cast<quintptr>(address));
    // Address 0x7FF60012ABCD is shown as "0012ABCD".
    return QStringLiteral("Runtime error %1 at %2").arg(code).arg(QStringLiteral("%1").arg(low, 8, 16, QChar(u'0')).toUpper());
}

} // namespace qen
