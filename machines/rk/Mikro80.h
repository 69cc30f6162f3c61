// The Mikro-80: an 8080 at 2 MHz whose video logic shows 64 x 32 characters straight from
// RAM, without a CRT controller: the attribute area (bit 7 inverse) at the start of the
// screen memory, the character area 2 KiB above it. The frame is self-timed.
//
// Mikro80Core: hands the frame to the window. Mikro80Renderer: the screen, built every
// 25.6 ms by the renderer itself as an active device (RamScreenRenderer, shared with the
// UT-88). Mikro80TapeRegister: the one-bit tape
// port (read: input level, write: bit 0 output).

#ifndef OVRIX_MIKRO80_H
#define OVRIX_MIKRO80_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "core/PlatformCore.h"
#include "core/CrtRenderer.h"

class GeneralSoundSource;
class Ram;
class WavReader;

class Mikro80Core : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void draw() override;

private:
    CrtRenderer* m_crtRenderer = nullptr;
};

// A character screen that video logic reads straight from a RAM ("screenMemory") at a
// fixed frame rate. The renderer clocks itself: every frame period it asks for a redraw;
// the frame is built when it is taken.
class RamScreenRenderer : public IActive, public TextCrtRenderer
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void renderFrame() override;
    EmuPixelData getPixelData() override;
    void operate() override;

protected:
    // The frame period in ticks of an 8 MHz clock.
    explicit RamScreenRenderer(int64_t framePeriod8MHz) : m_framePeriod8MHz(framePeriod8MHz) {}

    // The byte of the screen memory, 0 beyond its end or without one.
    uint8_t screenByte(int offset) const;
    // 128 glyphs of 8 bytes.
    int getRequiredFontSize() override { return 1024; }

private:
    Ram* m_screenMemory = nullptr;
    int64_t m_framePeriod8MHz;
};

class Mikro80Renderer : public RamScreenRenderer
{
public:
    Mikro80Renderer();

    const char* getTextScreen() override;
    void primaryRenderFrame() override;
    void altRenderFrame() override;

private:
    static const int c_cols = 64;
    static const int c_rows = 32;
    static const int c_charsOffset = 2048;
};

class Mikro80TapeRegister : public AddressableDevice
{
public:
    void init() override;
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

private:
    GeneralSoundSource* m_tapeSoundSource = nullptr;
    WavReader* m_wavReader = nullptr;
};

#endif // OVRIX_MIKRO80_H
