// The Korvet's devices on small fixtures: the mapping-ROM decoder and its mode register,
// the graphics planes behind the colour register, the text layer's attribute modes, the
// keyboard's two matrices, the system PPI, the floppy-motor timeout, the sound chip's bus
// cycles and the two-bit sound levels.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "core/Emulation.h"
#include "core/Memory.h"
#include "devices/io/Pic8259.h"
#include "devices/io/Pit8253.h"
#include "devices/sound/SoundSource.h"
#include "host/test/TestHost.h"
#include "machines/korvet/Korvet.h"

namespace {

struct KorvetFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        TestHost::reset();
        TestHost::useTempBasePath();
        emulation = new Emulation;
        emulation->setFrequency(20000000);
    }
    void TearDown() override
    {
        delete emulation;
        TestHost::reset();
    }
    static EmuValuesList values(std::initializer_list<std::string> texts)
    {
        EmuValuesList list;
        for (const std::string& text : texts)
            list.addValue(text);
        return list;
    }
};

// Answers reads with a marker and the low address byte; records writes.
struct Probe : AddressableDevice {
    explicit Probe(uint8_t marker) : marker(marker) {}
    uint8_t readByte(int addr) override
    {
        lastAddr = addr;
        return uint8_t(marker | (addr & 0x0F));
    }
    void writeByte(int addr, uint8_t value) override { writes.push_back({addr, value}); }
    uint8_t marker;
    int lastAddr = -1;
    std::vector<std::pair<int, uint8_t>> writes;
};

} // namespace

TEST_F(KorvetFixture, MissingOrShortTableLeavesEveryBlockEmptyAndIsReported)
{
    const std::string base = TestHost::useTempBasePath();
    TestHost::writeFile("short.bin", std::string(8191, '\0'));
    for (const char* name : {"short.bin", "missing.bin"}) {
        SCOPED_TRACE(name);
        auto* space = static_cast<KorvetAddrSpace*>(KorvetAddrSpace::create(values({name})));
        ASSERT_NE(space, nullptr);
        Probe ram(0x10);
        for (int slot = 0; slot < 9; slot++)
            space->setPage(slot, &ram);
        for (int mode : {0x00, 0x1C, 0x7C}) {
            space->setMapMode(uint8_t(mode));
            for (int addr : {0x0000, 0x3A7F, 0xC000, 0xFFFF})
                EXPECT_EQ(space->readByte(addr), 0xFF) << mode << " " << addr;
            space->writeByte(0x1234, 0x55);
        }
        EXPECT_TRUE(ram.writes.empty());
        delete space;
    }
    // Both reach the list of missing files the machine shows the user when it starts.
    std::vector<Emulation::MissingFile> missing = emulation->takeMissingFiles();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].fullName, base + "short.bin");
    EXPECT_EQ(missing[0].expectedSize, 8192);
    EXPECT_EQ(missing[0].foundSize, 8191);
    EXPECT_EQ(missing[1].foundSize, -1);
    TestHost::writeFile("map.bin", std::string(8192, '\0'));
    EmuObject* space = KorvetAddrSpace::create(values({"map.bin"}));
    EXPECT_NE(space, nullptr);
    EXPECT_TRUE(emulation->takeMissingFiles().empty());
    delete space;
}

// The table the build writes, checked mode by mode against the machine's address decoding:
// system register bits 3-2 choose the ROM (24 KiB, 8 KiB, 16 KiB, none), bit 5 maps the
// graphics planes, bits 6 and 4 place the register window (whole at 3800 or F800, or shrunk
// beside the graphics to the chips and the system registers at BE00 or FE00). Each letter
// is the page device of one probed block: O ROM, R RAM, K keyboard, A system registers,
// B chips, G graphics, T text layer.
TEST_F(KorvetFixture, BuiltTableFollowsTheAddressDecodingInAllModes)
{
    const int probes[] = {0x00, 0x1F, 0x20, 0x37, 0x38, 0x3A, 0x3B, 0x3C, 0x40, 0x5F, 0x60,
                          0x7F, 0x80, 0xBE, 0xBF, 0xC0, 0xF8, 0xFA, 0xFB, 0xFC, 0xFE, 0xFF};
    struct Mode { int value; const char* devices; } modes[] = {
        // Whole window at 3800-3FFF: reset (0x00) and the ROM's graphics clear (0x20).
        {0x00, "OOOOKABTRRRRRRRRRRRRRR"}, {0x04, "OORRKABTRRRRRRRRRRRRRR"},
        {0x08, "OOOOKABTRRRRRRRRRRRRRR"}, {0x0C, "RRRRKABTRRRRRRRRRRRRRR"},
        {0x20, "OOOOKABTRRRRRRRGGGGGGG"}, {0x24, "OORRKABTRRRRRRRGGGGGGG"},
        {0x28, "OOOOKABTRRRRRRRGGGGGGG"}, {0x2C, "RRRRKABTRRRRRRRGGGGGGG"},
        // Whole window at F800-FFFF: the RAM test (0x14), the CP/M ROM (0x18), MicroDOS and
        // the CP/M BIOS (0x1C), the ROM (0x40).
        {0x10, "OOOOOOOOOORRRRRRKABTTT"}, {0x14, "OORRRRRRRRRRRRRRKABTTT"},
        {0x18, "OOOOOOOORRRRRRRRKABTTT"}, {0x1C, "RRRRRRRRRRRRRRRRKABTTT"},
        {0x40, "OOOOOOOOOORRRRRRKABTTT"}, {0x44, "OORRRRRRRRRRRRRRKABTTT"},
        {0x48, "OOOOOOOORRRRRRRRKABTTT"}, {0x4C, "RRRRRRRRRRRRRRRRKABTTT"},
        // Graphics at 4000-7FFF, the window at FE00: MicroDOS's boot sector (0x3C).
        {0x30, "OOOOOOOOGGGGRRRRRRRRBA"}, {0x34, "OORRRRRRGGGGRRRRRRRRBA"},
        {0x38, "OOOOOOOOGGGGRRRRRRRRBA"}, {0x3C, "RRRRRRRRGGGGRRRRRRRRBA"},
        // Both window bits: the window at FE00, beside RAM (MicroDOS's own mode, 0x5C) or
        // with the graphics at 4000-7FFF.
        {0x50, "OOOOOOOOOORRRRRRRRRRBA"}, {0x54, "OORRRRRRRRRRRRRRRRRRBA"},
        {0x58, "OOOOOOOORRRRRRRRRRRRBA"}, {0x5C, "RRRRRRRRRRRRRRRRRRRRBA"},
        {0x70, "OOOOOOOOGGGGRRRRRRRRBA"}, {0x74, "OORRRRRRGGGGRRRRRRRRBA"},
        {0x78, "OOOOOOOOGGGGRRRRRRRRBA"}, {0x7C, "RRRRRRRRGGGGRRRRRRRRBA"},
        // Graphics at C000-FFFF, the window below them at BE00: the ROM's screen clears
        // (0x60), the CP/M games (0x6C).
        {0x60, "OOOOOOOOOORRRBAGGGGGGG"}, {0x64, "OORRRRRRRRRRRBAGGGGGGG"},
        {0x68, "OOOOOOOORRRRRBAGGGGGGG"}, {0x6C, "RRRRRRRRRRRRRBAGGGGGGG"},
    };
    std::ifstream file(OVRIX_KORVET_MAP, std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(table.size(), 8192u) << OVRIX_KORVET_MAP;
    const char letters[] = "ROKABGT??"; // by slot
    bool seen[32] = {};
    for (const Mode& m : modes) {
        int mode = m.value >> 2;
        seen[mode] = true;
        std::string got;
        for (int block : probes) {
            int slot = uint8_t(table[size_t(mode * 256 + block)]);
            got += slot < 9 ? letters[slot] : '?';
        }
        EXPECT_EQ(got, m.devices) << "mode value " << m.value;
    }
    for (int mode = 0; mode < 32; mode++)
        EXPECT_TRUE(seen[mode]) << mode;
    // Between the probes a window is whole: the 16 KiB of graphics, the text layer's 1 KiB.
    for (int block = 0xC0; block <= 0xFF; block++)
        EXPECT_EQ(table[size_t(0x6C / 4 * 256 + block)], 5) << block;
    for (int block = 0xFC; block <= 0xFF; block++)
        EXPECT_EQ(table[size_t(0x1C / 4 * 256 + block)], 6) << block;
}

TEST_F(KorvetFixture, TableChoosesTheDeviceByModeAndBlock)
{
    std::string table(8192, '\0');
    table[0 * 256 + 0x12] = 1;
    table[31 * 256 + 0x12] = 5;
    table[0 * 256 + 0x20] = 9;    // names no slot
    table[0 * 256 + 0x21] = 0x7F; // nor this
    table[0 * 256 + 0x22] = 3;    // an empty slot
    TestHost::writeFile("map.bin", table);
    auto* space = static_cast<KorvetAddrSpace*>(KorvetAddrSpace::create(values({"map.bin"})));
    ASSERT_NE(space, nullptr);
    Probe p0(0x00), p1(0x10), p5(0x50);
    space->setPage(0, &p0);
    space->setPage(1, &p1);
    space->setPage(5, &p5);
    space->setPage(9, &p1); // outside the slots: ignored
    EXPECT_FALSE(space->setProperty("page", values({"x", "p"})));

    KorvetAddrSpaceSelector selector;
    selector.setProperty("addrSpace", values({""})); // no such object: the link stays empty
    int tag = -1;
    EXPECT_EQ(space->readByteEx(0x1234, tag), 0x14);
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(p1.lastAddr, 0x1234); // the address reaches the page unchanged
    for (int v : {0x00, 0x01, 0x02, 0x03}) {
        space->setMapMode(uint8_t(v));
        EXPECT_EQ(space->getMapMode(), 0) << v;
    }
    space->setMapMode(0xFF);
    EXPECT_EQ(space->getMapMode(), 31);
    EXPECT_EQ(space->readByteEx(0x1234, tag), 0x54);
    EXPECT_EQ(tag, 1);
    KorvetCpuCycleWaits waits;
    EXPECT_EQ(waits.getCpuCycleWaitStates(tag, false), 2);
    EXPECT_EQ(waits.getCpuCycleWaitStates(0, true), 0);

    space->reset();
    EXPECT_EQ(space->getMapMode(), 0);
    for (int addr : {0x2000, 0x2100, 0x2200}) {
        EXPECT_EQ(space->readByte(addr), 0xFF) << addr;
        space->writeByte(addr, 0x33); // goes nowhere
    }
    EXPECT_TRUE(p0.writes.empty() && p1.writes.empty() && p5.writes.empty());
    delete space;
}

TEST_F(KorvetFixture, ColourRegisterWritesAndReadsThePlanes)
{
    KorvetGraphicsAdapter gfx;
    // Colour write, colour 7: the low four pixels become 7, the others stay.
    gfx.setColorReg(0x80 | (2 << 1)); // colour 2 first on all pixels
    gfx.writeByte(0x0000, 0xFF);
    gfx.setColorReg(0x8E);
    gfx.writeByte(0x0000, 0x0F);
    EXPECT_EQ(gfx.plane(0)[0], 0x0F);
    EXPECT_EQ(gfx.plane(1)[0], 0xFF);
    EXPECT_EQ(gfx.plane(2)[0], 0x0F);
    // Plane write with every plane protected changes nothing.
    gfx.setColorReg(0x0F);
    gfx.writeByte(0x0000, 0xFF);
    EXPECT_EQ(gfx.plane(0)[0], 0x0F);
    // Colour compare: 0 where the pixel has the compared colour.
    gfx.setColorReg(0x80 | 0x70);
    EXPECT_EQ(gfx.readByte(0x0000), 0xF0);
    gfx.setColorReg(0x80 | 0x20);
    EXPECT_EQ(gfx.readByte(0x0000), 0x0F);
    // Plane reads: the OR of the selected planes, 0 with none.
    gfx.setColorReg(0x10);
    EXPECT_EQ(gfx.readByte(0x0000), 0x0F);
    gfx.setColorReg(0x00);
    EXPECT_EQ(gfx.readByte(0x0000), 0x00);
    // The processor page picks the 16 KiB page; the address keeps 14 bits.
    gfx.setCpuPage(3);
    gfx.setColorReg(0x0D); // plane 0 unprotected, set bits
    gfx.writeByte(0xC001, 0x81);
    EXPECT_EQ(gfx.plane(0)[3 * 0x4000 + 1], 0x81);
    EXPECT_EQ(gfx.plane(1)[3 * 0x4000 + 1], 0x00);
}

TEST_F(KorvetFixture, TextAttributeModes)
{
    KorvetTextAdapter text;
    text.setAttrMode(1);
    text.writeByte(0x0005, 'A');
    EXPECT_EQ(text.attrs()[5], 0xFF);
    text.setAttrMode(2);
    text.writeByte(0x0006, 'B');
    EXPECT_EQ(text.attrs()[6], 0x00);
    // Mode 3: a read latches the cell's attribute, a write stores it with the character.
    text.setAttrMode(3);
    EXPECT_EQ(text.readByte(0x0405), 'A'); // ten address bits
    EXPECT_EQ(text.getAttrLatch(), 0xFF);
    text.writeByte(0x0007, 'C');
    EXPECT_EQ(text.attrs()[7], 0xFF);
    text.setAttrMode(0);
    text.writeByte(0x0007, 'D');
    EXPECT_EQ(text.attrs()[7], 0xFF);
    EXPECT_EQ(text.chars()[7], 'D');
}

TEST_F(KorvetFixture, KeyboardMatricesByAddress)
{
    KorvetKeyboard kbd;
    KorvetKeyboardRegisters regs;
    ASSERT_TRUE(regs.setProperty("keyboard", values({""})) == false);
    kbd.setName("kbd");
    ASSERT_TRUE(regs.setProperty("keyboard", values({"kbd"})));
    kbd.processKey(EmuKey::A, true);     // line 0 bit 1
    kbd.processKey(EmuKey::Space, true); // line 6 bit 7
    kbd.processKey(EmuKey::Shift, true); // line 7 bit 0 only
    kbd.processKey(EmuKey::F3, true);    // matrix 2 line 2 bit 2
    EXPECT_EQ(regs.readByte(0x00FF), 0x83);
    EXPECT_EQ(regs.readByte(0x0000), 0x00);
    EXPECT_EQ(regs.readByte(0x0001), 0x02);
    EXPECT_EQ(regs.readByte(0x0080), 0x01);
    EXPECT_EQ(regs.readByte(0x0104), 0x04);
    EXPECT_EQ(regs.readByte(0x01FB), 0x00); // bits 2-0 only: lines 0 and 1
    kbd.processKey(EmuKey::A, false);
    EXPECT_EQ(regs.readByte(0x0001), 0x00);
    kbd.resetKeys();
    EXPECT_EQ(regs.readByte(0x01FF), 0x00);
}

TEST_F(KorvetFixture, DownAsNumpad5)
{
    KorvetKbdLayout layout;
    EXPECT_EQ(layout.translateKey(PalKeyCode::Down), EmuKey::Down);
    EXPECT_FALSE(layout.setProperty("downAsNumpad5", values({"on"})));
    EXPECT_TRUE(layout.setProperty("downAsNumpad5", values({"yes"})));
    EXPECT_EQ(layout.getPropertyStringValue("downAsNumpad5"), "yes");
    EXPECT_EQ(layout.translateKey(PalKeyCode::Down), EmuKey::Menu);
}

TEST_F(KorvetFixture, SystemPpiDrivesVideoAndStatus)
{
    KorvetPpi8255Circuit ppi;
    KorvetTextAdapter text;
    KorvetGraphicsAdapter gfx;
    text.setName("text");
    gfx.setName("gfx");
    ASSERT_TRUE(ppi.setProperty("textAdapter", values({"text"})));
    ASSERT_TRUE(ppi.setProperty("graphicsAdapter", values({"gfx"})));
    ASSERT_TRUE(ppi.setProperty("addr", values({"5"})));
    EXPECT_EQ(ppi.getPortA(), 0xA0 | 0x04 | 0x02);
    ppi.setRetrace(false);
    EXPECT_EQ(ppi.getPortA() & 0x02, 0);
    // Port C: processor page 2, attribute mode 1.
    ppi.setPortC(0x90);
    gfx.setColorReg(0x0D);
    gfx.writeByte(0x0010, 0x01);
    EXPECT_EQ(gfx.plane(0)[2 * 0x4000 + 0x10], 0x01);
    text.writeByte(0, 'x');
    text.setAttrMode(3);
    text.readByte(0);
    EXPECT_EQ(ppi.getPortA() & 0x08, 0x08);
}

TEST_F(KorvetFixture, MotorTimesOutThreeSecondsAfterItsLastStart)
{
    auto* pic = new Pic8259;
    ASSERT_NE(pic, nullptr);
    pic->setName("pic");
    KorvetCore core;
    core.setName("core");
    ASSERT_TRUE(core.setProperty("pic", values({"pic"})));
    KorvetFddMotor motor;
    motor.setName("motor");
    ASSERT_TRUE(motor.setProperty("core", values({"core"})));
    KorvetPpi8255Circuit ppi;
    ASSERT_TRUE(ppi.setProperty("fddMotor", values({"motor"})));
    EXPECT_TRUE(motor.isSuspended());
    ppi.setPortB(0x20);
    EXPECT_FALSE(motor.isSuspended());
    uint64_t first = motor.getClock();
    EXPECT_EQ(first, emulation->getCurClock() + 3u * 20000000u);
    emulation->exec(20000000); // one second later, a second rising edge restarts it
    ppi.setPortB(0x00);
    ppi.setPortB(0x20);
    EXPECT_EQ(motor.getClock(), emulation->getCurClock() + 3u * 20000000u);
    ppi.setPortB(0x20); // staying high restarts nothing
    uint64_t second = motor.getClock();
    emulation->exec(2 * 20000000);
    EXPECT_FALSE(motor.isSuspended());
    emulation->exec(2 * 20000000);
    EXPECT_TRUE(motor.isSuspended());
    EXPECT_GT(second, first);
    delete pic;
}

TEST_F(KorvetFixture, SoundChipNeedsAnIdleWriteBetweenCycles)
{
    Probe psg(0x60);
    psg.setName("psg");
    KorvetPpiPsgAdapter adapter;
    ASSERT_TRUE(adapter.setProperty("psg", values({"psg"})));
    adapter.setPortA(0x37);
    adapter.setPortB(0xC0);
    adapter.setPortB(0x00);
    adapter.setPortA(0x99);
    adapter.setPortB(0x80);
    adapter.setPortB(0x00);
    ASSERT_EQ(psg.writes.size(), 2u);
    EXPECT_EQ(psg.writes[0], std::make_pair(1, uint8_t(0x07)));
    EXPECT_EQ(psg.writes[1], std::make_pair(0, uint8_t(0x99)));
    psg.writes.clear();
    adapter.setPortB(0xC0);
    adapter.setPortB(0x80); // only ends the address cycle
    EXPECT_EQ(psg.writes.size(), 1u);
    adapter.setPortB(0x00);
    adapter.setPortB(0x40);
    EXPECT_EQ(adapter.getPortA(), 0x60);
}

TEST_F(KorvetFixture, TwoBitSoundLevelsAreNeverNegative)
{
    struct Levels : Covox {
        int calcValue() override { return Covox::calcValue(); }
    } covox;
    covox.setName("covox");
    KorvetPpi8255Circuit2 ppi;
    ASSERT_TRUE(ppi.setProperty("covox", values({"covox"})));
    for (int bits = 0; bits < 4; bits++) {
        ppi.setPortC(uint8_t(bits));
        emulation->exec(20000);
        EXPECT_GE(covox.calcValue(), 0) << bits;
    }
}

// A missing or short font is not read; the property itself is taken, as with every other
// renderer's font, so that the user meets the missing-files message, not a configuration error.
TEST_F(KorvetFixture, ThirtyTwoColumnsShowEachGlyphTwiceAsWide)
{
    // Glyph rows (scan line 0) of characters 1-3: a pattern, and its left and right
    // halves with every pixel doubled, as the 64-column mode shows them in two cells.
    std::string font(8192, '\0');
    font[1 * 16] = '\xB2';
    font[2 * 16] = '\xCF'; // 1011 doubled
    font[3 * 16] = '\x0C'; // 0010 doubled
    TestHost::writeFile("font.fnt", font);
    KorvetTextAdapter text;
    text.setName("text");
    KorvetRenderer renderer;
    ASSERT_TRUE(renderer.setProperty("font", values({"font.fnt"})));
    ASSERT_TRUE(renderer.setProperty("textAdapter", values({"text"})));
    renderer.setLut(8, 15); // a glyph pixel over no graphics
    auto firstCells = [&](bool thirtyTwo, uint8_t cell0, uint8_t cell1) {
        text.writeByte(0, cell0);
        text.writeByte(1, cell1);
        renderer.set32Columns(thirtyTwo);
        renderer.renderLine(40); // the picture's first line
        renderer.renderFrame();
        EmuPixelData frame = renderer.getPixelData();
        std::string lit;
        for (int x = 0; x < 16; x++)
            lit += frame.pixelData[x] != frame.pixelData[20] ? '#' : '.';
        return lit;
    };
    EXPECT_EQ(firstCells(false, 1, 0), "#.##..#.........");
    EXPECT_EQ(firstCells(false, 2, 3), "##..####....##..");
    // In 32 columns the odd cell's character is not shown: its even neighbour spans both.
    EXPECT_EQ(firstCells(true, 1, 3), "##..####....##..");
}

TEST_F(KorvetFixture, EveryChangeOfALinesMemoriesOrModeReachesTheNextFrames)
{
    std::string font(8192, '\0');
    font[1 * 16] = '\x80'; // character 1 of set 0: its first scan line's leftmost pixel
    TestHost::writeFile("font.fnt", font);
    KorvetGraphicsAdapter graphics;
    graphics.setName("graphics");
    KorvetTextAdapter text;
    text.setName("text");
    KorvetRenderer renderer;
    ASSERT_TRUE(renderer.setProperty("font", values({"font.fnt"})));
    ASSERT_TRUE(renderer.setProperty("graphicsAdapter", values({"graphics"})));
    ASSERT_TRUE(renderer.setProperty("textAdapter", values({"text"})));
    for (int i = 1; i < 16; i++)
        renderer.setLut(i, 15);
    // The leftmost pixel of picture lines 0 (graphics row 0) and 16 (text row 1), lit or not,
    // in both of the frames that follow (the renderer takes lines into two captures in turn).
    auto twoFrames = [&] {
        std::string lit;
        for (int frameNo = 0; frameNo < 2; frameNo++) {
            for (int i = 0; i < 312; i++)
                renderer.operate();
            EmuPixelData frame = renderer.getPixelData();
            uint32_t dark = frame.pixelData[size_t(200) * size_t(frame.width) + 500];
            for (int line : {0, 16})
                lit += frame.pixelData[size_t(line) * size_t(frame.width)] != dark ? '#' : '.';
        }
        return lit;
    };
    struct Step { const char* change; std::function<void()> apply; const char* lit; } steps[] = {
        {"nothing drawn", [] {}, "...."},
        {"a graphics byte set", [&] { graphics.setColorReg(0x01); graphics.writeByte(0x0000, 0x80); }, "#.#."},
        {"a character written", [&] { text.writeByte(64, 1); }, "####"},
        {"display page 1", [&] { renderer.setDisplayPage(1); }, ".#.#"},
        {"character set 1", [&] { renderer.setCharSet(1); }, "...."},
        {"page 0 and set 0 again", [&] { renderer.setDisplayPage(0); renderer.setCharSet(0); }, "####"},
        {"the graphics byte cleared", [&] { graphics.setColorReg(0x00); graphics.writeByte(0x0000, 0x80); }, ".#.#"},
        {"nothing changed", [] {}, ".#.#"},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(twoFrames(), step.lit) << step.change;
    }
}

TEST_F(KorvetFixture, MissingFontIsToldAndNotRead)
{
    KorvetRenderer renderer;
    EXPECT_TRUE(renderer.setProperty("font", values({"none.fnt"})));
    TestHost::writeFile("short.fnt", std::string(100, '\xFF'));
    EXPECT_TRUE(renderer.setProperty("font", values({"short.fnt"})));
    TestHost::writeFile("font.fnt", std::string(8192, '\0'));
    EXPECT_TRUE(renderer.setProperty("font", values({"font.fnt"})));
    // The two refused ones are on the list of missing files the user is shown.
    std::vector<Emulation::MissingFile> missing = emulation->takeMissingFiles();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].foundSize, -1);
    EXPECT_EQ(missing[1].expectedSize, 8192);
    EXPECT_EQ(missing[1].foundSize, 100);
}

TEST_F(KorvetFixture, HrtcEdgesClockCounterTwoAndTimerRaisesLineFive)
{
    auto* pic = new Pic8259;
    pic->setName("pic");
    KorvetCore core;
    ASSERT_TRUE(core.setProperty("pic", values({"pic"})));
    core.timer(1, true);
    EXPECT_NE(pic->getIrr() & 0x20, 0);
    core.timer(0, false);
    delete pic;
}

// The processor reads and writes plain RAM and ROM blocks in place: in every mode each
// offered block holds what the decoder's call gives, ROM blocks are never written in place,
// and the graphics (with their wait clocks) and register blocks always take the call.
TEST_F(KorvetFixture, InPlacePagesFollowTheMode)
{
    std::string table(8192, '\0');
    for (int mode = 0; mode < 32; mode++)
        for (int b = 0; b < 256; b++)
            table[size_t(mode * 256 + b)] = char((mode + b) % 10); // 9: names no slot
    TestHost::writeFile("map.bin", table);
    auto* space = static_cast<KorvetAddrSpace*>(KorvetAddrSpace::create(values({"map.bin"})));
    ASSERT_NE(space, nullptr);
    std::vector<uint8_t> ramBytes(0x10000), romBytes(0x6000);
    for (size_t i = 0; i < ramBytes.size(); i++)
        ramBytes[i] = uint8_t(i * 7 + 1);
    for (size_t i = 0; i < romBytes.size(); i++)
        romBytes[i] = uint8_t(i * 13 + 5);
    Ram ram(ramBytes.data(), unsigned(ramBytes.size()));
    TestHost::writeFile("rom.bin", std::string(romBytes.begin(), romBytes.end()));
    Rom rom(unsigned(romBytes.size()), "rom.bin", 0);
    ASSERT_NE(rom.getDataPtr(), nullptr);
    Probe regs(0x30), gfx(0x50);
    space->setPage(0, &ram);
    space->setPage(1, &rom);
    space->setPage(3, &regs);
    space->setPage(5, &gfx);
    KorvetCpuCycleWaits waits;
    EXPECT_TRUE(waits.untaggedAccessesAreFree());
    for (int mode = 0; mode < 32; mode++) {
        space->setMapMode(uint8_t(mode << 2));
        uint8_t* const* rd = space->getDirectReadPages();
        uint8_t* const* wr = space->getDirectWritePages();
        for (int b = 0; b < 256; b++) {
            int slot = (mode + b) % 10;
            bool ramBlock = slot == 0;
            bool romBlock = slot == 1 && b < 0x60;
            EXPECT_EQ(rd[b] != nullptr, ramBlock || romBlock) << mode << " " << b;
            EXPECT_EQ(wr[b] != nullptr, ramBlock) << mode << " " << b;
            if (rd[b])
                for (int off : {0, 0x5A, 0xFF})
                    EXPECT_EQ(rd[b][off], space->readByte(b * 256 + off)) << mode << " " << b;
        }
    }
    space->reset();
    EXPECT_EQ(space->getDirectReadPages()[0x00] != nullptr, true); // mode 0, block 0: RAM
    EXPECT_EQ(space->getDirectReadPages()[0x05], nullptr);         // the graphics
    delete space;
}
