#pragma once

#include <string>

namespace qen::platform::pe {

class ImportedModules;
class MappedImage;

// The address the image exports under name, found in its export table, or
// nullptr when it exports no such name. A forwarded export ("OTHER.Name",
// "OTHER.#7") is followed into the system library it names, which is loaded
// and then held by modules; one that leads nowhere raises LoadError.
void* exportedSymbol(const MappedImage& image, ImportedModules& modules, const char* name);

} // namespace qen::platform::pe
