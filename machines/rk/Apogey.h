// The Apogey BK-01: the RK-86's 8275 video, keyboard and tape with its own colour
// attributes, a second character set that the processor's INTE output selects, an 8253
// whose three outputs drive the speaker, and a ROM disk (ApogeyRomDisk).
//
// ApogeyCore: the 8275's vertical retrace builds the frame; INTE switches the font.
// ApogeyRenderer: 6-pixel cells, colour from the inverted attribute outputs (mono, color,
// grayscale).

#ifndef OVRIX_APOGEY_H
#define OVRIX_APOGEY_H

#include <cstdint>
#include <string>

#include "devices/video/Crt8275Renderer.h"
#include "machines/rk/Rk86.h"

class ApogeyCore : public RkCrtCore
{
public:
    void inte(bool isActive) override;
};

class ApogeyRenderer : public Crt8275Renderer
{
public:
    enum ColorMode { Mono = 0, Color = 1, Grayscale = 2 };

    ApogeyRenderer();

    const EmuPropertyTable* propertyTable() const override;
    void toggleColorMode() override;
    const uint8_t* getCurFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    const uint8_t* getAltFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurFgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurBgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getUnicodeSymbol(uint8_t chr, bool gpa0, bool gpa1, bool hglt) override;

    void setColorMode(ColorMode mode);
    ColorMode getColorMode() const { return m_colorMode; }

protected:
    // Two character sets of 1 KiB.
    int getRequiredFontSize() override { return 2048; }

private:
    ColorMode m_colorMode = Color;
};

#endif // OVRIX_APOGEY_H
