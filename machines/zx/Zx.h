// The ZX Spectrum 48K, 128K and Pentagon, with the Beta-disk interface (TR-DOS), the AY or
// TurboSound and the General Sound card. Memory, paging and sound are generic objects
// wired by the configuration; these classes are the machine's own logic.
//
//   ZxPorts (the Z80's port space, full 16-bit port address)
//     port                      read                          write
//     A0 = 0 (FE)               keys of the rows in A8-A15,   border 0-2, MIC 3, beeper 4
//                               EAR in bit 6, bits 5, 7 high  ("portFE")
//     A15 A14 = 01, A1 A0 = 01  -                             paging ("port7FFD"), bit 5
//     (7FFD)                                                  locks it until a reset
//     FFFD / BFFD               AY register / -               AY register select / data
//     B3, BB                    General Sound data / status   data / command
//     1F 3F 5F 7F, FF           WD1793 registers, system      the same, TR-DOS active only
//                               register
//
// ZxCore: the frame interrupt (RST 38h). ZxKeyboard: the 8 half-rows of 5 keys.
// ZxKbdLayout: host keys, the ZX shift combinations, F11 reset and F12 reset into TR-DOS.
// ZxBdiAddrSpace: the CPU's memory space; an opcode fetch from 3D00-3DFF switches the
// TR-DOS ROM in (while the 48 BASIC ROM is selected), one from 4000 or above out again.
// ZxRenderer / ZxVidMemAdapter: the raster and the screen RAM in front of it.
// ZxTapeInHook / ZxTapeOutHook / ZxFileLoader: TAP and TZX files through the ROM's tape
// routines.
//
// Not emulated: memory and I/O contention, the floating bus, the 128K's port 1FFD.

#ifndef OVRIX_ZX_H
#define OVRIX_ZX_H

#include <cstdint>
#include <string>

#include "core/AddrSpace.h"
#include "core/EmuKeys.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/PlatformCore.h"
#include "core/CrtRenderer.h"
#include "core/Memory.h"
#include "devices/tape/TapeHooks.h"

class CpuZ80;
class Fdc1793;

class ZxCore : public PlatformCore
{
public:
    void initConnections() override;
    const EmuPropertyTable* propertyTable() const override;
    void draw() override;
    // The processor's EI took effect: a frame interrupt still held is accepted now.
    void inte(bool isActive) override;

    void attachCrtRenderer(CrtRenderer* renderer) { m_crtRenderer = renderer; }
    void setInt(unsigned level);

private:
    CrtRenderer* m_crtRenderer = nullptr;
    bool m_intLevel = false;
};

class ZxPorts : public AddressableDevice
{
public:
    void initConnections() override;
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int port, uint8_t value) override;
    uint8_t readByte(int port) override;

    bool isPagingLocked() const { return m_pagingLocked; }

private:
    bool betaPortIndex(int port, AddressableDevice*& device, int& index) const;

    uint8_t m_kbdData = 0xFF;
    AddressableDevice* m_ay = nullptr;
    AddressableDevice* m_gsPorts = nullptr;
    AddressableDevice* m_fdc = nullptr;
    AddressableDevice* m_fddRegister = nullptr;
    Fdc1793* m_fdcChip = nullptr; // m_fdc, when it is a WD1793
    bool m_betaActive = false;
    EmuOutput* m_kbdMatrixMask = nullptr;
    EmuOutput* m_portFE = nullptr;
    EmuOutput* m_port7FFD = nullptr;
    bool m_port7FFDEnabled = true;
    bool m_pagingLocked = false;
};

class ZxKeyboard : public Keyboard
{
public:
    ZxKeyboard();

    void initConnections() override;
    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    void setMatrixMask(uint8_t mask);

private:
    uint8_t m_rows[8] = {};
    EmuOutput* m_matrixData = nullptr;
};

class ZxKbdLayout : public KbdLayout
{
public:
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;
    bool processSpecialKeys(PalKeyCode code, bool pressed) override;
    bool translateKeyEx(PalKeyCode code, EmuKey& key1, EmuKey& key2) override;
};

// Offers the processor in-place pages of its memories, except where an opcode fetch must be
// seen: the 3Dxx page while TR-DOS is off, everything above its ROM while it is on.
class ZxBdiAddrSpace : public AddrSpace, public DirectPageSource
{
public:
    ZxBdiAddrSpace() : AddrSpace(0xFF) {}

    void initConnections() override;
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    uint8_t readByte(int addr) override;

    bool isTrDosActive() const { return m_trDosActive; }
    uint8_t* const* getDirectReadPages() const override { return m_bdiReadPages; }
    uint8_t* const* getDirectWritePages() const override { return m_bdiWritePages; }

protected:
    void directPagesChanged() override;

private:
    void setTrDosActive(bool active);

    CpuZ80* m_cpu = nullptr;
    bool m_trDosActive = false;
    EmuOutput* m_bdiActive = nullptr;
    // The ROM page now selected ("romPage" input) and the page of the 48 BASIC
    // ("basicRomPage"); -1: no ROM paging, every fetch from 3Dxx switches.
    int m_romPage = 0;
    int m_basicRomPage = -1;
    static constexpr unsigned c_pageCount = 0x10000 >> AddrSpace::c_directPageBits;
    uint8_t* m_bdiReadPages[c_pageCount] = {};
    uint8_t* m_bdiWritePages[c_pageCount] = {};
};

// ---- Raster ----

enum class ZxModel { Zx48k = 0, Zx128k = 1, Pentagon = 2 };

class ZxRenderer : public CrtRenderer, public IActive
{
public:
    ZxRenderer();
    ~ZxRenderer() override;

    void initConnections() override;
    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;
    void renderFrame() override;
    void toggleColorMode() override { m_color = !m_color; }
    void toggleCropping() override { m_visibleArea = !m_visibleArea; }
    void operate() override;

    void setModel(ZxModel model);
    ZxModel getModel() const { return m_model; }
    void setBorderColor(unsigned color);
    void setScreenPage(unsigned page);
    // A write of a new value to byte `offset` (below 1B00) of screen page `page`.
    void vidMemWriteNotify(int page, unsigned offset);
    void advanceTo(uint64_t clock);
    void drawLine(int line, int from, int to);

    int getTStatesPerLine() const { return m_tStatesPerLine; }
    int getLinesPerFrame() const { return m_linesPerFrame; }
    int getTicksPerTState() const { return m_ticksPerTState; }
    const uint32_t* getRaster() const { return m_raster; }
    int getRasterPixelsPerLine() const { return m_pixelsPerLine; }
    uint64_t getFrameStart() const { return m_frameStart; }

    static const uint32_t palette[16];

private:
    // Brings the raster up to the end of the processor's current instruction.
    void catchUpToInstructionEnd();
    // Whether the beam has passed raster position `position` (as m_rasterPos counts it)
    // by the end of the processor's current instruction.
    bool beamReachesBeforeInstructionEnd(int64_t position) const;
    // Something the picture depends on changes now: the raster is drawn from here on.
    void stateChanged();
    // The cells of paper line y whose bytes (the attribute's bit 7 masked by attrMask)
    // differ from those the raster holds, or that it does not hold whole.
    uint32_t cellsToDraw(int y, const uint8_t* bitmap, const uint8_t* attrs, uint8_t attrMask) const;
    // One cell of paper line y (raster line `line`), its pixels first..end-1 of 8; attr
    // has bit 7 set for swapped ink and paper.
    void drawCell(int line, int y, int cell, uint8_t pixelByte, uint8_t attr, int first, int end);
    void updateTicksPerTState();
    uint32_t* frameToOverwrite(int width, int height);

    CpuZ80* m_cpu = nullptr;
    const uint8_t* m_screen[2] = {nullptr, nullptr};
    int m_screenPage = 0;
    bool m_visibleArea = false;
    bool m_color = true;
    uint8_t m_borderColor = 0;
    // The colour all of the raster's shown border holds, -1 when not one; whether the
    // border kept its colour through the frame so far.
    int m_rasterBorder = -1;
    bool m_borderSteady = false;
    // What the raster holds of each paper line: its cells (a bit each, cell 0 in bit 0)
    // last drawn whole, and the bitmap byte and attribute they were drawn from, the
    // attribute's bit 7 set when ink and paper were swapped (FLASH in its second phase).
    uint32_t m_drawnWhole[192] = {};
    uint8_t m_drawnBitmap[192][32] = {};
    uint8_t m_drawnAttr[192][32] = {};
    // Builds of the frame are numbered; each raster line notes the build it was last drawn
    // for, and each of the two frame buffers (by its pixels) the build it holds.
    int64_t m_buildNo = 0;
    int64_t m_lineBuilds[320] = {};
    struct BufferBuild {
        const uint32_t* pixels = nullptr;
        bool visibleArea = false;
        int64_t build = -1;
    };
    BufferBuild m_bufferBuilds[2];
    int m_frameCounter = 0;
    ZxModel m_model = ZxModel::Zx128k;
    int m_tStatesPerLine = 228;
    int m_pixelsPerLine = 456;
    int m_firstPaperLine = 63;
    int m_linesPerFrame = 311;
    int m_intRasterPos = 0;
    int m_firstVisibleLine = 23;
    EmuOutput* m_intOutput = nullptr;
    int m_ticksPerTState = 1;
    uint64_t m_frameStart = 0;
    int m_rasterPos = 0;
    bool m_intActive = false;
    uint32_t* m_raster = nullptr;
    uint8_t m_pixelByte = 0;
    uint8_t m_attrByte = 0;
    bool m_latchStale = false;
    bool m_skipDrawing = false;
    bool m_changedThisFrame = true;
    int m_lastFlashPhase = 0;
    bool m_rasterDirty = true;
    bool m_builtVisibleArea = false;
    int m_identicalBuilds = 0;
};

// "cpuWindow" = processor, address: the processor's writes from that address on reach this
// adapter at offset 0 (as the configuration's write range routes them); it takes those of
// the screen in place, without the bus.
class ZxVidMemAdapter : public AddressableDevice, public InPlaceWriter
{
public:
    const EmuPropertyTable* propertyTable() const override;
    bool writeInPlace(uint16_t addr, uint8_t value) override;
    void writeByte(int addr, uint8_t value) override
    {
        // Only the bitmap and the attributes are on the screen, and only a new value
        // changes it.
        unsigned offset = unsigned(addr) & 0x3FFF;
        if (offset == unsigned(addr) && offset < m_dataSize) {
            // The RAM's own store, without its call.
            m_lastTag = m_ram->getTag();
            if (m_data[offset] != value) {
                if (m_renderer && offset < 0x1B00)
                    m_renderer->vidMemWriteNotify(m_screenPage, offset);
                m_data[offset] = value;
            }
            return;
        }
        if (m_renderer && offset < 0x1B00 && !(m_data && offset < m_dataSize && m_data[offset] == value))
            m_renderer->vidMemWriteNotify(m_screenPage, offset);
        if (m_mem)
            m_mem->writeByte(addr, value);
    }
    uint8_t readByte(int addr) override { return m_mem ? m_mem->readByte(addr) : 0xFF; }

private:
    AddressableDevice* m_mem = nullptr;
    Ram* m_ram = nullptr;
    // The page's bytes, by the offset in its 16 KiB (null and a size of 0 when the RAM
    // masks its address).
    uint8_t* m_data = nullptr;
    unsigned m_dataSize = 0;
    ZxRenderer* m_renderer = nullptr;
    int m_screenPage = 0;
    // The processor address of offset 0 in the "cpuWindow" (above 64 KiB: none).
    unsigned m_cpuBase = 0x10000;
};

// ---- Tape ----

// Inside the ROM's LD-BYTES (0556h), behind its EX AF,AF': IX address, DE length, A' the
// flag byte, F' carry set for LOAD, clear for VERIFY. Returns with carry set on success.
class ZxTapeInHook : public TapeHook
{
public:
    explicit ZxTapeInHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;
};

// At the entry of the ROM's SA-BYTES (04C2h): IX address, DE length, A the flag byte.
class ZxTapeOutHook : public TapeHook
{
public:
    explicit ZxTapeOutHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;

private:
    bool reportFailure(CpuZ80* cpu);
};

// Resets the machine and types the command that loads from tape, which differs by ROM
// ("loadCommand"):
//   keyword   the 48 BASIC's keyword keys: J (LOAD), then Symbol Shift+P twice (""), Enter
//   letters   BASICs that take keywords letter by letter (OpenSE): L O A D "" Enter
//   menu      the 128's start-up menu: Enter on its first entry, the Tape Loader
class ZxFileLoader : public FileLoader
{
public:
    enum class LoadCommand { Keyword, Letters, Menu };

    const EmuPropertyTable* propertyTable() const override;
    bool loadFile(const std::string& fileName, bool run = false) override;

private:
    LoadCommand m_loadCommand = LoadCommand::Keyword;
};

#endif // OVRIX_ZX_H
