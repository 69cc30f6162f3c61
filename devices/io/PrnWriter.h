// Printer capture ("prnWriter", one per emulation): while capture is on, every byte the
// machine prints is appended unchanged to a host file; while it is off the bytes are
// dropped. The file is either the fixed one of the "fileName" property or one the user
// chooses when capture starts.
//
// A fixed file name that is not absolute lies in the user's home folder, never in whatever
// folder the program was started from. A capture into the fixed file appends to it, so
// starting capture again never empties an earlier capture (the save dialog asks before it
// replaces a file the user picks).

#ifndef OVRIX_PRNWRITER_H
#define OVRIX_PRNWRITER_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "host/PalFile.h"

class PrnWriter : public EmuObject
{
public:
    PrnWriter() = default;
    ~PrnWriter() override;

    const EmuPropertyTable* propertyTable() const override;

    void startPrinting();
    void stopPrinting();
    void printByte(uint8_t value);
    bool isCapturing() const { return m_isCapturing; }

    // The fixed file name made full: absolute names stay, others go under the home folder.
    static std::string resolveInUserFolder(const std::string& fileName);

private:
    PalFile m_file;
    std::string m_fixedFileName;
    std::string m_curFileName;
    bool m_isCapturing = false;
};

#endif // OVRIX_PRNWRITER_H
