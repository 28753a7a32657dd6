#include "shell/runtime_folder.h"

#include "platform/runtime_folder.h"

#include <QByteArray>
#include <QtGlobal>

namespace qen {

void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    std::error_code error;
    const std::string folder = platform::privateRuntimeFolder(error);
    if (!folder.empty())
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder));
}

} // namespace qen
