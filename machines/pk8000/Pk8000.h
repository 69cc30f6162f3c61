// The PK8000: an 8080 with MSX-style memory windows and a raster of its own.
//
// Pk8000Core: the frame interrupt (RST 7) and the frame to the window. Pk8000Renderer: the
// raster, an active device with two events a line (start and end of the active part);
// colour changes, blanking and mode-1 colour-register writes are recorded at the pixel time
// the processor makes them and the line is drawn at the end of its active part.
// Pk8000Ppi8255Circuit2: video mode, screen bank, blanking and printer. The selectors at
// ports 88 and 90-93 and the mode-1 colour memory at A0-BF set the renderer's registers.
//
// Pk8000Ppi8255Circuit1: the four window selections, keyboard row, tape and beeper.
// Pk8000Keyboard / Pk8000KbdLayout: the 10 x 8 matrix and a joystick byte.
// Pk8000InputRegister: tape input and joystick. Pk8000CpuWaits: the bus stalls of the video
// circuit by instruction. Pk8000FddControlRegister / Pk8000FdcStatusRegisters: the floppy
// interface. Pk8000RomDisk / Pk8000RomDiskSelector: a paged ROM. Pk8000FileLoader: MSX CAS.

#ifndef OVRIX_PK8000_H
#define OVRIX_PK8000_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/Memory.h"
#include "core/PlatformCore.h"
#include "core/CpuWaits.h"
#include "devices/io/Ppi8255.h"
#include "core/CrtRenderer.h"

class AddrSpaceMapper;
class Fdc1793;
class GeneralSoundSource;
class Pk8000CpuWaits;
class Pk8000Renderer;
class Ram;

class Pk8000Core : public PlatformCore
{
public:
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void vrtc(bool isActive) override;
    void inte(bool isActive) override;
    void draw() override;

    void attachCrtRenderer(Pk8000Renderer* renderer) { m_crtRenderer = renderer; }

private:
    void takeInterrupt(int holdClocks);

    Pk8000Renderer* m_crtRenderer = nullptr;
    bool m_intReq = false;
};

class Pk8000Renderer : public CrtRenderer, public IActive
{
public:
    Pk8000Renderer();
    ~Pk8000Renderer() override;

    const EmuPropertyTable* propertyTable() const override;
    void renderFrame() override;
    EmuPixelData getPixelData() override;
    void toggleColorMode() override;
    void toggleCropping() override;
    void operate() override;

    void setMode(unsigned mode);
    void setScreenBank(unsigned bank);
    void setSymGenBufferBase(uint16_t base);
    void setTxtBufferBase(uint16_t base) { m_txtBase = base; }
    void setGrBufferBase(uint16_t base) { m_grBase = base; }
    void setColBufferBase(uint16_t base) { m_colBase = base; }
    void setFgBgColors(unsigned fg, unsigned bg);
    void setBlanking(bool blanking);
    void setColorReg(unsigned index, uint8_t value);
    uint8_t getColorReg(unsigned index) const { return m_colorRegs[index & 0x1F]; }
    void attachScreenMemoryBank(int bank, Ram* ram);
    void renderLine(int line);
    void prepareFrame();
    void setColorMode(bool color);

    unsigned getMode() const { return m_mode; }
    int getLine() const { return m_line; }

private:
    static const int c_slots = 320;
    static const int c_bufWidth = 261;
    static const int c_bufHeight = 288;

    // What a line shows, taken at the end of its active part; the pixels are made from it
    // only when a frame is taken (at full throttle most frames are never seen).
    struct Records {
        uint32_t bg[c_slots];
        uint32_t fg[c_slots];
        uint8_t blank[c_slots];
    };
    struct LineCapture {
        bool drawn = false;
        bool picture = false;
        uint8_t mode = 0;
        bool steadyColors = true;
        bool steadyBlank = true;
        uint8_t blank = 0;
        uint32_t fg = 0;
        uint32_t bg = 0;
        int records = -1; // index into the frame's records while the line had changes
        uint8_t bytes[40] = {};
        uint8_t colors[32] = {};
    };
    struct FrameCapture {
        LineCapture lines[c_bufHeight];
        std::vector<Records> records;
        int recordCount = 0;
        bool visibleArea = false;
        int margin = 0;
        int width = 240;
        int height = 192;
        double aspect = 81.0 / 55.0;
    };

    void drawLine(const FrameCapture& frame, int index, uint32_t* out);
    void buildFrame();

    int position() const;
    void fillColors(int upTo);
    void fillBlanks(int upTo, uint8_t value);
    const uint32_t* palette() const;

    uint64_t m_pixelTick;
    uint8_t* m_banks[4] = {nullptr, nullptr, nullptr, nullptr};
    unsigned m_bank = 0;
    unsigned m_pendingBank = 0;
    unsigned m_mode = 0;
    bool m_240 = true;
    uint64_t m_activeTicks = 0;
    uint64_t m_restTicks = 0;
    int m_offset = 27;
    uint16_t m_txtBase = 0;
    uint16_t m_symGenBase = 0;
    uint16_t m_pendingSymGenBase = 0;
    uint16_t m_grBase = 0;
    uint16_t m_colBase = 0;
    uint32_t m_fgColor = 0xC0C0C0;
    uint32_t m_bgColor = 0x000000;
    uint8_t m_colorRegs[32] = {};
    bool m_blanking = false;
    uint32_t m_bgRecords[c_slots] = {};
    uint32_t m_fgRecords[c_slots] = {};
    uint8_t m_blankRecords[c_slots] = {};
    int m_colorFill = 0;
    int m_blankFill = 0;
    int m_line = 0;
    bool m_phase = false;
    uint64_t m_lineRef = 0;
    Pk8000CpuWaits* m_cpuWaits = nullptr;
    bool m_visibleArea = false;
    bool m_colorMode = true;
    int m_margin = 0;
    uint32_t* m_lineBuffer;
    FrameCapture m_captures[2];
    int m_curCapture = 0;
    bool m_isFramePending = false;
    int m_frameWidth = 240;
    int m_frameHeight = 192;
    double m_aspect = 81.0 / 55.0;
};

class Pk8000Ppi8255Circuit2 : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortC() override { return 0xFB; }
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override { m_printerData = value; }
    void setPortC(uint8_t value) override;

private:
    Pk8000Renderer* m_crtRenderer = nullptr;
    uint8_t m_printerData = 0;
    bool m_strobe = false;
};

// The video registers: each keeps the byte last written and reads it back.
class Pk8000VideoRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return m_value;
    }

protected:
    virtual void apply(uint8_t value) = 0;

    Pk8000Renderer* m_crtRenderer = nullptr;
    uint8_t m_value = 0;
};

class Pk8000ColorSelector : public Pk8000VideoRegister
{
public:
protected:
    void apply(uint8_t value) override;
};

class Pk8000TxtBufSelector : public Pk8000VideoRegister
{
public:
protected:
    void apply(uint8_t value) override;
};

class Pk8000SymGenBufSelector : public Pk8000VideoRegister
{
public:
protected:
    void apply(uint8_t value) override;
};

class Pk8000GrBufSelector : public Pk8000VideoRegister
{
public:
protected:
    void apply(uint8_t value) override;
};

class Pk8000ColBufSelector : public Pk8000VideoRegister
{
public:
protected:
    void apply(uint8_t value) override;
};

class Pk8000Mode1ColorMem : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

private:
    Pk8000Renderer* m_crtRenderer = nullptr;
};

class Pk8000Keyboard : public Keyboard
{
public:
    Pk8000Keyboard();

    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    void setMatrixRowNo(uint8_t row) { m_rowNo = row < 10 ? row : 0; }
    uint8_t getMatrixRowState() const
    {
        countRead();
        return uint8_t(~m_rows[m_rowNo]);
    }
    uint8_t getJoystick() const { return m_joystick; }

private:
    uint8_t m_rows[10] = {};
    int m_rowNo = 0;
    uint8_t m_joystick = 0;
};

class Pk8000KbdLayout : public KbdLayout
{
public:
    const EmuPropertyTable* propertyTable() const override;
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;

    bool numpadJoystick() const { return m_numpadJoystick; }
};

class Pk8000Ppi8255Circuit1 : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortB() override;
    void setPortA(uint8_t value) override;
    void setPortC(uint8_t value) override;

    void attachAddrSpaceMapper(int index, AddrSpaceMapper* mapper);

private:
    AddrSpaceMapper* m_mappers[4] = {nullptr, nullptr, nullptr, nullptr};
    Pk8000Keyboard* m_keyboard = nullptr;
    GeneralSoundSource* m_tapeSoundSource = nullptr;
    GeneralSoundSource* m_beepSoundSource = nullptr;
};

class Pk8000InputRegister : public AddressableDevice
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
    Pk8000Keyboard* m_keyboard = nullptr;
};

class Pk8000CpuWaits : public CpuWaits
{
public:
    Pk8000CpuWaits();

    int getCpuWaitStates(int tag, int opcode, int clocks) override;
    const uint8_t* const* getOpcodeWaitTables() const override { return &m_opcodeWaits; }
    void setActive(bool active)
    {
        m_active = active;
        m_opcodeWaits = m_opcodeWaitTables[active ? 1 : 0];
    }

private:
    bool m_active = false;
    // getCpuWaitStates as tables, with the video circuit idle [0] and reading [1].
    uint8_t m_opcodeWaitTables[2][CpuWaits::c_opcodeWaitTableSize];
    const uint8_t* m_opcodeWaits = m_opcodeWaitTables[0];
    uint8_t m_waits03Rom[256];
    uint8_t m_waits12Rom[256];
    uint8_t m_waits03Ram[256];
    uint8_t m_waits12Ram[256];
};

class Pk8000FddControlRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    Fdc1793* m_fdc = nullptr;
};

class Pk8000FdcStatusRegisters : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override { m_status[addr & 3] = value; }
    uint8_t readByte(int addr) override;

private:
    Fdc1793* m_fdc = nullptr;
    uint8_t m_status[4] = {};
};

class Pk8000RomDisk : public Rom
{
public:
    Pk8000RomDisk(const std::string& fileName, unsigned size);
    static EmuObject* create(const EmuValuesList& parameters);

    uint8_t readByte(int addr) override;
    uint8_t* getDataPtr() override;
    uint8_t* operator[](int offset) override;

    void setPage(unsigned page) { m_page = page; }

private:
    unsigned m_page = 0;
};

class Pk8000RomDiskSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    Pk8000RomDisk* m_romDisk = nullptr;
};

class Pk8000FileLoader : public FileLoader
{
public:
    Pk8000FileLoader();

    bool loadFile(const std::string& fileName, bool run = false) override;
};

#endif // OVRIX_PK8000_H
