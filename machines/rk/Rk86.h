// The RK-86: an 8080 with an Intel 8275 CRT controller fed by channel 2 of an 8257,
// one 8255 for the keyboard matrix and the tape, a second 8255 for the user port, and a
// beeper on the processor's INTE output.
//
// Rk86Core: the 8275's vertical retrace has the renderer build the frame; INTE drives
// the beeper. Rk86Renderer: 6-pixel cells from an 8-byte-a-character font with five
// colour modes; RkRivezirerRenderer: brightness bits in the font; RkRamFontRenderer: a
// font the program loads through the screen data. RkKeyboard: the 8 x 8 matrix with
// separate control keys of the RK family (and Ms7007Keyboard/KrKeyboard, the 8 x 11
// MS7007 matrix). RkPpi8255Circuit / Kr03Ppi8255Circuit: keyboard and tape on an 8255, the
// tape lines from their common base RkTapePpi8255Circuit.

#ifndef OVRIX_RK86_H
#define OVRIX_RK86_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuKeys.h"
#include "core/Keyboard.h"
#include "core/PlatformCore.h"
#include "devices/io/Ppi8255.h"
#include "devices/video/Crt8275Renderer.h"

class GeneralSoundSource;
class WavReader;

// The index of a property's word in a table of the words it takes, -1 for another word.
template <size_t N> int wordIndex(const char* const (&words)[N], const std::string& word)
{
    for (size_t i = 0; i < N; i++)
        if (word == words[i])
            return int(i);
    return -1;
}

// What the cores of the 8275 machines of the RK family share: the renderer link
// ("crtRenderer"), the frame built at the start of the vertical retrace, and the frame
// handed to the window.
class RkCrtCore : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void vrtc(bool isActive) override;
    bool usesHrtc() const override { return false; }
    void draw() override;

    void attachCrtRenderer(Crt8275Renderer* renderer) { m_crtRenderer = renderer; }

protected:
    Crt8275Renderer* m_crtRenderer = nullptr;
};

class Rk86Core : public RkCrtCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void inte(bool isActive) override;

private:
    GeneralSoundSource* m_beepSoundSource = nullptr;
};

class Rk86Renderer : public Crt8275Renderer
{
public:
    enum Rk86ColorMode { Original = 0, Mono = 1, Color1 = 2, Color2 = 3, Color3 = 4 };

    Rk86Renderer();

    const EmuPropertyTable* propertyTable() const override;
    void toggleColorMode() override;
    const uint8_t* getCurFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    const uint8_t* getAltFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurFgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurBgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getUnicodeSymbol(uint8_t chr, bool gpa0, bool gpa1, bool hglt) override;

    virtual void setColorMode(Rk86ColorMode mode);
    Rk86ColorMode getColorMode() const { return m_colorMode; }

protected:
    Rk86ColorMode m_colorMode = Color1;
};

class RkRivezirerRenderer : public Crt8275Renderer
{
public:
    RkRivezirerRenderer();

    void customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool rvv, bool gpa0,
                              bool gpa1, bool hglt) override;

protected:
    int getRequiredFontSize() override { return 2048; }
};

class RkRamFontRenderer : public Crt8275Renderer
{
public:
    RkRamFontRenderer();

    void primaryRenderFrame() override;
    void customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool rvv, bool gpa0,
                              bool gpa1, bool hglt) override;

    const std::vector<uint8_t>& getRamFont() const { return m_ramFont; }

protected:
    int getRequiredFontSize() override { return 1024; }

private:
    static const int RAM_FONT_SIZE = 2048;
    std::vector<uint8_t> m_ramFont; // empty until the first cell is drawn
};

class RkKeyboard : public Keyboard
{
public:
    enum RkMatrix { Rk = 0, Partner = 1, Mikrosha = 2, Mikro80 = 3 };

    RkKeyboard();

    const EmuPropertyTable* propertyTable() const override;
    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    void setMatrixMask(uint8_t value) { m_mask = uint8_t(~value); }
    uint8_t getMatrixData();
    uint8_t getCtrlKeys() { return uint8_t(~m_ctrlKeys); }

private:
    RkMatrix m_matrix = Rk;
    uint8_t m_keys[8] = {};
    uint8_t m_ctrlKeys = 0;
    uint8_t m_mask = 0; // bit i set: row i selected
};

class Ms7007Keyboard : public Keyboard
{
public:
    Ms7007Keyboard();

    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    void setMatrixMask(uint8_t value) { m_mask = uint8_t(~value); }
    uint16_t getMatrixData();

private:
    uint16_t m_keys[8] = {};
    uint8_t m_mask = 0;
};

class KrKeyboard : public Ms7007Keyboard
{
public:
    void processKey(EmuKey key, bool pressed) override;
};

// What the RK-86 and the KR-03 8255 circuits share: the tape input from the WAV reader and
// the tape output (bit 0 of port C) to the sound source and the platform core.
class RkTapePpi8255Circuit : public Ppi8255Circuit
{
public:
    void init() override;
    const EmuPropertyTable* propertyTable() const override;

    void attachCore(PlatformCore* core) { m_core = core; }

protected:
    bool getTapeIn();
    void setTapeOut(uint8_t portC);

private:
    GeneralSoundSource* m_tapeSoundSource = nullptr;
    PlatformCore* m_core = nullptr;
    WavReader* m_wavReader = nullptr;
};

class RkPpi8255Circuit : public RkTapePpi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override;
    int getPortB() override;
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

protected:
    RkKeyboard* m_keyboard = nullptr;
};

class Kr03Ppi8255Circuit : public RkTapePpi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortB() override;
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    KrKeyboard* m_keyboard = nullptr;
};

#endif // OVRIX_RK86_H
