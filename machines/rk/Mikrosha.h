// The Mikrosha: the RK-86's 8275 video with a second character set, its keyboard PPI with
// ports A and B exchanged, and counter 2 of an 8253 for the sound, gated from the PPI.
//
// MikroshaCore: the 8275's vertical retrace builds the frame; INTE does nothing.
// MikroshaRenderer: monochrome 6-pixel cells, two fonts. MikroshaPpi8255Circuit: keyboard,
// tape and the sound gates. MikroshaPpi2Circuit: the second 8255, whose port B bit 7
// selects the font. MikroshaPit8253SoundSource: counter 2 while the sound gate is open.
// KristaKbdLayout: F1 to F5 sit one key to the right on the host keyboard.

#ifndef OVRIX_MIKROSHA_H
#define OVRIX_MIKROSHA_H

#include <cstdint>
#include <string>

#include "core/KbdLayout.h"
#include "core/PlatformCore.h"
#include "devices/io/Pit8253.h"
#include "devices/video/Crt8275Renderer.h"
#include "machines/rk/Rk86.h"

// The RK-86 core without the INTE beeper.
class MikroshaCore : public RkCrtCore
{
public:
};

class MikroshaRenderer : public Crt8275Renderer
{
public:
    MikroshaRenderer();

    const uint8_t* getCurFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    const uint8_t* getAltFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurFgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurBgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getUnicodeSymbol(uint8_t chr, bool gpa0, bool gpa1, bool hglt) override;

protected:
    // Two character sets of 1 KiB.
    int getRequiredFontSize() override { return 2048; }
};

class MikroshaPit8253SoundSource : public Pit8253SoundSource
{
public:
    int calcValue() override;
    void setGate(bool gate);
    void updateStats();

private:
    bool m_gate = false;
    uint32_t m_sumValue = 0;
};

class MikroshaPpi8255Circuit : public RkPpi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override;
    int getPortB() override;
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    Pit8253* m_pit = nullptr;
    MikroshaPit8253SoundSource* m_pitSoundSource = nullptr;
};

class MikroshaPpi2Circuit : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void setPortB(uint8_t value) override;

private:
    Crt8275Renderer* m_crtRenderer = nullptr;
};

class KristaKbdLayout : public RkKbdLayout
{
public:
    EmuKey translateKey(PalKeyCode code) override;
};

#endif // OVRIX_MIKROSHA_H
