// The Bashkiria-2M: an 8080 with an 8259 interrupt controller, an 8253 that gives both a
// timer interrupt and the sound, two 8255s, a WD1793, a 384 x 256 screen of two bit planes
// in RAM with a programmable four-entry palette and hardware vertical scrolling, and a
// keyboard of 11 rows read through memory.
//
//   Bashkiria2mRenderer   draws line by line at 15625 Hz; IRQ 0 at the end of retrace
//   Bashkiria2mPalette    write: entry (offset AND 3) = NOT-coded levels
//   8255 1 circuit        B scroll, C bit 7 screen page, bit 6 tape, bit 4 printer strobe,
//                         bits 0-2 memory map; A printer data
//   8255 2 circuit        C bit 1 head (inverted), bit 2 drive
//   Bashkiria2mKbdMem     read: OR of the rows the offset selects, a held key reads 1
//   8253                  counter 2 clocks counter 0 (IRQ 1), counter 1 is the tone, gated
//                         by bit 5 of the 8251's command register

#ifndef OVRIX_BASHKIRIA2M_H
#define OVRIX_BASHKIRIA2M_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/PlatformCore.h"
#include "devices/io/Pit8253.h"
#include "devices/io/Ppi8255.h"
#include "core/CrtRenderer.h"

class AddrSpaceMapper;
class Fdc1793;
class Pic8259;
class Ram;

class Bashkiria2mRenderer;

class Bashkiria2mCore : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void vrtc(bool isActive) override;
    void inte(bool isActive) override;
    void timer(int counter, bool out) override;
    void draw() override;

private:
    CrtRenderer* m_renderer = nullptr;
    Pic8259* m_pic = nullptr;
    Pit8253* m_pit = nullptr;
};

// The raster draws each picture line at its own moment, one scheduler step a line, from
// the memory, palette, screen page and scroll as they are then: a palette or page change in
// the middle of a frame shows from the next line on. The scroll written during a frame is
// taken at the frame's start. Lines go into a picture of the whole visible area; the
// finished picture is kept apart until the frame is taken, cropped or not.
class Bashkiria2mRenderer : public IActive, public BitmapCrtRenderer
{
public:
    Bashkiria2mRenderer();

    const EmuPropertyTable* propertyTable() const override;
    void operate() override;

    // False (and nothing attached) for a memory smaller than the 64 KiB both pages span.
    bool attachScreenMemory(Ram* ram);
    void setPalette(int index, uint8_t value);
    void setScrollLatch(uint8_t value) { m_scrollLatch = value; }
    void setScreenPage(int page) { m_screenPage = page & 1; }

    static constexpr unsigned c_requiredMemory = 0x10000;

protected:
    void buildFrame() override;

private:
    void drawLine(uint32_t* row, int line);

    static constexpr int c_width = 417, c_height = 288, c_left = 21, c_top = 10;

    uint8_t* m_screen = nullptr;
    int m_line = 0;
    uint8_t m_scroll = 0;
    uint8_t m_scrollLatch = 0;
    std::vector<uint32_t> m_picture;  // the frame being drawn, c_width x c_height
    std::vector<uint32_t> m_finished; // the last frame completed
    int m_screenPage = 0;
    uint32_t m_grey[4] = {0x000000, 0xB4B4B4, 0x5A5A5A, 0xFFFFFF};
    uint32_t m_color[4] = {0x000000, 0x00FF00, 0x0000FF, 0xFF0000};
};

class Bashkiria2mPalette : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    Bashkiria2mRenderer* m_renderer = nullptr;
};

class Bashkiria2mPpi8255Circuit1 : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void setPortA(uint8_t value) override { m_portA = value; }
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    Bashkiria2mRenderer* m_renderer = nullptr;
    AddrSpaceMapper* m_mapper = nullptr;
    uint8_t m_portA = 0;
    bool m_prevStrobe = true;
};

class Bashkiria2mPpi8255Circuit2 : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override { return 0xFF; }
    void setPortB(uint8_t value) override { (void)value; }
    void setPortC(uint8_t value) override;

private:
    Fdc1793* m_fdc = nullptr;
};

class Bashkiria2mKeyboard : public Keyboard
{
public:
    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;
    // The OR of the held keys of the rows whose bit is set (bit i = row i).
    uint8_t getMatrixData(int rowMask) const;

private:
    uint8_t m_rows[11] = {};
};

class Bashkiria2mKbdMem : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override { (void)addr; (void)value; }
    uint8_t readByte(int addr) override;

private:
    Bashkiria2mKeyboard* m_keyboard = nullptr;
};

class Bashkiria2mKbdLayout : public KbdLayout
{
public:
    const EmuPropertyTable* propertyTable() const override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;

private:
    bool m_upAsNumpad5 = false;
};

class Bashkiria2mPit8253SoundSource : public Pit8253SoundSource
{
public:
    int calcValue() override;
    void tuneupPit() override;
    void setGate(bool gate);
};

class Bashkiria2mSpi8251 : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    Bashkiria2mPit8253SoundSource* m_soundSource = nullptr;
};

#endif // OVRIX_BASHKIRIA2M_H
