#pragma once

namespace qen::platform::pe {

class MappedImage;

// The image's function table (.pdata) made known to the system's unwinder
// while the object lives, as the system's loader does for the images it
// maps: without it, an exception thrown inside the image finds no frame and
// ends the process. x64 only; 32-bit code unwinds without one (mingw-w64's
// DWARF tables register themselves when the image starts).
class UnwindTable {
public:
    explicit UnwindTable(const MappedImage& image);
    ~UnwindTable();
    UnwindTable(const UnwindTable&) = delete;
    UnwindTable& operator=(const UnwindTable&) = delete;

private:
    void* table_ = nullptr;
};

} // namespace qen::platform::pe
