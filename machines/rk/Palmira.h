// The Palmira: an RK-86 relative with paged memory, two 8 x 16 character fonts and a font
// that the program loads into RAM. A configuration register switches the memory pages and
// the font.
//
// PalmiraCore: the RK-86 core without the beeper. PalmiraRenderer: the RK-86 renderer
// with 8-pixel cells and 16-line glyphs, always in colour scheme color1.
// PalmiraConfigRegister: the register.

#ifndef OVRIX_PALMIRA_H
#define OVRIX_PALMIRA_H

#include <cstdint>
#include <string>

#include "core/AddrSpace.h"
#include "machines/rk/Rk86.h"

class Ram;

class PalmiraCore : public RkCrtCore
{
public:
};

class PalmiraRenderer : public Rk86Renderer
{
public:
    PalmiraRenderer();

    const EmuPropertyTable* propertyTable() const override;
    std::string getPropertyStringValue(const std::string& propertyName) override;
    const uint8_t* getCurFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    void setColorMode(Rk86ColorMode mode) override;

    void setFontRamSelect(bool on) { m_isFontRam = on; }
    bool isFontRamSelected() const { return m_isFontRam; }
    bool isLineAttrToggling() const { return ltenLatch; }

protected:
    // Two fonts of 128 characters, 16 bytes each.
    int getRequiredFontSize() override { return 2 * 2048; }

private:
    bool m_isFontRam = false;
    Ram* m_fontRam = nullptr;
};

class PalmiraConfigRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    PalmiraRenderer* m_renderer = nullptr;
    AddrSpaceMapper* m_lowerMemMapper = nullptr;
    AddrSpaceMapper* m_upperMemMapper = nullptr;
    AddrSpaceMapper* m_fontMemMapper = nullptr;
};

#endif // OVRIX_PALMIRA_H
