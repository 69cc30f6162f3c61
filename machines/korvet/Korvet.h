// The Korvet PK8020: an 8080 whose memory map comes from an 8 KiB mapping ROM (32 map modes
// x 256 blocks of 256 bytes, each byte naming one of nine page devices), three graphics
// planes written and read through a colour register, a 16 x 64 text layer that forms the
// fourth colour bit, a colour look-up table, an 8259 for the frame, timer and floppy-motor
// interrupts, and a keyboard read straight from memory addresses.
//
// KorvetAddrSpace / KorvetAddrSpaceSelector: the mapping ROM and the register that picks
// the map mode. KorvetCpuCycleWaits: two extra clocks for accesses to page device 5.
// KorvetCore: retraces to the 8259 and the system PPI, the line clock of timer counter 2.
// KorvetGraphicsAdapter, KorvetTextAdapter, KorvetColorRegister, KorvetLutRegister,
// KorvetRenderer: the video. KorvetKeyboard, KorvetKeyboardRegisters, KorvetKbdLayout: the
// keyboard. KorvetPpi8255Circuit (floppy drive and motor, video pages, status inputs),
// KorvetPpi8255Circuit2 (two-bit sound, timer-sound gate, printer), KorvetFddMotor (the
// 3 s motor timeout), KorvetPit8253SoundSource, KorvetPpiPsgAdapter (an AY through a PPI).

#ifndef OVRIX_KORVET_H
#define OVRIX_KORVET_H

#include <cstdint>
#include <string>

#include "core/AddrSpace.h"
#include "core/EmuObjects.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/PlatformCore.h"
#include "core/CpuWaits.h"
#include "devices/io/Pit8253.h"
#include "devices/io/Ppi8255.h"
#include "core/CrtRenderer.h"

class Covox;
class Fdc1793;
class KorvetFddMotor;
class KorvetGraphicsAdapter;
class KorvetPit8253SoundSource;
class KorvetPpi8255Circuit;
class KorvetRenderer;
class KorvetTextAdapter;
class Pic8259;

class KorvetAddrSpace : public AddressableDevice, public DirectPageSource
{
public:
    static const int c_tableSize = 8192;
    static const int c_slots = 9;

    // Takes the table (c_tableSize bytes, new[]).
    explicit KorvetAddrSpace(uint8_t* table);
    ~KorvetAddrSpace() override;
    // A mapping ROM that cannot be read whole gives an address space of no memory (every
    // block reads 0xFF), and the file goes on the list of missing files.
    static EmuObject* create(const EmuValuesList& parameters);

    void reset() override { setMapMode(0); }
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    void setPage(int slot, AddressableDevice* device);
    void setMapMode(uint8_t value)
    {
        m_mode = value & 0x7C;
        updateDirectPages();
    }
    int getMapMode() const { return m_mode >> 2; }

    // The blocks of plain RAM and ROM in the current mode, in place; everything else (the
    // graphics with their wait clocks, the registers) takes the call.
    uint8_t* const* getDirectReadPages() const override { return m_directRead; }
    uint8_t* const* getDirectWritePages() const override { return m_directWrite; }

private:
    void updateDirectPages();

    uint8_t* m_table;
    uint8_t* m_directRead[256] = {};
    uint8_t* m_directWrite[256] = {};
    AddressableDevice* m_pages[c_slots] = {};
    // A plain RAM or ROM slot is read (and the RAM written) straight from its bytes.
    uint8_t* m_readData[c_slots] = {};
    uint8_t* m_writeData[c_slots] = {};
    unsigned m_dataSize[c_slots] = {};
    uint8_t m_mode = 0;
};

class KorvetAddrSpaceSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return 0xFF;
    }

private:
    KorvetAddrSpace* m_addrSpace = nullptr;
};

class KorvetCpuCycleWaits : public CpuCycleWaits
{
public:
    int getCpuCycleWaitStates(int tag, bool write) override
    {
        (void)write;
        return tag ? 2 : 0;
    }
    bool untaggedAccessesAreFree() const override { return true; }
};

class KorvetCore : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void hrtc(bool isActive, int line) override;
    void vrtc(bool isActive) override;
    void inte(bool isActive) override;
    void timer(int counter, bool out) override;
    void draw() override;

    void int4(bool level);
    void int7();
    void attachCrtRenderer(CrtRenderer* renderer) { m_crtRenderer = renderer; }

private:
    CrtRenderer* m_crtRenderer = nullptr;
    KorvetPpi8255Circuit* m_ppiCircuit = nullptr;
    Pit8253* m_pit = nullptr;
    Pic8259* m_pic = nullptr;
    bool m_vrtc = true;
    bool m_hrtc = false;
};

class KorvetGraphicsAdapter : public AddressableDevice
{
public:
    KorvetGraphicsAdapter();
    ~KorvetGraphicsAdapter() override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    void setColorReg(uint8_t value) { m_colorReg = value; }
    void setCpuPage(int page) { m_cpuPage = page & 3; }
    const uint8_t* plane(int k) const { return m_planes[k]; }

    // The planes change only through writeByte: each 64-byte row (a screen line of a page)
    // has a version that every write to it changes, so that the renderer skips the lines it
    // already holds.
    static constexpr unsigned c_rowBytes = 64;
    uint64_t getRowVersion(unsigned offset) const { return m_rowVersions[(offset & 0xFFFF) / c_rowBytes]; }

private:
    uint8_t* m_planes[3];
    uint8_t m_colorReg = 0;
    int m_cpuPage = 0;
    uint64_t m_writeCount = 1;
    uint64_t m_rowVersions[0x10000 / c_rowBytes];
};

class KorvetTextAdapter : public AddressableDevice
{
public:
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override { return m_chars[addr & 0x3FF]; }

    void setAttrMode(int mode) { m_attrMode = mode & 3; }
    uint8_t getAttrLatch() const { return m_attrLatch; }
    const uint8_t* chars() const { return m_chars; }
    const uint8_t* attrs() const { return m_attrs; }
    // As the graphics planes' rows: a version for each 64-cell text row.
    uint64_t getRowVersion(int row) const { return m_rowVersions[row & 15]; }

private:
    uint8_t m_chars[1024] = {};
    uint8_t m_attrs[1024] = {};
    uint64_t m_writeCount = 1;
    uint64_t m_rowVersions[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int m_attrMode = 0;
    uint8_t m_attrLatch = 0;
};

class KorvetColorRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    KorvetGraphicsAdapter* m_adapter = nullptr;
};

class KorvetLutRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    KorvetRenderer* m_renderer = nullptr;
};

class KorvetRenderer : public CrtRenderer, public IActive
{
public:
    KorvetRenderer();
    ~KorvetRenderer() override;

    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;
    void renderFrame() override;
    EmuPixelData getPixelData() override;
    void toggleColorMode() override { setColorMode(!m_colorMode); }
    void toggleCropping() override { m_visibleArea = !m_visibleArea; }
    const char* getTextScreen() override;
    void operate() override;

    bool setFontFile(const std::string& fileName);
    void setDisplayPage(int page) { m_displayPage = page & 3; }
    void setCharSet(int set) { m_charSet = set & 1; }
    void set32Columns(bool on) { m_32Columns = on; }
    void setColorMode(bool color) { m_colorMode = color; }
    void setLut(int index, int value) { m_lut[index & 0x0F] = uint8_t(value & 0x0F); }
    void prepareFrame();
    void renderLine(int line);

    int getLine() const { return m_line; }

private:
    static const int c_bufWidth = 521;
    static const int c_bufHeight = 288;

    // What a line shows, taken when the raster passes it; the pixels are made only when a
    // frame is taken (at full throttle most frames are never seen).
    struct LineCapture {
        bool picture = false;
        uint8_t lut[16] = {};
        uint8_t planes[3][64] = {};
        uint8_t glyphs[64] = {};
        // What planes and glyphs were taken from (the memories' row versions, the page and
        // the character set and width); a line that finds them unchanged is not taken again.
        bool isTaken = false;
        uint64_t graphicsVersion = 0;
        uint64_t textVersion = 0;
        int displayPage = 0;
        int charSet = 0;
        bool is32Columns = false;
    };
    struct FrameCapture {
        LineCapture lines[c_bufHeight];
        bool visibleArea = false;
        bool colorMode = true;
    };
    void buildFrame();
    void forgetTakenLines();

    KorvetGraphicsAdapter* m_graphics = nullptr;
    KorvetTextAdapter* m_text = nullptr;
    uint8_t* m_font = nullptr;
    uint8_t m_lut[16] = {};
    int m_displayPage = 0;
    int m_charSet = 0;
    bool m_32Columns = false;
    int m_line = 0;
    bool m_visibleArea = false;
    bool m_colorMode = true;
    KorvetCore* m_core = nullptr;
    FrameCapture* m_captures;
    int m_curCapture = 0;
    bool m_isFramePending = false;
};

class KorvetKeyboard : public Keyboard
{
public:
    KorvetKeyboard();

    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    uint8_t readMatrix1(uint8_t select);
    uint8_t readMatrix2(uint8_t select);

private:
    uint8_t m_lines1[8] = {};
    uint8_t m_lines2[3] = {};
    uint8_t m_select1 = 0;
    uint8_t m_select2 = 0;
};

class KorvetKeyboardRegisters : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override
    {
        (void)addr;
        (void)value;
    }
    uint8_t readByte(int addr) override;

private:
    KorvetKeyboard* m_keyboard = nullptr;
};

class KorvetKbdLayout : public KbdLayout
{
public:
    const EmuPropertyTable* propertyTable() const override;
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;
    bool processSpecialKeys(PalKeyCode code, bool pressed) override;

private:
    bool m_downAsNumpad5 = false;
};

class KorvetPpi8255Circuit : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

    void setRetrace(bool level) { m_retrace = level; }

private:
    KorvetRenderer* m_renderer = nullptr;
    KorvetGraphicsAdapter* m_graphics = nullptr;
    KorvetTextAdapter* m_text = nullptr;
    Fdc1793* m_fdc = nullptr;
    KorvetFddMotor* m_motor = nullptr;
    uint8_t m_addr = 0;
    bool m_retrace = true;
    bool m_motorBit = false;
};

class KorvetPpi8255Circuit2 : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void setPortA(uint8_t value) override { m_printerData = value; }
    void setPortC(uint8_t value) override;

private:
    Covox* m_covox = nullptr;
    KorvetPit8253SoundSource* m_pitSound = nullptr;
    uint8_t m_printerData = 0;
    bool m_strobe = false;
};

class KorvetFddMotor : public ActiveDevice
{
public:
    KorvetFddMotor();

    const EmuPropertyTable* propertyTable() const override;
    void operate() override;
    void on();

private:
    KorvetCore* m_core = nullptr;
};

class KorvetPit8253SoundSource : public Pit8253SoundSource
{
public:
    int calcValue() override;
    void tuneupPit() override;

    void setGate(bool gate);
    void updateStats();

private:
    bool m_gate = false;
    int m_accumulated = 0;
};

// The third 8255 also carries the tape output: the ROM's tape routines pulse port C bits
// 0 and 1 together (both high, then both low) and switch the recorder's motor with bit 2.
// The motor relay is not emulated.
class KorvetPpiPsgAdapter : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override { return m_readLatch; }
    void setPortA(uint8_t value) override { m_dataLatch = value; }
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    AddressableDevice* m_psg = nullptr;
    bool m_busCycle = false;
    uint8_t m_readLatch = 0;
    uint8_t m_dataLatch = 0;
};

#endif // OVRIX_KORVET_H
