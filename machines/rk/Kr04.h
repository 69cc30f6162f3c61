// The Kr-04: an RK-86 relative whose 8275 draws no font. For every cell and scan line the
// video logic fetches a byte of graphics memory at an address made of the character code,
// the line and the attribute outputs, and draws it as 4 double-width pixels of 2 bits or
// 8 pixels of 1 bit. Colours come from a fixed table or a colour module (a second 8255
// holding a palette). An 8253 clocked by the 8275's line rate raises RST 7 and drives the
// speaker; the main 8255 reads the MS7007 keyboard and pages the memory; the processor is
// slowed by wait states.

#ifndef OVRIX_KR04_H
#define OVRIX_KR04_H

#include <cstdint>
#include <string>

#include "core/AddrSpace.h"
#include "core/PlatformCore.h"
#include "core/CpuWaits.h"
#include "devices/io/Pit8253.h"
#include "devices/video/Crt8275Renderer.h"
#include "machines/rk/Rk86.h"
#include "machines/rk/RkFileLoader.h"

class Cpu8080Compatible;
class Kr04PpiColor8255Circuit;

class Kr04Core : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void hrtc(bool isActive, int line) override;
    void vrtc(bool isActive) override;
    void inte(bool isActive) override;
    void timer(int counter, bool out) override;
    void draw() override;

private:
    Cpu8080Compatible* m_cpu = nullptr;
    Crt8275Renderer* m_crtRenderer = nullptr;
    Pit8253* m_pit = nullptr;
    Pit8253SoundSource* m_pitSoundSource = nullptr; // kept for the configuration, not called
    bool m_intLevel = false;
};

class Kr04Renderer : public Crt8275Renderer
{
public:
    enum Kr04ColorMode { Mono = 0, Color = 1, ColorModule = 2 };

    Kr04Renderer();

    const EmuPropertyTable* propertyTable() const override;
    void toggleColorMode() override;
    void customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool rvv, bool gpa0,
                              bool gpa1, bool hglt) override;
    uint32_t getUnicodeSymbol(uint8_t chr, bool gpa0, bool gpa1, bool hglt) override;

    void setColorMode(Kr04ColorMode mode) { m_colorMode = mode; }
    void setHiRes(bool hiRes) { m_isHiRes = hiRes; }
    bool isHiRes() const { return m_isHiRes; }
    // The colour of a pixel code (bits 0-2 colour, 4-6 grey level) in the current mode.
    uint32_t pixelColor(uint8_t code);

private:
    Kr04ColorMode m_colorMode = ColorModule;
    AddressableDevice* m_memory = nullptr;
    Kr04PpiColor8255Circuit* m_colorCircuit = nullptr;
    bool m_isHiRes = false;
};

class Kr04Ppi8255Circuit : public RkTapePpi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortB() override;
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortC(uint8_t value) override;
    void setPortCLoMode(bool isInput) override;

private:
    KrKeyboard* m_keyboard = nullptr;
    AddrSpaceMapper* m_mapper = nullptr;
    Kr04Renderer* m_renderer = nullptr;
    bool m_isPortCLoInput = true;
    uint8_t m_portC = 0;
};

class Kr04PpiColor8255Circuit : public Ppi8255Circuit
{
public:
    void setPortA(uint8_t value) override { m_portA = value; }
    void setPortB(uint8_t value) override { m_portB = value; }
    void setPortC(uint8_t value) override { m_portC = value; }

    // Each port holds one channel (A blue, B green, C red), 2 bits a colour code.
    uint32_t translateColor(int color);

private:
    uint8_t m_portA = 0;
    uint8_t m_portB = 0;
    uint8_t m_portC = 0;
};

class Kr04Pit8253SoundSource : public Pit8253SoundSource
{
public:
    int calcValue() override;
    void tuneupPit() override;
};

class Kr04CpuWaits : public CpuWaits
{
public:
    int getCpuWaitStates(int tag, int opcode, int clocks) override;
};

class Kr04FileLoader : public RkFileLoader
{
public:
    Kr04FileLoader();

protected:
    void afterReset() override;
};

#endif // OVRIX_KR04_H
