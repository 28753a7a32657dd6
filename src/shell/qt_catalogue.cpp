#include "shell/qt_catalogue.h"

#include <QCoreApplication>
#include <QTranslator>

// The catalogue lives in a static library: naming its resource here keeps
// the linker from dropping it.
static void registerCatalogueResource()
{
    Q_INIT_RESOURCE(qen_resource_qt_catalogue);
}

namespace qen {

bool installQtCatalogue()
{
    registerCatalogueResource();
    auto* catalogue = new QTranslator(QCoreApplication::instance());
    if (!catalogue->load(QStringLiteral(":/TRANSLATIONS/qt_vi")) ||
        !QCoreApplication::installTranslator(catalogue)) {
        delete catalogue;
        return false;
    }
    return true;
}

} // namespace qen
