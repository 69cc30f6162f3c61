// The ZX Spectrum's own parts on small fixtures: the port decoder with the keyboard, the
// 7FFD paging lock, the TR-DOS switch by opcode fetches, the raster's frame timing and
// border, and the tape hooks on TAP files written here.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "cpu/CpuZ80.h"
#include "devices/sound/Psg3910.h"
#include "devices/storage/Fdc1793.h"
#include "devices/tape/TapeRedirector.h"
#include "host/test/TestHost.h"
#include "machines/zx/Zx.h"
#include "tests/machines/zx/ZxFixture.h"
#include "tests/support/EmulationFixture.h"

namespace {

using zx_fixture::tapBlock;

// Records what arrives at its input "in", with the emulated time.
struct Probe : EmuObject {
    // Entries stand in order of arrival, the emulated clock in ticks first and the value second,
    // so two entries subtract to a duration.
    std::vector<std::pair<uint64_t, unsigned>> seen;
    void initConnections() override
    {
        registerInput("in", [this](unsigned value) { seen.push_back({g_emulation->getCurClock(), value}); });
    }
};

// Keeps the parts a test builds by hand, outside a configuration, and deletes them when the test
// ends or when the test itself takes them off the list.
struct ZxPartsFixture : EmulationFixture {
    // In order of creation. Tests that drop a rig between cases pop it from the back, so nothing
    // may be added between building the rig and dropping it.
    std::vector<EmuObject*> owned;
    // Takes ownership and registers the object's inputs and outputs at once, so that connect,
    // getInputByName and setProperty can be used on the returned pointer straight away.
    template <class T> T* own(T* obj)
    {
        owned.push_back(obj);
        obj->initConnections();
        return obj;
    }
    void TearDown() override
    {
        // Backwards, so an object wired to earlier ones goes before them, and all of them before
        // the base fixture is torn down.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            delete *it;
        EmulationFixture::TearDown();
    }
};

// ---- Ports and keyboard ----

struct PortsRig {
    ZxPorts* ports;
    ZxKeyboard* keyboard;
    Probe* port7FFD;
};

// Wires ports and keyboard in a ring: the ports send the row mask out, the keyboard answers with
// the matrix data, and a read of port FE returns the result. The probe takes the place of the
// memory pager and sees the 7FFD values let through.
PortsRig portsRig(ZxPartsFixture& f, const char* mode)
{
    PortsRig rig{f.own(new ZxPorts), f.own(new ZxKeyboard), f.own(new Probe)};
    EXPECT_TRUE(rig.ports->setProperty("mode", EmuValuesList(mode)));
    rig.ports->connect("kbdMatrixMask", rig.keyboard, "matrixMask");
    rig.keyboard->connect("matrixData", rig.ports, "kbdMatrixData");
    rig.ports->connect("port7FFD", rig.port7FFD, "in");
    return rig;
}

TEST_F(ZxPartsFixture, PortFEReadsTheSelectedHalfRowsWithBits5And7High)
{
    // A zero bit in the port's high byte selects a half-row, and a held key pulls its data bit
    // low. For B the high byte 7Fh clears bit 7, so row 7 is read; the idle value BFh loses bit 4
    // and becomes AFh. With high byte 00h all eight rows are combined: Z clears bit 1 and H bit 4,
    // which gives ADh.
    struct Case {
        const char* what;
        std::vector<EmuKey> held;
        int port;
        uint8_t expected;
    } cases[] = {
        {"B on row 7", {EmuKey::B}, 0x7FFE, 0xAF},
        {"Caps Shift on row 0", {EmuKey::Shift}, 0xFEFE, 0xBE},
        {"row 0 not selected", {EmuKey::Shift}, 0x7FFE, 0xBF},
        {"all rows: Z (row 0 bit 1) and H (row 6 bit 4)", {EmuKey::Z, EmuKey::H}, 0x00FE, 0xAD},
        {"any even port decodes", {EmuKey::Q}, 0xFB00, 0xBE},
        {"nothing held", {}, 0x00FE, 0xBF},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so that no key stays held from the one before.
        PortsRig rig = portsRig(*this, "48k");
        for (EmuKey key : c.held)
            rig.keyboard->processKey(key, true);
        EXPECT_EQ(rig.ports->readByte(c.port), c.expected) << c.what;
    }
}

TEST_F(ZxPartsFixture, Port7FFDPassesOnOnlyOutsideThe48kModeAndLocksUntilReset)
{
    PortsRig zx48 = portsRig(*this, "48k");
    // In 48k mode the write must leave no trace at the output, not even a repeated value.
    zx48.ports->writeByte(0x7FFD, 0x03);
    EXPECT_TRUE(zx48.port7FFD->seen.empty());

    for (const char* mode : {"128k", "pentagon"}) {
        PortsRig rig = portsRig(*this, mode);
        rig.ports->writeByte(0x7FFD, 0x13);
        // Bit 5 (20h) is the lock. The write that sets it still goes out, so the probe holds 13h
        // and 27h, and the two writes after it add nothing.
        rig.ports->writeByte(0x7FFD, 0x27); // page 7 and the lock
        rig.ports->writeByte(0x7FFD, 0x00); // ignored: locked
        rig.ports->writeByte(0x7FFD, 0x10);
        ASSERT_EQ(rig.port7FFD->seen.size(), 2u) << mode;
        EXPECT_EQ(rig.port7FFD->seen[1].second, 0x27u) << mode;
        EXPECT_TRUE(rig.ports->isPagingLocked());
        // The reset lifts the lock and sends nothing to the output itself: the third entry is the
        // 05h written after it.
        rig.ports->reset();
        rig.ports->writeByte(0x7FFD, 0x05);
        ASSERT_EQ(rig.port7FFD->seen.size(), 3u) << mode;
        EXPECT_EQ(rig.port7FFD->seen[2].second, 0x05u) << mode;
    }
}

TEST_F(ZxPartsFixture, AyPortsAndBetaDiskPorts)
{
    PortsRig rig = portsRig(*this, "128k");
    auto* ay = own(new Psg3910);
    // The ports find the chip by its name, so the name has to be set before the property.
    ay->setName("ay");
    auto* fdc = own(new Fdc1793);
    fdc->setName("fdc");
    ASSERT_TRUE(rig.ports->setProperty("ay", EmuValuesList("ay")));
    ASSERT_TRUE(rig.ports->setProperty("fdc", EmuValuesList("fdc")));
    // FFFD selects the register and BFFD writes to it. The value is read back through FFFD, while
    // a read of BFFD gives FFh as from an open bus.
    rig.ports->writeByte(0xFFFD, 8);
    rig.ports->writeByte(0xBFFD, 0x0D);
    EXPECT_EQ(rig.ports->readByte(0xFFFD), 0x0D);
    EXPECT_EQ(rig.ports->readByte(0xBFFD), 0xFF);

    // The WD1793's track register through port 3F, only while TR-DOS is active.
    rig.ports->writeByte(0x3F, 0x22);
    EXPECT_EQ(rig.ports->readByte(0x3F), 0xFF);
    // Stands in for the address space, which raises this line when TR-DOS is switched in. The
    // write is repeated because the check must not rest on what became of the one made while the
    // ports were closed.
    rig.ports->getInputByName("bdiActive")->setValue(1);
    rig.ports->writeByte(0x3F, 0x22);
    EXPECT_EQ(rig.ports->readByte(0x3F), 0x22);
    // The reset has to close the disk ports by itself: the test does not lower bdiActive first.
    rig.ports->reset();
    EXPECT_EQ(rig.ports->readByte(0x3F), 0xFF);
}

// ---- TR-DOS switching ----

TEST_F(ZxPartsFixture, OpcodeFetchesFrom3DxxSwitchTrDosInAndFetchesAbove3FFFOut)
{
    // One flat RAM lies behind the whole address space, so the program reads the same bytes before
    // and after a switch, and only the TR-DOS state changes.
    auto* ram = own(new Ram(0x10000));
    auto* mem = own(new ZxBdiAddrSpace);
    mem->addRange(0, 0xFFFF, ram, 0);
    auto* cpu = own(new CpuZ80);
    cpu->setName("cpu");
    ASSERT_TRUE(mem->setProperty("cpu", EmuValuesList("cpu")));
    // The two need each other: the address space knows the processor through its property, and the
    // processor fetches through the address space.
    cpu->attachAddrSpace(mem);
    auto* probe = own(new Probe);
    mem->connect("bdiActive", probe, "in");
    // 0000: LD A,(3D00h); JP 3D2Fh    3D2F: JP 4000h    4000: NOP
    const uint8_t program[] = {0x3A, 0x00, 0x3D, 0xC3, 0x2F, 0x3D};
    for (int i = 0; i < 6; i++)
        ram->writeByte(i, program[i]);
    ram->writeByte(0x3D2F, 0xC3);
    ram->writeByte(0x3D30, 0x00);
    ram->writeByte(0x3D31, 0x40);
    cpu->reset();
    mem->reset();

    // The operand read touches 3D00h but is no opcode fetch, so it must not switch.
    cpu->operate(); // the data read at 3D00
    EXPECT_FALSE(mem->isTrDosActive());
    // The jump's own bytes are fetched at 0003h-0005h. Its target is fetched by the next operate,
    // so TR-DOS is still out here.
    cpu->operate(); // JP 3D2F
    EXPECT_FALSE(mem->isTrDosActive());
    // The processor reads memory in place except where a fetch switches TR-DOS.
    EXPECT_NE(mem->getDirectReadPages()[0x00], nullptr);
    EXPECT_NE(mem->getDirectReadPages()[0x40], nullptr);
    // Pages are 256 bytes, indexed by the high byte of the address. A null entry makes the
    // processor go through the address space, which can then notice the fetch; a pointer here
    // would let it run past the switch unseen.
    EXPECT_EQ(mem->getDirectReadPages()[0x3D], nullptr);
    cpu->operate(); // fetched at 3D2F
    EXPECT_TRUE(mem->isTrDosActive());
    // With TR-DOS in, the roles are swapped: 3Dxx may be read in place, and the pages from 40h up
    // must be null so that the fetch that switches it out is seen.
    EXPECT_NE(mem->getDirectReadPages()[0x3D], nullptr);
    EXPECT_EQ(mem->getDirectReadPages()[0x40], nullptr);
    EXPECT_EQ(mem->getDirectReadPages()[0xFF], nullptr);
    cpu->operate(); // fetched at 4000
    EXPECT_FALSE(mem->isTrDosActive());
    // The resets may have sent values too, so only the last two count: 1 for the switch in, 0 for
    // the switch out.
    ASSERT_GE(probe->seen.size(), 2u);
    EXPECT_EQ(probe->seen[probe->seen.size() - 2].second, 1u);
    EXPECT_EQ(probe->seen.back().second, 0u);
}

TEST_F(ZxPartsFixture, TrDosSwitchesInOnlyWithThe48BasicRomWhenRomPagingIsWired)
{
    auto* ram = own(new Ram(0x10000));
    auto* mem = own(new ZxBdiAddrSpace);
    mem->addRange(0, 0xFFFF, ram, 0);
    auto* cpu = own(new CpuZ80);
    cpu->setName("cpu");
    ASSERT_TRUE(mem->setProperty("cpu", EmuValuesList("cpu")));
    // With this property set, a fetch from 3Dxx counts only while the romPage input holds the same
    // number.
    ASSERT_TRUE(mem->setProperty("basicRomPage", EmuValuesList("1")));
    cpu->attachAddrSpace(mem);
    // A NOP, so one operate makes a single fetch at 3D00h and does not leave the page.
    ram->writeByte(0x3D00, 0x00);
    for (unsigned romPage : {0u, 1u}) {
        // Puts TR-DOS out before each round. The ROM page is set after the reset, so the reset
        // cannot undo it.
        mem->reset();
        mem->getInputByName("romPage")->setValue(romPage);
        cpu->setPC(0x3D00);
        cpu->operate();
        EXPECT_EQ(mem->isTrDosActive(), romPage == 1) << romPage;
    }
}

// ---- Raster ----

struct RasterRig {
    ZxRenderer* renderer;
    Probe* interrupt;
};

// The renderer is created first and the probe second, so the tests that drop the rig delete the
// probe and then the renderer.
RasterRig rasterRig(ZxPartsFixture& f, const char* mode)
{
    RasterRig rig{f.own(new ZxRenderer), f.own(new Probe)};
    EXPECT_TRUE(rig.renderer->setProperty("mode", EmuValuesList(mode)));
    rig.renderer->connect("int", rig.interrupt, "in");
    return rig;
}

TEST_F(ZxPartsFixture, FramesLastTheirModelsTStatesWithTheInterruptHighFor32)
{
    emulation->setFrequency(14000000); // 4 ticks a T-state
    struct Case {
        const char* mode;
        // T-states a line times lines: 224 x 312 = 69888, 228 x 311 = 70908, 224 x 320 = 71680.
        uint64_t frameTStates;
    } cases[] = {{"48k", 69888}, {"128k", 70908}, {"pentagon", 71680}};
    for (const Case& c : cases) {
        RasterRig rig = rasterRig(*this, c.mode);
        rig.renderer->syncronize();
        // Three frames give at least two full pulses, which the four entries asserted below need.
        emulation->exec(uint64_t(4) * c.frameTStates * 3);
        auto& seen = rig.interrupt->seen;
        ASSERT_GE(seen.size(), 4u) << c.mode;
        // The first entry may be the line's resting 0 rather than a pulse. Either way rise + 2 is
        // at most 3, within the four entries asserted above.
        size_t rise = seen[0].second == 1 ? 0 : 1;
        EXPECT_EQ(seen[rise + 1].second, 0u);
        // The entries are in ticks: 32 T-states are 128 of them.
        EXPECT_EQ(seen[rise + 1].first - seen[rise].first, 32u * 4) << c.mode;
        EXPECT_EQ(seen[rise + 2].first - seen[rise].first, c.frameTStates * 4) << c.mode;
        // The rig must go before the next case, or its renderer would go on running in the same
        // emulation beside the new one.
        delete owned.back();
        owned.pop_back();
        delete owned.back();
        owned.pop_back();
    }
}

TEST_F(ZxPartsFixture, BorderChangeLandsOnItsCellOrOnThePentagonsTState)
{
    emulation->setFrequency(14000000); // 4 ticks a T-state
    struct Case {
        const char* mode;
        int rasterAtInterrupt;
        // The beam draws two pixels a T-state, so T-state 102 is pixel 204. The Pentagon changes
        // colour right there; the 48K takes the colour once per cell of 4 T-states, so the change
        // counts from T-state 100, pixel 200.
        int firstNewPixel; // of cell 25 (pixels 200-207): the change comes at T-state 102
    } cases[] = {{"48k", 0, 200}, {"pentagon", 156, 204}};
    // A device with an event every T-state, so that the emulated time stops where asked.
    struct Ticker : ActiveDevice {
        void operate() override { m_curClock += 4; }
    } ticker;
    ticker.syncronize();
    for (const Case& c : cases) {
        RasterRig rig = rasterRig(*this, c.mode);
        rig.renderer->syncronize();
        // getFrameStart is read only after this, when the renderer has begun its frame.
        emulation->exec(4); // the frame starts
        rig.renderer->setBorderColor(1);
        const int line = 40, tState = 102; // a shown line of the border
        // On the 48K this is 40 x 224 + 102 = 9062 T-states, or 36248 ticks, after the frame's
        // start.
        uint64_t at = rig.renderer->getFrameStart() +
                      uint64_t(line * rig.renderer->getTStatesPerLine() + tState - c.rasterAtInterrupt) * 4;
        // exec takes a duration, not a time, so the current clock is subtracted. The result is
        // unsigned: the moment asked for must not be past.
        emulation->exec(at - emulation->getCurClock());
        rig.renderer->setBorderColor(2);
        emulation->exec(uint64_t(rig.renderer->getTStatesPerLine()) * uint64_t(rig.renderer->getLinesPerFrame()) * 4);
        // The raster is one array of whole lines, blanked parts included, so a line starts at its
        // number times the pixels per line.
        const uint32_t* row = rig.renderer->getRaster() + line * rig.renderer->getRasterPixelsPerLine();
        for (int x = 190; x < 216; x++)
            EXPECT_EQ(row[x], ZxRenderer::palette[x < c.firstNewPixel ? 1 : 2]) << c.mode << " pixel " << x;
        delete owned.back();
        owned.pop_back();
        delete owned.back();
        owned.pop_back();
    }
}

// A border that keeps its colour through a frame is not drawn again in the next: the raster
// must hold every shown border pixel in the right colour all the same, frame after frame,
// around a change in the middle of one.
TEST_F(ZxPartsFixture, AnUnchangedBorderIsLeftAsDrawnAndAChangedOneDrawnAgain)
{
    emulation->setFrequency(14000000); // 4 ticks a T-state
    struct Ticker : ActiveDevice {
        void operate() override { m_curClock += 4; }
    } ticker;
    ticker.syncronize();
    struct Case {
        const char* mode;
        int rasterAtInterrupt;
    } cases[] = {{"48k", 0}, {"128k", 0}, {"pentagon", 156}};
    for (const Case& c : cases) {
        RasterRig rig = rasterRig(*this, c.mode);
        rig.renderer->syncronize();
        int tpl = rig.renderer->getTStatesPerLine();
        int width = rig.renderer->getRasterPixelsPerLine();
        uint64_t frameTicks = uint64_t(tpl) * uint64_t(rig.renderer->getLinesPerFrame()) * 4;
        emulation->exec(4); // the first frame starts
        rig.renderer->setBorderColor(1);
        // Shown border pixels: above the paper, both sides of a paper line, below it.
        struct Point {
            int line, x;
        } points[] = {{40, 100}, {40, width - 20}, {150, 300}, {150, width - 40}, {290, 10}};
        auto expectBorder = [&](int frame, int changeLine, unsigned before, unsigned after) {
            const uint32_t* raster = rig.renderer->getRaster();
            for (const Point& p : points) {
                unsigned color = p.line < changeLine ? before : after;
                EXPECT_EQ(raster[p.line * width + p.x], ZxRenderer::palette[color])
                    << c.mode << " frame " << frame << " line " << p.line << " x " << p.x;
            }
        };
        // Two frames in colour 1; in the third the colour becomes 2 at line 100; two more.
        uint64_t frameStart = rig.renderer->getFrameStart();
        for (int frame = 0; frame < 5; frame++) {
            if (frame == 2) {
                uint64_t at = frameStart + uint64_t(100 * tpl - c.rasterAtInterrupt) * 4;
                emulation->exec(at - emulation->getCurClock());
                rig.renderer->setBorderColor(2);
            }
            // The end of the frame, before the next one draws.
            emulation->exec(frameStart + frameTicks + 4 - emulation->getCurClock());
            // Shows that the run really crossed into the next frame; otherwise the raster would be
            // checked half drawn.
            ASSERT_NE(rig.renderer->getFrameStart(), frameStart) << c.mode;
            frameStart = rig.renderer->getFrameStart();
            if (frame < 2)
                expectBorder(frame, 0, 1, 1);
            else if (frame == 2)
                expectBorder(frame, 100, 1, 2);
            else
                expectBorder(frame, 0, 2, 2);
        }
        delete owned.back();
        owned.pop_back();
        delete owned.back();
        owned.pop_back();
    }
}

// Screen writes while the beam is on paper line 100: a byte of line 50, which the beam has
// passed, shows only from the next frame; a byte of line 150 already in this one.
TEST_F(ZxPartsFixture, ScreenWritesShowFromTheBeamOnAndNotBehindIt)
{
    emulation->setFrequency(14000000); // 4 ticks a T-state
    struct Case {
        const char* mode;
        int rasterAtInterrupt;
        int firstPaperLine;
    } cases[] = {{"48k", 0, 64}, {"pentagon", 156, 81}};
    struct Ticker : ActiveDevice {
        void operate() override { m_curClock += 4; }
    } ticker;
    ticker.syncronize();
    auto bitmapOffset = [](int y, int cell) {
        return unsigned(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2)) + unsigned(cell);
    };
    for (const Case& c : cases) {
        RasterRig rig = rasterRig(*this, c.mode);
        rig.renderer->setName("raster");
        auto* screen = own(new Ram(0x4000));
        screen->setName("screen");
        // The 768 attribute bytes. 38h is ink 0 on paper 7, so a set bitmap bit shows palette[0]
        // and a clear one palette[7].
        std::fill(screen->getDataPtr() + 0x1800, screen->getDataPtr() + 0x1B00, uint8_t(0x38)); // black on white
        ASSERT_TRUE(rig.renderer->setProperty("screenMemory", EmuValuesList("screen", "0")));
        auto* adapter = own(new ZxVidMemAdapter);
        ASSERT_TRUE(adapter->setProperty("mem", EmuValuesList("screen")));
        // The adapter needs both: the memory it writes to and the renderer it has to tell of the
        // write.
        ASSERT_TRUE(adapter->setProperty("renderer", EmuValuesList("raster")));
        rig.renderer->syncronize();
        emulation->exec(4); // the frame starts
        uint64_t frameStart = rig.renderer->getFrameStart();
        int tpl = rig.renderer->getTStatesPerLine();
        uint64_t frameTicks = uint64_t(tpl) * uint64_t(rig.renderer->getLinesPerFrame()) * 4;
        uint64_t at = frameStart + uint64_t((c.firstPaperLine + 100) * tpl + 150 - c.rasterAtInterrupt) * 4;
        emulation->exec(at - emulation->getCurClock());
        adapter->writeByte(int(bitmapOffset(50, 3)), 0xFF);
        adapter->writeByte(int(bitmapOffset(150, 3)), 0xFF);
        // To the end of the frame, before the next one draws its paper.
        emulation->exec(frameStart + frameTicks + 4 - emulation->getCurClock());
        ASSERT_NE(rig.renderer->getFrameStart(), frameStart) << c.mode;
        const uint32_t* raster = rig.renderer->getRaster();
        int width = rig.renderer->getRasterPixelsPerLine();
        // Cells 2 to 4, so a change that spills over from cell 3 into its neighbours is caught as
        // well.
        for (int x = 16; x < 40; x++) {
            bool inCell = x >= 24 && x < 32;
            EXPECT_EQ(raster[(c.firstPaperLine + 50) * width + x], ZxRenderer::palette[7]) << c.mode << " line 50 x " << x;
            EXPECT_EQ(raster[(c.firstPaperLine + 150) * width + x], ZxRenderer::palette[inCell ? 0 : 7])
                << c.mode << " line 150 x " << x;
        }
        // Four objects: adapter, screen, probe and renderer, in that order. The next case uses the
        // same names, so they must be gone by then.
        for (int i = 0; i < 4; i++) {
            delete owned.back();
            owned.pop_back();
        }
    }
}

// The frame and the one before it, as the window takes them, when only a few cells change:
// a byte written in one frame shows in the next build and, a build later, in both buffers,
// in the cropped and the full picture alike.
TEST_F(ZxPartsFixture, BothFrameBuffersHoldTheirFramesWhenFewCellsChange)
{
    emulation->setFrequency(14000000); // 4 ticks a T-state
    struct Ticker : ActiveDevice {
        void operate() override { m_curClock += 4; }
    } ticker;
    ticker.syncronize();
    for (bool visibleArea : {false, true}) {
        RasterRig rig = rasterRig(*this, "48k");
        rig.renderer->setName("raster");
        auto* screen = own(new Ram(0x4000));
        screen->setName("screen");
        std::fill(screen->getDataPtr() + 0x1800, screen->getDataPtr() + 0x1B00, uint8_t(0x38)); // black on white
        ASSERT_TRUE(rig.renderer->setProperty("screenMemory", EmuValuesList("screen", "0")));
        ASSERT_TRUE(rig.renderer->setProperty("visibleArea", EmuValuesList(visibleArea ? "yes" : "no")));
        auto* adapter = own(new ZxVidMemAdapter);
        ASSERT_TRUE(adapter->setProperty("mem", EmuValuesList("screen")));
        ASSERT_TRUE(adapter->setProperty("renderer", EmuValuesList("raster")));
        rig.renderer->syncronize();
        uint64_t frameTicks = uint64_t(224) * 312 * 4;
        auto runFrames = [&](int frames) { emulation->exec(frameTicks * uint64_t(frames)); };
        // Enough frames for the current and the previous buffer both to hold a finished white
        // picture.
        runFrames(3);
        emulation->exec(400); // 100 T-states into a frame: the beam is above the paper
        // Paper line 0, cell 0 (the byte at 4000h) and cell 31 of paper line 191 (57FFh).
        int x0 = visibleArea ? 50 : 0, y0 = visibleArea ? 40 : 0; // the 48K shows 50 pixels, 40 lines of border
        auto pixelAt = [&](const uint32_t* pixels, int width, int x, int y) { return pixels[y * width + x]; };
        // Compares two opposite corners of the paper in the current and the previous buffer. A
        // failed ASSERT leaves just this lambda, and the test goes on with the next step.
        auto check = [&](const char* when, uint32_t expectedNow, uint32_t expectedBefore) {
            EmuPixelData data = rig.renderer->getPixelData();
            // The cropped width is 50 pixels of left border, 256 of paper and 59 of right border.
            ASSERT_EQ(data.width, visibleArea ? 365 : 256) << when;
            ASSERT_EQ(data.prevWidth, data.width) << when;
            for (int corner = 0; corner < 2; corner++) {
                int x = x0 + corner * 255, y = y0 + corner * 191;
                EXPECT_EQ(pixelAt(data.pixelData, data.width, x, y), expectedNow) << when << " corner " << corner;
                EXPECT_EQ(pixelAt(data.prevPixelData, data.prevWidth, x, y), expectedBefore) << when << " corner " << corner;
            }
        };
        check("white", ZxRenderer::palette[7], ZxRenderer::palette[7]);
        // Bit 7 is the leftmost pixel of its cell and bit 0 the rightmost, so these two bytes set
        // exactly the paper's first and last pixel.
        adapter->writeByte(0x0000, 0x80);
        adapter->writeByte(0x17FF, 0x01);
        // The bytes were written with the beam above the paper, so the frame under way already
        // shows them, and the previous buffer still has the white one.
        runFrames(1);
        check("written", ZxRenderer::palette[0], ZxRenderer::palette[7]);
        // The cells did not change in this frame, yet the older buffer has to receive them too: a
        // build that copied just the newest changes into it would leave white pixels here.
        runFrames(1);
        check("a frame later", ZxRenderer::palette[0], ZxRenderer::palette[0]);
        runFrames(2);
        check("steady", ZxRenderer::palette[0], ZxRenderer::palette[0]);
        for (int i = 0; i < 4; i++) {
            delete owned.back();
            owned.pop_back();
        }
    }
}

// The processor's writes to the screen, taken by its adapter in place or through the bus,
// leave the same bytes; in place, only those outside the window reach the bus.
TEST_F(ZxPartsFixture, ScreenWritesInTheProcessorsWindowSkipTheBusAndLeaveTheSameBytes)
{
    // Counts the writes that come over the bus and passes them on, so the bytes still reach the
    // screen. Writes the processor makes in place do not call it.
    struct CountingAdapter : ZxVidMemAdapter {
        int busWrites = 0;
        void writeByte(int addr, uint8_t value) override
        {
            ++busWrites;
            ZxVidMemAdapter::writeByte(addr, value);
        }
    };
    // LD HL,8000h; LD DE,5AF0h; LD BC,20h; LDIR (across the attributes' end);
    // LD SP,4002h; LD BC,1234h; PUSH BC; LD A,77h; LD (57FFh),A; HALT
    const uint8_t program[] = {0x21, 0x00, 0x80, 0x11, 0xF0, 0x5A, 0x01, 0x20, 0x00, 0xED, 0xB0, 0x31, 0x02,
                               0x40, 0x01, 0x34, 0x12, 0xC5, 0x3E, 0x77, 0x32, 0xFF, 0x57, 0x76};
    struct Case {
        bool window;
        // Without the window: of the 32 bytes LDIR puts at 5AF0h-5B0Fh, 16 lie below 5B00h and
        // pass the adapter; PUSH adds two and LD (57FFh),A one, 19 in all. With it all of these
        // are made in place.
        int busWrites; // of the adapter
    } cases[] = {{false, 16 + 2 + 1}, {true, 0}};
    for (const Case& c : cases) {
        // The names are looked up: each case has its own.
        const std::string screenName = c.window ? "screenW" : "screen", cpuName = c.window ? "cpuW" : "cpu";
        auto* ram = own(new Ram(0x10000));
        auto* screen = own(new Ram(0x4000));
        screen->setName(screenName);
        auto* adapter = own(new CountingAdapter);
        ASSERT_TRUE(adapter->setProperty("mem", EmuValuesList(screenName)));
        auto* mem = own(new AddrSpace);
        mem->addRange(0x0000, 0x3FFF, ram, 0);
        // Reads go straight to the screen RAM. Writes are split at 5B00h, the end of the
        // attributes: below it through the adapter, above it straight into the same RAM at offset
        // 1B00h.
        mem->addReadRange(0x4000, 0x7FFF, screen, 0);
        mem->addWriteRange(0x4000, 0x5AFF, adapter, 0);
        mem->addWriteRange(0x5B00, 0x7FFF, screen, 0x1B00);
        mem->addRange(0x8000, 0xFFFF, ram, 0x8000);
        auto* cpu = own(new CpuZ80);
        cpu->setName(cpuName);
        cpu->attachAddrSpace(mem);
        if (c.window) {
            // A window starting at 10000h lies outside the processor's 64K and is refused. The
            // refusal must leave the adapter able to take the right one next.
            EXPECT_FALSE(adapter->setProperty("cpuWindow", EmuValuesList(cpuName, "0x10000")));
            ASSERT_TRUE(adapter->setProperty("cpuWindow", EmuValuesList(cpuName, "0x4000")));
            auto* other = own(new ZxVidMemAdapter);
            EXPECT_FALSE(other->setProperty("cpuWindow", EmuValuesList(cpuName, "0xC000"))) << "one writer a processor";
        }
        for (size_t i = 0; i < sizeof program; i++)
            ram->writeByte(int(i), program[i]);
        for (int i = 0; i < 32; i++)
            ram->writeByte(0x8000 + i, uint8_t(i + 1));
        cpu->reset();
        // The program takes 41 instructions with LDIR counted once for each byte. The limit keeps
        // a processor that never halts from hanging the test.
        for (int step = 0; step < 100 && !cpu->isHalted(); step++)
            cpu->operate();
        ASSERT_TRUE(cpu->isHalted()) << c.window;
        const uint8_t* bytes = screen->getDataPtr();
        // Runs across 5B00h, so the bytes on both sides of the split must be there, in order and
        // without a gap.
        for (int i = 0; i < 32; i++)
            EXPECT_EQ(bytes[0x1AF0 + i], i + 1) << c.window << " byte " << i;
        // PUSH stores B at 4001h and then C at 4000h, so the low byte comes first.
        EXPECT_EQ(bytes[0x0000], 0x34) << c.window;
        EXPECT_EQ(bytes[0x0001], 0x12) << c.window;
        EXPECT_EQ(bytes[0x17FF], 0x77) << c.window;
        EXPECT_EQ(adapter->busWrites, c.busWrites) << c.window;
    }
}

TEST_F(ZxPartsFixture, BorderTakesOnlyItsThreeBitsAndScreenPagesMustHoldAScreen)
{
    emulation->setFrequency(14000000);
    RasterRig rig = rasterRig(*this, "48k");
    // Only bits 0-2 are the colour: 0Fh gives 7.
    rig.renderer->setBorderColor(0x0F); // bit 3 is the MIC line, not a bright border
    // Draws the line directly, so no emulated time has to pass.
    rig.renderer->drawLine(0, 0, 223);
    EXPECT_EQ(rig.renderer->getRaster()[0], ZxRenderer::palette[7]);

    // A screen needs 1B00h bytes, 6144 of bitmap and 768 of attributes, more than this RAM has.
    auto* small = own(new Ram(0x1000));
    small->setName("small");
    auto* screen = own(new Ram(0x4000));
    screen->setName("screen");
    EXPECT_FALSE(rig.renderer->setProperty("screenMemory", EmuValuesList("small", "0")));
    // Page 1 still holds a whole screen within the 4000h bytes; page 2 would start too far up.
    EXPECT_TRUE(rig.renderer->setProperty("screenMemory", EmuValuesList("screen", "1")));
    EXPECT_FALSE(rig.renderer->setProperty("screenMemory", EmuValuesList("screen", "2")));
    auto* adapter = own(new ZxVidMemAdapter);
    EXPECT_FALSE(adapter->setProperty("mem", EmuValuesList("small")));
    EXPECT_TRUE(adapter->setProperty("mem", EmuValuesList("screen")));
}

TEST_F(ZxPartsFixture, DebugInfoGivesLineAndPosition)
{
    emulation->setFrequency(14000000);
    RasterRig rig = rasterRig(*this, "128k");
    auto* cpu = own(new CpuZ80);
    cpu->setName("cpu");
    cpu->setFrequency(3500000);
    ASSERT_TRUE(rig.renderer->setProperty("cpu", EmuValuesList("cpu")));
    // With 228 T-states a line on the 128K, 456 are exactly two lines. The clock is set by hand,
    // so nothing has to run.
    cpu->setClock(rig.renderer->getFrameStart() + 456 * 4);
    EXPECT_EQ(rig.renderer->getDebugInfo(), "CRT:\nT-State:456\nL:2 P:227\n");
}

// ---- Tape hooks ----

struct TapeRig {
    Ram* ram;
    CpuZ80* cpu;
    TapeRedirector* tape;
    CpuHook* hook;
};

// Writes the bytes as they are into the test output directory, creating it when needed, and
// returns the path for the rig to open.
std::string writeTap(const std::string& name, const std::string& bytes)
{
    std::string path = std::string(OVRIX_TEST_OUTPUT_DIR) + "/" + name;
    std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// Builds a processor with a plain RAM, a tape and the hook under test, which it takes ownership
// of. The file is opened here, so it must exist already when the mode is reading.
TapeRig tapeRig(ZxPartsFixture& f, CpuHook* hook, const std::string& file, const char* mode)
{
    TapeRig rig{f.own(new Ram(0x10000)), f.own(new CpuZ80), f.own(new TapeRedirector), f.own(hook)};
    rig.cpu->attachAddrSpace(rig.ram);
    rig.cpu->addHook(hook);
    rig.tape->setProperty("mode", EmuValuesList(mode));
    // Rigs live until the test ends and the hook looks its tape up by name, so each rig needs a
    // name of its own; with a shared one a later hook could read an earlier tape.
    static int rigs = 0;
    std::string tapeName = "tape" + std::to_string(rigs++);
    rig.tape->setName(tapeName);
    EXPECT_TRUE(hook->setProperty("tapeRedirector", EmuValuesList(tapeName)));
    rig.tape->assignFile(file, mode);
    // The name is assigned first and the mode with it; opening then acts on both.
    rig.tape->openFile();
    // The routine's return address on the stack.
    rig.cpu->setSP(0xFF00);
    // Low byte first, so a hook that returns as the ROM routine would takes 1234h from the stack.
    // The tests find it in PC.
    rig.ram->writeByte(0xFF00, 0x34);
    rig.ram->writeByte(0xFF01, 0x12);
    return rig;
}

// The registers a call starts with (de, flag, load) and what it must leave behind (carry,
// ixAdvance, bytesWritten).
struct InCase {
    const char* what;
    std::string tap;
    uint16_t de;
    uint8_t flag;
    bool load;
    bool carry;
    uint16_t ixAdvance;
    int bytesWritten;
};

TEST_F(ZxPartsFixture, TapeInHookLoadsOnlyWholeBlocksOfTheExpectedFlag)
{
    std::string header(17, 'h');
    // The length in a TAP block counts flag and checksum, so 17 bytes of data make a length of 19
    // and 21 bytes in the file. Cut to 10 bytes, the block still claims 19 but only 8 follow. When
    // DE asks for more than there is, the load succeeds with what the block holds: 3 bytes of the
    // 10.
    InCase cases[] = {
        {"a header", tapBlock(0x00, header), 17, 0x00, true, true, 17, 17},
        {"a verify reads without writing", tapBlock(0x00, header), 17, 0x00, false, true, 17, 0},
        {"DE past the block's data", tapBlock(0xFF, "abc"), 10, 0xFF, true, true, 3, 3},
        {"another flag: skipped, an error", tapBlock(0xFF, header), 17, 0x00, true, false, 0, 0},
        {"a block of length 1", std::string("\x01\x00\x00", 3), 17, 0x00, true, false, 0, 0},
        {"a block cut short by the file's end", tapBlock(0x00, header).substr(0, 10), 17, 0x00, true, false, 0, 0},
    };
    int n = 0;
    for (const InCase& c : cases) {
        std::string file = writeTap("zx-in-" + std::to_string(n++) + ".tap", c.tap);
        TapeRig rig = tapeRig(*this, new ZxTapeInHook(0x0559), file, "r");
        rig.cpu->setIX(0x8000);
        rig.cpu->setDE(c.de);
        // The hook sits behind the ROM's exchange of AF, so it finds the expected flag in A' and
        // load or verify in the carry of F'. Loading a data block is FF01h, verifying a header
        // 0000h.
        rig.cpu->setAF2(uint16_t(c.flag << 8 | (c.load ? 1 : 0)));
        // Called directly: the processor does not have to run up to the hook's address.
        ASSERT_TRUE(rig.hook->hookProc()) << c.what;
        EXPECT_EQ(rig.cpu->getPC(), 0x1234) << c.what;
        // Bit 0 of F is the carry, the ROM's sign for success. A failed block returns to the
        // caller in the same way, with the carry clear.
        EXPECT_EQ((rig.cpu->getAF() & 1) != 0, c.carry) << c.what;
        EXPECT_EQ(rig.cpu->getIX(), 0x8000 + c.ixAdvance) << c.what;
        int written = 0;
        // Counts the bytes that are not zero, which works because the data in the cases contains
        // no zero.
        for (int i = 0; i < 32; i++)
            written += rig.ram->readByte(0x8000 + i) != 0;
        EXPECT_EQ(written, c.bytesWritten) << c.what;
    }
}

TEST_F(ZxPartsFixture, TapeOutHookWritesATapBlockAndDeclinesOneTooLong)
{
    std::string file = std::string(OVRIX_TEST_OUTPUT_DIR) + "/zx-out.tap";
    std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
    // A file left by an earlier run must not pass for this one's output.
    std::remove(file.c_str());
    TapeRig rig = tapeRig(*this, new ZxTapeOutHook(0x04C2), file, "w");
    const uint8_t data[] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; i++)
        rig.ram->writeByte(0x8000 + i, data[i]);
    rig.cpu->setIX(0x8000);
    rig.cpu->setDE(5);
    // When saving, the flag byte comes in A: FFh marks a data block.
    rig.cpu->setAF(0xFF00);
    ASSERT_TRUE(rig.hook->hookProc());
    EXPECT_EQ(rig.cpu->getPC(), 0x1234);

    // With flag and checksum the length would be 10000h, one more than the TAP block's 16-bit
    // length can hold.
    rig.cpu->setDE(0xFFFE);
    EXPECT_FALSE(rig.hook->hookProc());
    // Closed before it is read back, so that everything written has reached the file. The
    // comparison below also shows that the declined block left nothing in it.
    rig.tape->closeFile();

    std::string written;
    FILE* f = fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // c is an int because the file contains the byte FFh, which a char could not tell from EOF.
    for (int c; (c = fgetc(f)) != EOF;)
        written += char(c);
    fclose(f);
    // The length is 7: flag, five bytes and checksum. The checksum is the XOR of the flag and the
    // data, here FEh.
    EXPECT_EQ(written, std::string("\x07\x00\xFF\x01\x02\x03\x04\x05", 8) + char(0xFF ^ 1 ^ 2 ^ 3 ^ 4 ^ 5));
}

// ---- Host keys ----

TEST_F(ZxPartsFixture, HostKeysGiveTheZxShiftCombinations)
{
    // The layout is asked directly, with no keyboard or emulation behind it.
    ZxKbdLayout layout;
    struct Case {
        PalKeyCode host;
        EmuKey first, second;
    } cases[] = {
        {PalKeyCode::Backspace, EmuKey::Shift, EmuKey::Digit0},
        {PalKeyCode::Apostrophe, EmuKey::Ctrl, EmuKey::P},
        {PalKeyCode::Up, EmuKey::Shift, EmuKey::Digit7},
    };
    // One host key becomes two keys on the ZX side, the shift first: Shift is Caps Shift and Ctrl
    // is Symbol Shift. Cursor up, for example, is Caps Shift with 7.
    for (const Case& c : cases) {
        EmuKey first = EmuKey::None, second = EmuKey::None;
        ASSERT_TRUE(layout.translateKeyEx(c.host, first, second));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
    EXPECT_EQ(layout.translateKey(PalKeyCode::F10), EmuKey::Digit0);
    EXPECT_EQ(layout.translateKey(PalKeyCode::RCtrl), EmuKey::Ctrl);
    bool shift = false, cyrillic = false, ctrl = false;
    // For a typed character the key is the return value and the shift comes back through the
    // references: ? is Symbol Shift with C, so ctrl must be set.
    EXPECT_EQ(layout.translateUnicodeKey('?', PalKeyCode::None, shift, cyrillic, ctrl), EmuKey::C);
    EXPECT_TRUE(ctrl);
}

} // namespace
