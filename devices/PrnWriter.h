// Printer capture ("prnWriter", one per emulation). Capturing to a file is not emulated
// yet: the writer only keeps its flag and file name, and printed bytes are dropped.

#ifndef OVRIX_PRNWRITER_H
#define OVRIX_PRNWRITER_H

#include <cstdint>
#include <string>

#include "EmuObjects.h"

class PrnWriter : public EmuObject
{
public:
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    std::string getPropertyStringValue(const std::string& propertyName) override;

    void startPrinting();
    void stopPrinting();
    void printByte(uint8_t value) { (void)value; }
    bool isCapturing() const { return m_isCapturing; }

private:
    std::string m_fixedFileName;
    std::string m_curFileName;
    bool m_isCapturing = false;
};

#endif // OVRIX_PRNWRITER_H
