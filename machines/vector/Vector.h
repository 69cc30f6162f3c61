// The Vector-06C: an 8080 (or a Z80) at 3 MHz, 64 KiB of RAM whose upper half is also
// the screen (four bit planes of 8 KiB), a boot ROM over the low addresses after power-on,
// RAM disks that take over stack accesses or windows of the upper 32 KiB, an 8253 and an
// AY for sound, a WD1793 and IDE.
//
//   port   device (the 8255s' address lines are wired inverted)
//   00-03  main 8255: 00 control, 01 C (tape, modifiers), 02 B (border, 512 mode, keys),
//          03 A (scroll, keyboard lines)
//   04-07  second 8255: Covox and printer
//   08-0B  8253 at 1.5 MHz
//   0C     palette (VectorColorRegister)
//   10     RAM disk control (VectorRamDiskSelector)
//   14-15  AY
//   18-1B  WD1793, 1C drive and side (VectorFddControlRegister)
//   50-    IDE (VectorHddRegisters)
//
// The raster runs in emulated time at 12 MHz (one pixel tick = 1/12 us) and reads the
// planes straight from the main memory's buffer; register and screen writes take effect
// at the beam position a fixed delay after the instruction that makes them.

#ifndef OVRIX_VECTOR_H
#define OVRIX_VECTOR_H

#include <cstdint>
#include <string>

#include "core/AddrSpace.h"
#include "core/EmuKeys.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/PlatformCore.h"
#include "core/CpuWaits.h"
#include "devices/io/Ppi8255.h"
#include "core/CrtRenderer.h"

class AtaDrive;
class Covox;
class Cpu8080Compatible;
class Fdc1793;
class GeneralSoundSource;
class Ram;
class Rom;
class VectorRenderer;

class VectorCore : public PlatformCore
{
public:
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void vrtc(bool isActive) override;
    void inte(bool isActive) override;
    void draw() override;

    void attachCrtRenderer(VectorRenderer* renderer) { m_crtRenderer = renderer; }

private:
    void deliverInterrupt();

    VectorRenderer* m_crtRenderer = nullptr;
    bool m_inte = false;
    bool m_intRequest = false;
};

// Offers the processor in-place pages of the main memory (and the boot ROM) wherever no
// RAM disk is switched in; screen writes are not in pages, as the raster counts them by
// screen row and catches up first where one lands behind the beam, but the processor's
// step in place hands them to writeInPlace.
class VectorAddrSpace : public AddressableDevice, public DirectPageSource
{
public:
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    void attachRamDisk(int n, AddressableDevice* ramDisk);
    void ramDiskControl(int n, int windowMask, bool stackMode, int windowPage, int stackPage);
    void eramControl(int bank, int start, int end);
    void enableBootRom(bool enabled)
    {
        if (enabled != m_bootRomOn) {
            m_bootRomOn = enabled;
            updatePages();
        }
    }
    uint8_t* const* getDirectReadPages() const override { return m_readPages; }
    uint8_t* const* getDirectWritePages() const override { return m_writePages; }
    // Screen writes (with no RAM disk switched in) in the processor's step in place: the
    // raster needs only the clock of the step.
    bool takesWritesInPlace() const override { return true; }
    bool writeInPlace(uint16_t addr, uint8_t value) override;
    bool isBootRomEnabled() const { return m_bootRomOn; }

private:
    struct RamDiskState {
        AddressableDevice* device = nullptr;
        int windowMask = 0;
        bool stackMode = false;
        int windowPage = 0;
        int stackPage = 0;
    };
    // The RAM disk that serves the access and the address in it, or null for the main
    // memory (and the boot ROM).
    AddressableDevice* route(unsigned addr, unsigned& diskAddr);
    void updateRouting();
    void updatePages();
    void writeNearBeam(unsigned addr, uint8_t value);
    void writeRouted(unsigned addr, uint8_t value);

    AddressableDevice* m_ram = nullptr;
    uint8_t* m_ramData = nullptr; // the main memory's buffer when it is a Ram of 64 KiB
    Rom* m_rom = nullptr;
    unsigned m_romSize = 0;
    Cpu8080Compatible* m_cpu = nullptr;
    VectorRenderer* m_renderer = nullptr;
    bool m_bootRomOn = true;
    RamDiskState m_disks[2];
    bool m_eram = false;
    int m_eramBank = 0;
    unsigned m_eramStart = 0xA000;
    unsigned m_eramEnd = 0xDFFF;
    bool m_anyRouting = false; // some RAM disk is switched in: every access is routed
    uint8_t* m_inPlaceRam = nullptr; // m_ramData where no RAM disk is switched in, else null
    static constexpr unsigned c_pageCount = 0x10000 >> AddrSpace::c_directPageBits;
    uint8_t* m_readPages[c_pageCount] = {};
    uint8_t* m_writePages[c_pageCount] = {};
};

class VectorRamDiskSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override { (void)addr; return 0xFF; }

private:
    VectorAddrSpace* m_addrSpace = nullptr;
    int m_diskNum = 0;
};

class VectorEramSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override { (void)addr; return 0xFF; }

private:
    VectorAddrSpace* m_addrSpace = nullptr;
};

class VectorColorRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    VectorRenderer* m_renderer = nullptr;
};

// The port space: decoded as an AddrSpace, except that an OUT to the ports of a range
// served by the palette register goes to it straight (programs write the palette along
// every line). A later range over those ports takes them back to the plain decoding.
class VectorIoSpace : public AddrSpace
{
public:
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    void writeByte(int addr, uint8_t value) override;

private:
    VectorColorRegister* m_palette = nullptr;
    unsigned m_paletteFirst = 0;
    unsigned m_paletteSpan = 0; // last port - first port
};

class VectorRenderer : public CrtRenderer, public IActive
{
public:
    static constexpr int c_ticksPerLine = 768;
    static constexpr int c_linesPerFrame = 312;
    static constexpr int c_ticksPerFrame = c_ticksPerLine * c_linesPerFrame; // 239616
    static constexpr int c_firstVisibleLine = 24;
    static constexpr int c_firstVisibleTick = 124;
    static constexpr int c_visibleWidth = 626;
    static constexpr int c_visibleHeight = 288;
    static constexpr int c_firstPictureLine = 40;
    static constexpr int c_firstPictureTick = 181;
    // The frame interrupt falls this many ticks into line 0.
    static constexpr int c_intPosition = 189;
    // Beam position after which the scroll register is latched for the frame (line 40,
    // tick 180).
    static constexpr int c_scrollLatchPosition = 30900;
    static constexpr unsigned c_videoMemorySize = 0x10000;

    VectorRenderer();
    ~VectorRenderer() override;

    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;
    void renderFrame() override;
    // The last finished frame, built (from the line buffer) only now that it is taken.
    EmuPixelData getPixelData() override;
    void prepareDebugScreen() override;
    void toggleColorMode() override;
    void toggleCropping() override;
    void operate() override;

    // Brings the raster up to the beam at a master clock: the lines the beam has left are
    // drawn (or kept, where they come out as they are in the line buffer).
    void advanceTo(uint64_t clock);
    void setBorderColor(uint8_t color);
    void set512pxMode(bool mode);
    void setLineOffset(uint8_t offset);
    void setPaletteColor(uint8_t value);
    // A write of a new value to the video memory (8000-FFFF) at this address. Most land
    // on rows no line near the beam shows: those are counted and nothing more.
    void vidMemWriteNotify(unsigned addr)
    {
        if (addr >= 0x8000 && !countScreenWrite(addr))
            screenWriteNearBeam(addr);
    }
    // The same for an address of the screen where that is all it takes (true); false where
    // screenWriteNearBeam must see it.
    bool countScreenWrite(unsigned addr)
    {
        unsigned row = addr & 0xFF;
        if (masterClock() < m_writeGuardEnd && int((m_guardTopRow - row) & 0xFF) > m_guardSpan) {
            ++m_rowWrites[row];
            return true;
        }
        return false;
    }
    void screenWriteNearBeam(unsigned addr);
    void setColorMode(bool color);
    void prepareFrame();
    // False (and nothing attached) for a memory smaller than the four planes' 64 KiB.
    bool attachMemory(Ram* ram);
    void attachCore(PlatformCore* core) { m_core = core; }

    // Master ticks of one pixel tick.
    uint64_t getTick() const { return m_tick; }
    uint64_t getFrameStart() const { return m_frameStart; }
    uint32_t getPaletteEntry(int index) const { return m_colorTable[m_paletteBytes[index & 0xF]]; }
    uint8_t getScrollRegister() const { return m_scroll; }
    uint8_t getBorderColor() const { return m_borderColor; }

    static uint8_t greyLevel(uint8_t value);

private:
    static constexpr int c_maxLineEvents = 32;
    static constexpr uint8_t c_borderEvent = 16;
    static constexpr uint8_t c_modeEvent = 17;
    static constexpr uint8_t c_noRecipe = 0xFF; // an event count no line has

    // A change of what the raster sends, at a tick of the line the beam is on.
    struct RasterEvent {
        uint16_t tick;
        uint8_t kind;  // a palette entry 0-15, c_borderEvent or c_modeEvent
        uint8_t value; // the palette byte, the border colour or the 512-pixel mode
    };
    // All that one line's pixels are made of: the palette bytes, border and mode at its
    // start, the changes on the way, and the screen row its picture shows with the count
    // of writes to that row. Two lines of equal recipes have equal pixels.
    struct LineRecipe {
        uint8_t palette[16];
        uint8_t border;
        uint8_t mode512;
        uint8_t row;
        uint8_t eventCount;
        uint32_t rowWrites;
        RasterEvent events[c_maxLineEvents];
    };

    uint64_t nowPlus(int ticks) const;
    // The beam position (ticks from the frame's start) at a master clock, -1 before the
    // frame; the colour the beam sends just before a position.
    int beamPosition(uint64_t clock) const;
    uint8_t colorBefore(int pos);
    // Register writes come many to a line: the beam moving on along its line is a store.
    void advanceToPosition(int pos)
    {
        if (pos < 0)
            return;
        if (!m_scrollLatched && pos > c_scrollLatchPosition) {
            m_scrollInUse = m_scroll;
            m_scrollLatched = true;
        }
        if (pos <= m_beamPos)
            return;
        if (pos < (m_pendingLine + 1) * c_ticksPerLine)
            m_beamPos = pos;
        else
            advanceLines(pos);
    }
    void advanceLines(int pos);
    // A palette write landing at a master clock, wherever that is; the figures of the line
    // the beam is then on, for the writes after it.
    void paletteWriteLanding(uint64_t t, uint8_t value);
    void prepareLineClocks();
    // The picture depends on something outside the recipes that changes now: every line
    // is drawn again.
    void stateChanged();
    // The frame from the lines each line's slot gives, the previous frame from prevSlots.
    void buildFrame(const uint8_t* slots, const uint8_t* prevSlots);
    void copyRows(FrameBuffer& buffer, uint64_t* rowDrawing, const uint8_t* slots);
    // The line the beam is on: its recipe starts from the registers as they are now.
    void restartPendingLine();
    void addEvent(uint8_t kind, uint8_t value)
    {
        if (m_pending.eventCount == c_maxLineEvents)
            drawPendingToBeam();
        int tick = m_beamPos - m_pendingLine * c_ticksPerLine;
        m_pending.events[m_pending.eventCount++] = RasterEvent{uint16_t(tick), kind, value};
    }
    // The line the beam is on is over: drawn to its end unless the line buffer holds it.
    void finishPendingLine();
    // The line the beam is on is drawn up to the beam (before a change the part already
    // passed must not show).
    void drawPendingToBeam();
    void drawPending(int to, int slot);
    int freeSlot(int line) const;
    // A slot of the line whose pixels the pending recipe would draw, though the recipe
    // differs (-1 for none); the colours a screen row holds, a bit each.
    int slotOfSamePixels(int line);
    unsigned colorsUsed(unsigned row);
    void invalidateFrameRows();
    const uint32_t* screenRowColors(unsigned row)
    {
        if (m_rowColorsMadeAt[row] == (uint64_t(m_rowWrites[row]) << 1 | 1))
            return m_rowColors[row];
        return makeScreenRowColors(row);
    }
    const uint32_t* makeScreenRowColors(unsigned row);
    // Draws ticks from..to-1 of a line with the palette bytes, border and mode given.
    void renderLine(uint32_t* rowPixels, int line, int from, int to, const uint8_t* palette, uint8_t border,
                    bool mode512);

    uint64_t m_tick = 1;
    uint64_t m_tickMultiplier = 0; // 0: the beam position divides
    int m_tickShift = 0;
    const uint8_t* m_videoMemory = nullptr;
    uint32_t* m_lineBuffer = nullptr;
    // The registers as the processor last wrote them.
    uint8_t m_paletteBytes[16] = {};
    // Palette byte to pixel in colour and in grey (shared tables), and in the mode shown.
    const uint32_t* m_colorTable = nullptr;
    const uint32_t* m_greyTable = nullptr;
    const uint32_t* m_colors = nullptr;
    uint8_t m_scroll = 0xFF;
    uint8_t m_scrollInUse = 0xFF;
    bool m_scrollLatched = false;
    uint8_t m_borderColor = 0;
    bool m_512px = false;
    bool m_last512px = false;
    bool m_visibleArea = false;
    bool m_colorMode = true;
    uint64_t m_frameStart = 0;
    int m_beamPos = 0;
    PlatformCore* m_core = nullptr;
    // The line the beam is on: the lines before it are drawn, it is drawn up to
    // m_pendingFrom, and its recipe collects the changes the beam meets on it.
    int m_pendingLine = 0;
    int m_pendingFrom = 0;
    LineRecipe m_pending = {};
    // The line buffer holds every visible line three times, in slots: a line is shown
    // from one, and one that comes out as a slot's recipe (a still picture, or the two
    // pictures of one that flickers between them) is not drawn. A new one is drawn into a
    // slot that neither of the last two finished frames shows, so that both can be built
    // at any time before the next frame ends. Each slot's recipe has the event count
    // c_noRecipe where it was drawn in parts or never.
    static constexpr int c_slots = 3;
    LineRecipe m_drawn[c_slots][c_linesPerFrame] = {};
    uint8_t m_shownSlot[c_linesPerFrame] = {};
    // The screen row's colours each slot's picture line was drawn from (where its recipe
    // has no changes on the line and the 256-pixel mode).
    uint32_t m_slotColors[c_slots][256][32] = {};
    uint8_t m_finishedSlots[2][c_linesPerFrame] = {}; // the last finished frame, the one before
    // The line being drawn whole into a slot already holds its border's pixels there (the
    // slot's line was last drawn whole, with no changes on it, in the same border colour):
    // only the picture is drawn.
    bool m_borderKept = false;
    bool m_frameDue = true;
    // Writes of new values to each screen row (its byte in every column of every plane).
    // The count wraps after 2^32 writes to one row (hours of emulated time): only a line
    // kept unshown through all of them could then pass for the row as it is.
    uint32_t m_rowWrites[256] = {};
    // Before this master clock a screen write lands on the line the last one near the
    // beam did; the rows that may then be under the beam are m_guardTopRow and the
    // m_guardSpan rows below it (none for -1).
    uint64_t m_writeGuardEnd = 0;
    uint8_t m_guardTopRow = 0;
    int m_guardSpan = -1;
    // Of the line the beam is on, for the palette writes that land on it: its first
    // position, the master clock of that position and the clocks to its end (0: not made
    // for this line, or none land on it this way), whether it shows the picture, and its
    // screen row. Made by a palette write that lands elsewhere.
    int m_lineBase = 0;
    uint64_t m_lineClock = 0;
    uint64_t m_lineClocks = 0;
    bool m_linePicture = false;
    uint8_t m_lineRow = 0;
    // Each screen row's 32 columns of eight colours (a nibble each, the leftmost pixel in
    // the top one), as made at a count of writes to the row (twice the count plus one; 0
    // for never).
    uint32_t m_rowColors[256][32] = {};
    uint64_t m_rowColorsMadeAt[256] = {};
    // The colours each row holds, a bit each, as made at a count of writes (as above).
    uint16_t m_rowUsed[256] = {};
    uint64_t m_rowUsedMadeAt[256] = {};
    // Each drawing of a slot's row gets a new number; each frame buffer row keeps the
    // number of the drawing it was copied from (c_unknownDrawing where it is not known), so
    // that a frame is built by copying only the rows that differ.
    static constexpr uint64_t c_unknownDrawing = UINT64_MAX;
    uint64_t m_drawings = 0;
    uint64_t m_slotDrawing[c_slots][c_visibleHeight] = {};
    uint64_t m_frameRowDrawing[c_visibleHeight] = {};
    uint64_t m_prevFrameRowDrawing[c_visibleHeight] = {};
    // For the palette bytes, mode and colour mode of the key: the sixteen colours' pixels,
    // their two ticks each, and two pixels (four ticks) of every byte of a column's colours
    // (two nibbles), made only for a run of this many columns.
    static constexpr int c_minColumnsForPairTable = 8;
    struct TickTables {
        uint8_t palette[16] = {};
        const uint32_t* colors = nullptr;
        bool mode512 = false;
        bool pairsMade = false;
        uint32_t pixels[16] = {};
        uint64_t ticks[16] = {};
        uint64_t pairs[256][2] = {};
    };
    TickTables m_tickTables;
    // Some line of this frame (or the last) was drawn or shown from another slot.
    bool m_drawnThisFrame = true;
    bool m_changedLastFrame = true;
};

class VectorKeyboard : public Keyboard
{
public:
    VectorKeyboard();

    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    void setLineSelect(uint8_t select) { m_lineSelect = select; }
    uint8_t getMatrixData();
    uint8_t getModifierState() const { return m_modifiers; }

private:
    uint8_t m_lines[8] = {};
    uint8_t m_modifiers = 0;
    uint8_t m_lineSelect = 0;
};

class VectorKbdLayout : public RkKbdLayout
{
public:
    bool processSpecialKeys(PalKeyCode code, bool pressed) override;
};

class VectorPpi8255Circuit : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortB() override;
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    VectorRenderer* m_renderer = nullptr;
    VectorKeyboard* m_keyboard = nullptr;
    GeneralSoundSource* m_tapeSoundSource = nullptr;
};

class VectorPpi8255Circuit2 : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override { return 0; }
    int getPortC() override { return 0x0E; }
    void setPortA(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    Covox* m_covox = nullptr;
    uint8_t m_printerData = 0;
    bool m_strobe = true;
};

class VectorCpuWaits : public CpuWaits
{
public:
    int getCpuWaitStates(int tag, int opcode, int normalClocks) override;
    const uint8_t* getClockStretchTable() const override;
};

class VectorZ80CpuWaits : public CpuWaits
{
public:
    int getCpuWaitStates(int tag, int opcode, int normalClocks) override;
    bool usesTag() const override { return false; }
};

class VectorFddControlRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override { (void)addr; return 0xFF; }

private:
    Fdc1793* m_fdc = nullptr;
};

class VectorHddRegisters : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

private:
    AtaDrive* m_ata = nullptr;
    uint8_t m_readLatch = 0;
    uint8_t m_writeLatch = 0;
};

// Program files:
//   .fdd          a floppy image: mounted in drive A and booted by the boot ROM
//   .r0m / .R0M   a memory image loaded at 0000
//   .bas .BAS .cas .CAS   a BASIC program (with or without its tape header) put behind the
//                 interpreter that the boot ROM holds at 08C5-428A
//   anything else a memory image loaded at 0100 (.rom, .com, .vec ...)
class VectorFileLoader : public FileLoader
{
public:
    VectorFileLoader();

    bool loadFile(const std::string& fileName, bool run = false) override;

private:
    VectorAddrSpace* addrSpace() const;
    void runClocks(Cpu8080Compatible* cpu, uint64_t clocks);
};

#endif // OVRIX_VECTOR_H
