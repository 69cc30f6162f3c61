// The Vector-06C with small programs of the tests in place of its boot ROM: the beam
// position of border and palette writes, the reset keys, the memory decoder's RAM-disk
// windows and stack mode and the in-place pages it offers, the keyboard, the wait states
// and the loader's file kinds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuCalls.h"
#include "core/FileLoader.h"
#include "core/Memory.h"
#include "core/Cpu.h"
#include "core/CpuHook.h"
#include "tests/machines/MachineFixture.h"
#include <map>

#include "machines/vector/Vector.h"

namespace {

// Records the processor's clock when it reaches an address.
struct ClockProbe : CpuHook {
    explicit ClockProbe(int addr) : CpuHook(addr) {}
    bool hookProc() override
    {
        if (!hit) {
            clock = getCpu()->getClock();
            hit = true;
        }
        return false;
    }
    uint64_t clock = 0;
    bool hit = false;
};

} // namespace

struct VectorFixture : MachineFixture {
    // The platform options (the option panel's keys) the next startWith hands to the configuration.
    std::map<std::string, std::string> options;
    // A boot ROM image of 32 KiB holding the given bytes at the given addresses.
    void startWith(const std::vector<std::pair<int, std::vector<uint8_t>>>& code, const std::string& name = "vector")
    {
        prepare();
        if (!options.empty())
            TestHost::setPlatformDefines("vector", options);
        std::string rom(0x8000, '\0');
        for (const auto& block : code)
            for (size_t i = 0; i < block.second.size(); i++)
                rom[size_t(block.first) + i] = char(block.second[i]);
        putFile("vector06c/boot32k.bin", rom);
        start(name);
    }
    VectorRenderer* renderer() { return dynamic_cast<VectorRenderer*>(platform->getRenderer()); }
    VectorAddrSpace* decoder() { return dynamic_cast<VectorAddrSpace*>(platform->getCpu()->getAddrSpace()); }
    Cpu8080Compatible* cpu() { return dynamic_cast<Cpu8080Compatible*>(platform->getCpu()); }
    VectorKeyboard* keyboard() { return dynamic_cast<VectorKeyboard*>(platform->getKeyboard()); }
    uint64_t frameTicks() { return uint64_t(VectorRenderer::c_ticksPerFrame) * renderer()->getTick(); }
    // Runs until the next frame starts.
    void waitFrame()
    {
        uint64_t start = renderer()->getFrameStart();
        while (renderer()->getFrameStart() == start)
            emulation->exec(frameTicks() / 64);
    }
    // The 64 KiB as the processor reads them, the screen's 8000-FFFF filled in.
    std::vector<uint8_t> screenMemory()
    {
        std::vector<uint8_t> memory(0x10000);
        for (int addr = 0x8000; addr < 0x10000; addr++)
            memory[size_t(addr)] = decoder()->readByte(addr);
        return memory;
    }
};

// Start-up shared by the programs: the 8255 with ports A and B out, a stack, then the frame
// interrupt. The handler at 0038 sets palette entries 1 (red) and 5 (green) by writing the
// palette while the border shows that index (line 0, all border), turns the border red,
// waits about 100 lines, turns it green (0057) and writes the palette once more (005B): the
// beam is then in the picture, whose memory is 0, so entry 0 (black) becomes blue.
static const std::vector<std::pair<int, std::vector<uint8_t>>> c_beamProgram = {
    {0x0000, {0xF3, 0x3E, 0x88, 0xD3, 0x00, 0x31, 0x00, 0x80, 0xFB, 0x76, 0xC3, 0x09, 0x00}},
    {0x0038, {0x3E, 0x01, 0xD3, 0x02, 0x3E, 0x07, 0xD3, 0x0C, 0x3E, 0x05, 0xD3, 0x02, 0x3E, 0x38, 0xD3, 0x0C,
              0x3E, 0x01, 0xD3, 0x02, 0x11, 0x5A, 0x02, 0x1B, 0x7A, 0xB3, 0xC2, 0x4F, 0x00, 0x3E, 0x05,
              0xD3, 0x02, 0x3E, 0xC0, 0xD3, 0x0C, 0xC3, 0x5D, 0x00}},
};

TEST_F(VectorFixture, BorderAndPaletteChangeAtTheBeamPositionOfTheirWrites)
{
    startWith(c_beamProgram);
    ASSERT_TRUE(emuSetPropertyValue("vector.crtRenderer", "visibleArea", "yes"));
    ClockProbe borderWrite(0x57), paletteWrite(0x5B);
    cpu()->addHook(&borderWrite);
    cpu()->addHook(&paletteWrite);
    // Two frames: the first interrupt may come before the program's EI.
    while (!paletteWrite.hit)
        emulation->exec(frameTicks() / 64);
    uint64_t frameStart = renderer()->getFrameStart();
    ASSERT_GE(borderWrite.clock, frameStart);
    uint64_t tick = renderer()->getTick();
    uint64_t borderPos = (borderWrite.clock - frameStart) / tick + 189 + 48;
    uint64_t palettePos = (paletteWrite.clock - frameStart) / tick + 189 + 27;
    // The change lies inside the picture, well after the frame's first lines.
    ASSERT_GT(borderPos / 768, 60u);
    // Both inside the picture part of their line.
    ASSERT_GT(borderPos % 768, 181u);
    ASSERT_LT(palettePos % 768, 692u);
    ASSERT_LT(palettePos / 768, 290u);
    // The frame of the writes is finished at the next frame start.
    while (renderer()->getFrameStart() == frameStart)
        emulation->exec(frameTicks() / 64);
    EmuPixelData frame = renderer()->getPixelData();
    ASSERT_EQ(frame.width, 626);
    ASSERT_EQ(frame.height, 288);
    savePicture("vector-beam.png");
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    int wrong = 0;
    for (int row = 0; row < 288; row++) {
        int line = row + 24;
        for (int col = 0; col < 626; col++) {
            int tick = col + 124;
            uint64_t q = uint64_t(line) * 768 + uint64_t(tick);
            bool picture = line >= 40 && line <= 295 && tick >= 181 && tick <= 692;
            uint32_t expected = picture ? (q < palettePos ? 0x000000 : blue) : (q < borderPos ? red : green);
            uint32_t got = frame.pixelData[row * 626 + col] & 0xFFFFFF;
            if (got != expected && wrong++ < 5)
                ADD_FAILURE() << "line " << line << " tick " << tick << ": " << std::hex << got << " not " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The border entry was not touched by the write in the picture.
    EXPECT_EQ(renderer()->getPaletteEntry(5), green);
    EXPECT_EQ(renderer()->getPaletteEntry(0), blue);
}

TEST_F(VectorFixture, ResetKeysSwitchTheBootRomAfterTheWholeResetAndKeepHeldKeys)
{
    startWith(c_beamProgram);
    run(0.1);
    keyboard()->processKey(EmuKey::A, true);
    // A RAM-disk window open before the reset is closed by it.
    decoder()->ramDiskControl(0, 0xF, true, 1, 2);
    emuKeyboard(platform->getWindow(), PalKeyCode::F12, true, 0);
    EXPECT_FALSE(decoder()->isBootRomEnabled());
    EXPECT_EQ(cpu()->getPC(), 0);
    EXPECT_EQ(decoder()->getDebugInfo(), "");
    keyboard()->setLineSelect(0x10);
    EXPECT_EQ(keyboard()->getMatrixData(), 0xFD) << "A stays down in line 4";
    emuKeyboard(platform->getWindow(), PalKeyCode::F11, true, 0);
    EXPECT_TRUE(decoder()->isBootRomEnabled());
    EXPECT_EQ(cpu()->getPC(), 0);
    // A release is not a reset.
    run(0.01);
    emuKeyboard(platform->getWindow(), PalKeyCode::F11, false, 0);
    EXPECT_NE(cpu()->getPC(), 0);
}

TEST_F(VectorFixture, RamDiskWindowsAndStackModeRouteAccesses)
{
    startWith(c_beamProgram);
    VectorAddrSpace* as = decoder();
    as->enableBootRom(false);
    Ram* disk = dynamic_cast<Ram*>(EmuObject::findObj("vector.ramDiskMemory"));
    Ram* ram = dynamic_cast<Ram*>(EmuObject::findObj("vector.ram"));
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(ram, nullptr);
    AddressableDevice* selector = dynamic_cast<AddressableDevice*>(EmuObject::findObj("vector.ramDiskSelector"));
    ASSERT_NE(selector, nullptr);
    struct Case {
        uint8_t control;
        int addr;
        bool toDisk;
        unsigned diskAddr;
    };
    const Case cases[] = {
        {0x40, 0x8000, true, 0x08000},  // bit 6: 8000-9FFF
        {0x40, 0xA000, false, 0},
        {0x20, 0xA123, true, 0x0A123},  // bit 5: A000-DFFF
        {0x20, 0xDFFF, true, 0x0DFFF},
        {0x20, 0xE000, false, 0},
        {0x83, 0xE001, true, 0x3E001},  // bit 7: E000-FFFF, page 3
        {0x83, 0x7FFF, false, 0},       // no window below 8000
        {0x00, 0x9000, false, 0},
    };
    for (const Case& c : cases) {
        selector->writeByte(0, c.control);
        std::fill(disk->getDataPtr(), disk->getDataPtr() + disk->getSize(), 0);
        ram->getDataPtr()[c.addr] = 0;
        as->writeByte(c.addr, 0x5A);
        if (c.toDisk) {
            EXPECT_EQ(disk->getDataPtr()[c.diskAddr], 0x5A) << std::hex << int(c.control) << " " << c.addr;
            EXPECT_EQ(ram->getDataPtr()[c.addr], 0) << std::hex << int(c.control) << " " << c.addr;
        } else {
            EXPECT_EQ(ram->getDataPtr()[c.addr], 0x5A) << std::hex << int(c.control) << " " << c.addr;
        }
        EXPECT_EQ(as->readByte(c.addr), 0x5A);
    }
    selector->writeByte(0, 0xF5); // all windows on page 1, stack mode on page 1
    EXPECT_EQ(as->getDebugInfo(), "ED1:++++/1 S1");
}

// The option panel's keys choose the RAM disks and the sound chips: one EDD and one AY by
// default.
TEST_F(VectorFixture, PlatformOptionsChooseTheRamDisksAndTheAy)
{
    const struct {
        std::map<std::string, std::string> options;
        bool edd1;
        bool edd2;
        bool turboSound;
    } cases[] = {
        {{}, true, false, false},
        {{{"CFG_EDD", "NONE"}}, false, false, false},
        {{{"CFG_EDD", "EDDx2"}, {"CFG_TS", "ON"}}, true, true, true},
        {{{"CFG_EDD", "EDD"}, {"CFG_TS", "OFF"}}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.size());
        options = c.options;
        startWith({});
        ASSERT_NE(platform, nullptr) << TestHost::logText();
        EXPECT_EQ(EmuObject::findObj("vector.ramDisk") != nullptr, c.edd1);
        EXPECT_EQ(EmuObject::findObj("vector.ramDisk2") != nullptr, c.edd2);
        EXPECT_EQ(EmuObject::findObj("vector.psg2") != nullptr, c.turboSound);
        EXPECT_EQ(TestHost::logText().find("rror"), std::string::npos) << TestHost::logText();
        // The second EDD answers at port 11: its window over C000-DFFF takes a write there.
        if (c.edd2) {
            platform->getCpu()->getIoAddrSpace()->writeByte(0x11, 0x20);
            platform->getCpu()->getAddrSpace()->writeByte(0xC000, 0x5A);
            auto* disk2 = dynamic_cast<Ram*>(EmuObject::findObj("vector.ramDiskMemory2"));
            ASSERT_NE(disk2, nullptr);
            EXPECT_EQ(disk2->getDataPtr()[0xC000], 0x5A);
        }
    }
}

TEST_F(VectorFixture, StackModeTakesPushesButNotPlainWrites)
{
    // LXI SP,9000; MVI A,1Ch (stack mode, stack page 3); OUT 10h; LXI H,1234h; PUSH H;
    // SHLD 8000h; JMP $
    startWith({{0x0000, {0xF3, 0x31, 0x00, 0x90, 0x3E, 0x1C, 0xD3, 0x10, 0x21, 0x34, 0x12, 0xE5, 0x22, 0x00, 0x80,
                         0xC3, 0x0F, 0x00}}});
    run(0.05);
    Ram* disk = dynamic_cast<Ram*>(EmuObject::findObj("vector.ramDiskMemory"));
    Ram* ram = dynamic_cast<Ram*>(EmuObject::findObj("vector.ram"));
    EXPECT_EQ(disk->getDataPtr()[0x3 * 0x10000 + 0x8FFE], 0x34);
    EXPECT_EQ(disk->getDataPtr()[0x3 * 0x10000 + 0x8FFF], 0x12);
    EXPECT_EQ(ram->getDataPtr()[0x8FFE], 0);
    EXPECT_EQ(ram->getDataPtr()[0x8000], 0x34);
}

TEST_F(VectorFixture, PortBMasksTheBorderAndTwoKeyboardLinesReadTheirOr)
{
    startWith(c_beamProgram);
    renderer()->setBorderColor(0xF5);
    EXPECT_EQ(renderer()->getBorderColor(), 5);
    keyboard()->processKey(EmuKey::Tab, true);    // line 0 bit 0
    keyboard()->processKey(EmuKey::Digit1, true); // line 2 bit 1
    keyboard()->processKey(EmuKey::Shift, true);
    keyboard()->setLineSelect(0x05);
    EXPECT_EQ(keyboard()->getMatrixData(), 0xFC);
    keyboard()->setLineSelect(0x04);
    EXPECT_EQ(keyboard()->getMatrixData(), 0xFD);
    EXPECT_EQ(keyboard()->getModifierState(), 0x20);
}

TEST_F(VectorFixture, LoaderPlacesFilesByTheirNames)
{
    startWith(c_beamProgram);
    struct Case {
        const char* name;
        int at;
    };
    const Case cases[] = {
        {"prog.rom", 0x0100}, {"prog.r0m", 0x0000}, {"PROG.R0M", 0x0000}, {"prog.rom.ROM", 0x0100},
        {"prog.R0m", 0x0100}, {"prog.Bas", 0x0100}, {"ab", 0x0100},
    };
    for (const Case& c : cases) {
        putFile(c.name, std::string("\x11\x22\x33\x44", 4));
        ASSERT_TRUE(platform->getLoader()->loadFile(base + c.name, true)) << c.name;
        EXPECT_EQ(peek(c.at), 0x11) << c.name;
        EXPECT_EQ(peek(c.at + 3), 0x44) << c.name;
        EXPECT_FALSE(decoder()->isBootRomEnabled());
        EXPECT_EQ(cpu()->getPC(), c.at) << c.name;
    }
    // Without run: the boot ROM comes back and waits at 00DF.
    ASSERT_TRUE(platform->getLoader()->loadFile(base + "prog.rom", false));
    EXPECT_TRUE(decoder()->isBootRomEnabled());
    EXPECT_EQ(cpu()->getPC(), 0x00DF);
    EXPECT_FALSE(platform->getLoader()->loadFile(base + "missing.rom", true));
}

// A whole-memory file without run, as the loader wrote it a byte at a time: the zeroed
// page 0, the program, and the loading bar drawn after the first byte of each page (some
// bars land on the program, some the program overwrites later). The copy a page at a time
// must leave the same 64 KiB, the screen half included.
TEST_F(VectorFixture, LoaderLeavesTheMemoryAByteLoopWould)
{
    startWith(c_beamProgram);
    struct Case {
        const char* name;
        int start;
        int size;
    };
    const Case cases[] = {{"big.rom", 0x0100, 0xFF00}, {"whole.r0m", 0x0000, 0x10000}, {"odd.rom", 0x0100, 0x80F3}};
    for (const Case& c : cases) {
        std::string file(size_t(c.size), '\0');
        for (int j = 0; j < c.size; j++)
            file[size_t(j)] = char((j * 7 + 13) ^ (j >> 8));
        putFile(c.name, file);
        ASSERT_TRUE(platform->getLoader()->loadFile(base + c.name, false)) << c.name;
        std::vector<int> expected(0x10000, -1);
        for (int a = 0; a < 0x100; a++)
            expected[size_t(a)] = 0;
        for (int j = 0; j < c.size; j++) {
            int addr = (c.start + j) & 0xFFFF;
            expected[size_t(addr)] = uint8_t(file[size_t(j)]);
            if ((addr & 0xFF) == 0) {
                int bar = 0xC018 + (addr & 0x1F00) + ((addr >> 13) & 7) * 24;
                for (int k = 0; k < 8; k++)
                    expected[size_t((bar + k) & 0xFFFF)] = 0x7E;
            }
        }
        decoder()->enableBootRom(false);
        int differences = 0;
        for (int a = 0; a < 0x10000; a++)
            if (expected[size_t(a)] >= 0 && peek(a) != expected[size_t(a)] && differences++ < 5)
                ADD_FAILURE() << c.name << ": " << std::hex << a << " holds " << int(peek(a)) << ", not "
                              << expected[size_t(a)];
        EXPECT_EQ(differences, 0) << c.name;
    }
}

TEST_F(VectorFixture, BasicProgramFollowsItsLinkChainAndSetsTheEndPointers)
{
    startWith(c_beamProgram);
    // A header (D3 x4, a name, E6 and four bytes), two lines, the end link, then junk that
    // is not copied.
    std::string file("\xD3\xD3\xD3\xD3NAME\xE6\x00\x00\x00\x00", 13);
    // 4301: link 4307; 4307: link 430D; 430D: the zero link.
    std::string program("\x07\x43\x0A\x00\x99\x00\x0D\x43\x14\x00\xAA\x00\x00\x00\xAA\xBB", 16);
    putFile("prog.bas", file + program);
    ASSERT_TRUE(platform->getLoader()->loadFile(base + "prog.bas", false));
    EXPECT_EQ(peek(0x4300), 0);
    EXPECT_EQ(peek(0x4301), 0x07);
    EXPECT_EQ(peek(0x430B), 0xAA);
    int end = peek(0x4045) | peek(0x4046) << 8;
    EXPECT_EQ(end, 0x430F);
    EXPECT_NE(peek(0x430F), 0xAA);
    EXPECT_EQ(peek(0x4047) | peek(0x4048) << 8, end);
    EXPECT_EQ(peek(0x4049) | peek(0x404A) << 8, end);
    // A header with too little after its E6 is refused.
    putFile("short.bas", std::string("\xD3\xD3\xD3\xD3NAMEXXXXX\xE6\x01\x02", 16));
    EXPECT_FALSE(platform->getLoader()->loadFile(base + "short.bas", false));
    // A chain that never ends stops below 7EFF.
    std::string endless(0x4000, '\x01');
    putFile("long.cas", endless);
    ASSERT_TRUE(platform->getLoader()->loadFile(base + "long.cas", true));
    EXPECT_EQ(peek(0x4045) | peek(0x4046) << 8, 0x7EFF);
    EXPECT_EQ(peek(0x7EFE), 0x01);
    EXPECT_EQ(peek(0x3DBF), 'R');
    EXPECT_EQ(peek(0x3DB8), 4);
}

TEST_F(VectorFixture, FloppyBootRunsItsClocksInSixtyFourBits)
{
    startWith(c_beamProgram);
    putFile("disk.FDD", std::string(819200, '\xE5'));
    uint64_t before = emulation->getCurClock();
    ASSERT_TRUE(platform->getLoader()->loadFile(base + "disk.FDD", false));
    EXPECT_EQ(emuGetPropertyValue("vector.diskA", "fileName"), base + "disk.FDD");
    // 25 000 000 processor clocks: more master ticks than 32 bits hold.
    uint64_t ticks = uint64_t(cpu()->getKDiv()) * 25000000u;
    ASSERT_GT(ticks, uint64_t(UINT32_MAX));
    EXPECT_GE(emulation->getCurClock() - before + uint64_t(cpu()->getKDiv()) * 24, ticks);
}

TEST(VectorRendererTest, RefusesAMemorySmallerThanTheScreenItReads)
{
    VectorRenderer renderer;
    Ram small(0x8000), full(0x10000);
    EXPECT_FALSE(renderer.attachMemory(&small));
    EXPECT_TRUE(renderer.attachMemory(&full));
}

TEST(VectorRendererTest, GreyTableMatchesTheWeights)
{
    const std::pair<int, int> rows[] = {{0, 0}, {1, 13}, {2, 20}, {4, 42}, {7, 76}, {0x38, 145}, {0xC0, 34}, {255, 255}};
    for (auto row : rows)
        EXPECT_EQ(VectorRenderer::greyLevel(uint8_t(row.first)), row.second) << row.first;
}

TEST(VectorWaitsTest, InstructionsAreStretchedToTheVideoBusCycle)
{
    VectorCpuWaits i8080;
    const std::pair<int, int> i8080Rows[] = {{4, 4}, {5, 8}, {7, 8}, {10, 12}, {11, 16}, {13, 16}, {16, 20}, {17, 24}, {18, 24}};
    for (auto row : i8080Rows)
        EXPECT_EQ(row.first + i8080.getCpuWaitStates(0, 0, row.first), row.second) << row.first;
    // The table the processor's common step stretches by is the call's.
    const uint8_t* table = i8080.getClockStretchTable();
    ASSERT_NE(table, nullptr);
    for (int clocks = 0; clocks <= CpuWaits::c_maxStretchClocks; clocks++)
        EXPECT_EQ(table[clocks], i8080.getCpuWaitStates(0, 0x00, clocks)) << clocks;
    VectorZ80CpuWaits z80;
    struct Row {
        int opcode;
        int clocks;
        int extra;
    };
    const Row z80Rows[] = {
        {0x10, 8, 4},    {0x00, 8, 0},    {0xC5, 11, 5},   {0xFF, 11, 5},   {0xC8, 11, 5}, {0xC8, 5, 3},
        {0xE1DD, 14, 6}, {0xE1FD, 14, 6}, {0xE5DD, 15, 5}, {0x00E3, 19, 5}, {0x36FD, 19, 5}, {0x35DD, 23, 1},
        {0x34FD, 23, 1}, {0x00, 23, 5},   {0x00, 4, 0},    {0x00, 6, 2},
    };
    for (const Row& row : z80Rows)
        EXPECT_EQ(z80.getCpuWaitStates(0, row.opcode, row.clocks), row.extra) << std::hex << row.opcode << " " << row.clocks;
}

// The processor reads and writes the decoder's in-place pages exactly as its calls would, in
// every mapping: boot ROM in or out, RAM-disk windows, stack mode, and after each change.
TEST_F(VectorFixture, ProcessorSeesWhatTheDecoderGivesInEveryMapping)
{
    startWith(c_beamProgram);
    VectorAddrSpace* as = decoder();
    Ram* disk = dynamic_cast<Ram*>(EmuObject::findObj("vector.ramDiskMemory"));
    Ram* ram = dynamic_cast<Ram*>(EmuObject::findObj("vector.ram"));
    AddressableDevice* selector = dynamic_cast<AddressableDevice*>(EmuObject::findObj("vector.ramDiskSelector"));
    ASSERT_TRUE(disk && ram && selector);
    for (unsigned i = 0; i < ram->getSize(); ++i)
        ram->getDataPtr()[i] = uint8_t(i * 7 + (i >> 8));
    for (unsigned i = 0; i < disk->getSize(); ++i)
        disk->getDataPtr()[i] = uint8_t(i * 11 + (i >> 9) + 1);
    auto contents = [&] {
        std::vector<uint8_t> bytes(ram->getDataPtr(), ram->getDataPtr() + ram->getSize());
        bytes.insert(bytes.end(), disk->getDataPtr(), disk->getDataPtr() + disk->getSize());
        return bytes;
    };
    for (int bootRom = 1; bootRom >= 0; --bootRom) {
        for (uint8_t control : {0x00, 0x40, 0x20, 0x83, 0x10, 0xF5, 0x00}) {
            SCOPED_TRACE(std::to_string(bootRom) + " " + std::to_string(control));
            as->enableBootRom(bootRom != 0);
            selector->writeByte(0, control);
            for (int a = 0; a < 0x10000; a += 0x7F)
                ASSERT_EQ(cpu()->as_input(a), as->readByte(a)) << std::hex << a;
            for (int a = 0x13; a < 0x10000; a += 0x301) {
                uint8_t value = uint8_t(a ^ 0xA5);
                std::vector<uint8_t> before = contents();
                as->writeByte(a, value);
                std::vector<uint8_t> byCall = contents();
                std::copy(before.begin(), before.begin() + long(ram->getSize()), ram->getDataPtr());
                std::copy(before.begin() + long(ram->getSize()), before.end(), disk->getDataPtr());
                cpu()->as_output(a, value);
                ASSERT_TRUE(contents() == byCall) << std::hex << a;
            }
        }
    }
}

// Screen writes in the middle of the frame: each frame the handler clears two bytes of the
// first column (plane E000, colour 1 made white), waits until the beam is between their
// lines and sets both. The byte on line 100, which the beam has passed, is drawn with its
// old value in that frame; the one on line 250 with its new value. (With the scroll at 0, as
// after reset, row byte r is on line 40 + (-r AND FF): C4 on line 100, 2E on line 250.)
TEST_F(VectorFixture, ScreenWritesShowFromTheBeamOnAndNotBehindIt)
{
    startWith({{0x0000, {0xF3, 0x3E, 0x88, 0xD3, 0x00, 0x31, 0x00, 0x80, 0xFB, 0x76, 0xC3, 0x09, 0x00}},
               {0x0038, {0x3E, 0x01, 0xD3, 0x02, 0x3E, 0xFF, 0xD3, 0x0C, 0xAF, 0xD3, 0x02, 0x32, 0xC4, 0xE0,
                         0x32, 0x2E, 0xE0, 0x11, 0x00, 0x05, 0x1B, 0x7A, 0xB3, 0xC2, 0x4C, 0x00, 0x3E, 0xFF,
                         0x32, 0xC4, 0xE0, 0x32, 0x2E, 0xE0, 0xFB, 0xC9}}});
    ClockProbe setWrite(0x54);
    cpu()->addHook(&setWrite);
    while (!setWrite.hit)
        emulation->exec(frameTicks() / 64);
    uint64_t frameStart = renderer()->getFrameStart();
    uint64_t line = ((setWrite.clock - frameStart) / renderer()->getTick() + 189) / 768;
    ASSERT_GT(line, 110u);
    ASSERT_LT(line, 240u);
    // A few frames on, each drawn the same way.
    for (int frames = 0; frames < 3; frames++) {
        uint64_t start = renderer()->getFrameStart();
        while (renderer()->getFrameStart() == start)
            emulation->exec(frameTicks() / 64);
    }
    EmuPixelData frame = renderer()->getPixelData();
    ASSERT_EQ(frame.width, 512);
    struct Case {
        int line;
        uint32_t color;
    };
    for (const Case& c : {Case{99, 0x000000u}, Case{100, 0x000000u}, Case{250, 0xFFFFFFu}, Case{251, 0x000000u}})
        for (int x = 0; x < 20; x++) {
            uint32_t expected = x < 16 ? c.color : 0x000000u;
            EXPECT_EQ(frame.pixelData[(c.line - 40) * 512 + x] & 0xFFFFFF, expected) << "line " << c.line << " x " << x;
        }
}

namespace {

uint32_t paletteColor(uint8_t value)
{
    auto level3 = [](unsigned x) { return (x << 5) | (x << 2) | (x >> 1); };
    return level3(value & 7) << 16 | level3((value >> 3) & 7) << 8 | ((value >> 6) & 3) * 0x55;
}

// The visible area as the raster sends it, tick by tick, for a frame with one palette,
// border and mode throughout: the reference the drawn frames are held to.
std::vector<uint32_t> rasterModel(const std::vector<uint8_t>& memory, uint8_t scroll, const uint32_t* palette,
                                  uint8_t border, bool mode512)
{
    std::vector<uint32_t> pixels;
    for (int line = 24; line < 312; line++)
        for (int tick = 124; tick < 750; tick++) {
            bool even = tick % 2 == 0;
            uint32_t pixel = mode512 ? palette[even ? border & 3 : border & 0xC] : palette[border];
            if (line >= 40 && line <= 295 && tick >= 181 && tick <= 692) {
                int i = tick - 181;
                unsigned offset = unsigned(i / 16) * 256 + ((scroll - (line - 40)) & 0xFF);
                int bit = 7 - (i / 2) % 8;
                int color = 0;
                for (int plane = 0; plane < 4; plane++)
                    color |= ((memory[0x8000 + 0x2000 * plane + offset] >> bit) & 1) << (3 - plane);
                pixel = mode512 ? palette[i % 2 == 0 ? color & 3 : color & 0xC] : palette[color];
            }
            pixels.push_back(pixel);
        }
    return pixels;
}

} // namespace

// Two pictures shown in turn, one in each mode: at each frame interrupt the handler writes
// all sixteen palette entries on the border (border index k, then entry k) from one of two
// tables, turns the 512-pixel mode on every other frame, sets the border to 5 and writes a
// byte of row FF that differs between the two (0F or 1F at E2FF, line 40). The screen holds
// a few bytes in the first two columns of row FF and one in the last column of row 80.
//   0000  DI; MVI A,88; OUT 00; LXI SP,8000; MVI A,FF; OUT 03 (scroll FF)
//         LXI H,E0FF; MVI M,F0; LXI H,C0FF; MVI M,3C; LXI H,A1FF; MVI M,AA
//         LXI H,81FF; MVI M,55; LXI H,9F80; MVI M,C3; MVI D,0; EI
//   0028  HLT; JMP 0028
//   0038  MOV A,D; XRI 10; MOV D,A; MOV B,A; LXI H,0100; JZ 0045; MVI L,10
//   0045  MVI C,0
//   0047  MOV A,C; ORA B; OUT 02; MOV A,M; OUT 0C; INX H; INR C; MOV A,C; CPI 10; JNZ 0047
//         MVI A,05; ORA B; OUT 02; MOV A,B; ORI 0F; STA E2FF; EI; JMP 0028
//   0100  the two tables of sixteen palette bytes
// Once both pictures have been drawn the frames are made of lines kept from before; every
// one must still be the raster's picture of its frame, pixel for pixel, and so must the
// previous frame handed out with it.
TEST_F(VectorFixture, PicturesShownInTurnMatchTheRasterTickByTickInBothModes)
{
    const std::vector<uint8_t> tables = {
        0x00, 0x07, 0x38, 0xC0, 0x3F, 0xC7, 0xF8, 0xFF, 0x52, 0x25, 0x9A, 0x49, 0xA4, 0x12, 0x6D, 0xB6,
        0xFF, 0xC0, 0x07, 0x38, 0xF8, 0x3F, 0xC7, 0x00, 0xB6, 0x6D, 0x12, 0xA4, 0x49, 0x9A, 0x25, 0x52};
    startWith({{0x0000, {0xF3, 0x3E, 0x88, 0xD3, 0x00, 0x31, 0x00, 0x80, 0x3E, 0xFF, 0xD3, 0x03, 0x21, 0xFF, 0xE0,
                         0x36, 0xF0, 0x21, 0xFF, 0xC0, 0x36, 0x3C, 0x21, 0xFF, 0xA1, 0x36, 0xAA, 0x21, 0xFF, 0x81,
                         0x36, 0x55, 0x21, 0x80, 0x9F, 0x36, 0xC3, 0x16, 0x00, 0xFB, 0x76, 0xC3, 0x28, 0x00}},
               {0x0038, {0x7A, 0xEE, 0x10, 0x57, 0x47, 0x21, 0x00, 0x01, 0xCA, 0x45, 0x00, 0x2E, 0x10, 0x0E, 0x00,
                         0x79, 0xB0, 0xD3, 0x02, 0x7E, 0xD3, 0x0C, 0x23, 0x0C, 0x79, 0xFE, 0x10, 0xC2, 0x47, 0x00,
                         0x3E, 0x05, 0xB0, 0xD3, 0x02, 0x78, 0xF6, 0x0F, 0x32, 0xFF, 0xE2, 0xFB, 0xC3, 0x28, 0x00}},
               {0x0100, tables}});
    ASSERT_TRUE(emuSetPropertyValue("vector.crtRenderer", "visibleArea", "yes"));
    for (int frames = 0; frames < 3; frames++)
        waitFrame();
    std::vector<uint8_t> memory = screenMemory();
    // Picture 0: the first table, 256 pixels, 0F at E2FF; picture 1: the second, 512, 1F.
    std::vector<uint32_t> models[2];
    for (int picture = 0; picture < 2; picture++) {
        uint32_t palette[16];
        for (int k = 0; k < 16; k++)
            palette[k] = paletteColor(tables[size_t(picture * 16 + k)]);
        memory[0xE2FF] = picture ? 0x1F : 0x0F;
        models[picture] = rasterModel(memory, 0xFF, palette, 5, picture == 1);
    }
    ASSERT_NE(models[0], models[1]);
    auto pixelsOff = [&models](const uint32_t* pixels, int picture) {
        int wrong = 0;
        for (size_t i = 0; i < models[picture].size(); i++)
            wrong += (pixels[i] & 0xFFFFFF) != models[picture][i];
        return wrong;
    };
    // Every frame taken, then every other one: the previous frame handed out with each (for
    // the window's field mixing) is the one finished before it, the other picture, however
    // many frames the window let pass.
    int lastPicture = -1;
    for (int frames = 0; frames < 9; frames++) {
        waitFrame();
        if (frames >= 6)
            waitFrame();
        EmuPixelData frame = renderer()->getPixelData();
        ASSERT_EQ(frame.width, 626);
        ASSERT_EQ(frame.height, 288);
        ASSERT_EQ(frame.prevWidth, 626);
        ASSERT_EQ(frame.prevHeight, 288);
        int picture = pixelsOff(frame.pixelData, 0) == 0 ? 0 : 1;
        EXPECT_EQ(pixelsOff(frame.pixelData, picture), 0) << "frame " << frames;
        EXPECT_EQ(pixelsOff(frame.prevPixelData, 1 - picture), 0) << "frame " << frames << ", previous";
        if (lastPicture >= 0 && frames < 6) {
            EXPECT_NE(picture, lastPicture) << "frame " << frames;
        }
        lastPicture = picture;
    }
    savePicture("vector-two-pictures.png");
}

// Screen writes made one after another while the beam is on line 100, 400 ticks in
// (the 8255's mode write leaves the scroll at 0: line 100 shows row C4, line 200 row 60): one far from the beam, one to the
// column the beam has passed on its own line, one to a column still ahead of it, one far
// again. Only the passed column keeps its old value in this frame; the next frame shows all.
TEST_F(VectorFixture, ScreenWritesInARowAtTheBeamShowOnlyAheadOfIt)
{
    startWith({{0x0000, {0xF3, 0x76}}});
    AddressableDevice* io = platform->getCpu()->getIoAddrSpace();
    AddressableDevice* memory = platform->getCpu()->getAddrSpace();
    auto waitForFrame = [&] {
        uint64_t start = renderer()->getFrameStart();
        while (renderer()->getFrameStart() == start)
            emulation->exec(frameTicks() / 64);
    };
    auto runToBeam = [&](int line, int tick) {
        uint64_t target = renderer()->getFrameStart() + uint64_t(line * 768 + tick - 189) * renderer()->getTick();
        ASSERT_LT(EmuObject::masterClock(), target);
        while (EmuObject::masterClock() < target)
            emulation->exec(target - EmuObject::masterClock());
        // The halted processor's steps end a little past the target.
        ASSERT_LT(EmuObject::masterClock(), target + 32 * renderer()->getTick());
    };
    waitForFrame();
    // Entry 1 (plane E000) white, written while the border shows index 1.
    runToBeam(4, 300);
    io->writeByte(0x00, 0x88);
    io->writeByte(0x02, 0x01);
    runToBeam(5, 300);
    io->writeByte(0x0C, 0xFF);
    ASSERT_EQ(renderer()->getPaletteEntry(1), 0xFFFFFFu);
    runToBeam(6, 300);
    io->writeByte(0x02, 0x00);
    runToBeam(100, 400);
    memory->writeByte(0xE000 + 0x60, 0xFF);          // column 0 of line 200
    memory->writeByte(0xE000 + 0xC4, 0xFF);          // column 0 of line 100: passed
    memory->writeByte(0xE000 + 0x1F00 + 0xC4, 0xFF); // column 31 of line 100: ahead
    memory->writeByte(0xE000 + 0x61, 0xFF);          // column 0 of line 199, once line 100 is drawn to the beam
    waitForFrame();
    auto pixel = [&](int line, int x) {
        return renderer()->getPixelData().pixelData[(line - 40) * 512 + x] & 0xFFFFFF;
    };
    const struct {
        int line;
        int x;
        uint32_t thisFrame;
        uint32_t nextFrame;
    } cases[] = {
        {200, 0, 0xFFFFFF, 0xFFFFFF}, {200, 16, 0, 0},       {100, 0, 0, 0xFFFFFF},
        {100, 15, 0, 0xFFFFFF},       {100, 496, 0xFFFFFF, 0xFFFFFF}, {100, 495, 0, 0},
        {99, 0, 0, 0},                {101, 496, 0, 0},               {199, 0, 0xFFFFFF, 0xFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.line, c.x), c.thisFrame) << "line " << c.line << " x " << c.x;
    waitForFrame();
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.line, c.x), c.nextFrame) << "next frame, line " << c.line << " x " << c.x;
}

// The port space hands the palette's OUTs to it straight; a range laid over some of its
// ports later takes those, as the plain decoding would, and leaves the others.
TEST_F(VectorFixture, PalettePortsGoStraightToThePaletteUntilARangeCoversThem)
{
    startWith({{0x0000, {0xF3, 0x76}}});
    AddressableDevice* io = platform->getCpu()->getIoAddrSpace();
    ASSERT_NE(dynamic_cast<VectorIoSpace*>(io), nullptr);
    auto* ram = dynamic_cast<Ram*>(EmuObject::findObj("vector.ram"));
    ASSERT_NE(ram, nullptr);
    // The beam is on the border (index 0) all through the first lines: each write sets entry 0.
    emulation->exec(frameTicks() / 64);
    io->writeByte(0x0F, 0x07);
    EXPECT_EQ(renderer()->getPaletteEntry(0), 0xFF0000u);
    EmuValuesList range("vector.ram", "0x0E", "0x0F");
    ASSERT_TRUE(EmuObject::findObj("vector.io")->setProperty("range", range));
    const struct {
        int port;
        uint8_t value;
        uint32_t entry0;
        uint8_t ram0;
    } cases[] = {
        {0x0E, 0xC0, 0xFF0000u, 0xC0}, // the RAM's now
        {0x0C, 0x38, 0x00FF00u, 0xC0}, // still the palette's
    };
    for (const auto& c : cases) {
        io->writeByte(c.port, c.value);
        EXPECT_EQ(renderer()->getPaletteEntry(0), c.entry0) << c.port;
        EXPECT_EQ(ram->getDataPtr()[0], c.ram0) << c.port;
    }
}

// A picture entry that changes every frame and the border's entry every other frame: each
// line is drawn again into a slot that may hold the border it needs or another one. At each
// frame interrupt the handler writes entry 1 (the colour of a few bytes of plane E000) and
// entry 0 (the border's) on the border from tables by the frame count.
//   0000  DI; MVI A,88; OUT 00; LXI SP,8000; MVI A,FF; OUT 03 (scroll FF)
//         MVI A,FF; STA E080; STA E385; MVI D,0
//   0014  EI; HLT; JMP 0014
//   0038  INR D; MVI A,01; OUT 02; MOV A,D; ANI 03; MOV L,A; MVI H,01; MOV A,M; OUT 0C
//         MVI A,00; OUT 02; INR L (four times); MOV A,M; OUT 0C; JMP 0014 (the boot ROM
//         hides the stack from reads: no RET)
//   0100  entry 1 by the count: 07 38 07 38; 0104 entry 0: 00 00 C0 C0
TEST_F(VectorFixture, BordersStayRightWhileThePaletteCyclesUnderThem)
{
    const uint8_t entry1[4] = {0x07, 0x38, 0x07, 0x38};
    const uint8_t entry0[4] = {0x00, 0x00, 0xC0, 0xC0};
    startWith({{0x0000, {0xF3, 0x3E, 0x88, 0xD3, 0x00, 0x31, 0x00, 0x80, 0x3E, 0xFF, 0xD3, 0x03, 0x32, 0x80, 0xE0,
                         0x32, 0x85, 0xE3, 0x16, 0x00, 0xFB, 0x76, 0xC3, 0x14, 0x00}},
               {0x0038, {0x14, 0x3E, 0x01, 0xD3, 0x02, 0x7A, 0xE6, 0x03, 0x6F, 0x26, 0x01, 0x7E, 0xD3, 0x0C, 0x3E,
                         0x00, 0xD3, 0x02, 0x2C, 0x2C, 0x2C, 0x2C, 0x7E, 0xD3, 0x0C, 0xC3, 0x14, 0x00}},
               {0x0100, {entry1[0], entry1[1], entry1[2], entry1[3], entry0[0], entry0[1], entry0[2], entry0[3]}}});
    ASSERT_TRUE(emuSetPropertyValue("vector.crtRenderer", "visibleArea", "yes"));
    for (int frames = 0; frames < 3; frames++)
        waitFrame();
    std::vector<uint8_t> memory = screenMemory();
    ASSERT_EQ(memory[0xE080], 0xFF);
    std::vector<uint32_t> models[4];
    for (int state = 0; state < 4; state++) {
        uint32_t palette[16] = {};
        palette[0] = paletteColor(entry0[state]);
        palette[1] = paletteColor(entry1[state]);
        models[state] = rasterModel(memory, 0xFF, palette, 0, false);
    }
    int last = -1;
    for (int frames = 0; frames < 16; frames++) {
        waitFrame();
        EmuPixelData frame = renderer()->getPixelData();
        ASSERT_EQ(frame.width, 626);
        ASSERT_EQ(frame.height, 288);
        int state = -1;
        for (int s = 0; s < 4 && state < 0; s++)
            if (std::equal(models[s].begin(), models[s].end(), frame.pixelData,
                           [](uint32_t model, uint32_t pixel) { return model == (pixel & 0xFFFFFF); }))
                state = s;
        ASSERT_GE(state, 0) << "frame " << frames << " is none of the four pictures";
        if (last >= 0) {
            EXPECT_EQ(state, (last + 1) & 3) << "frame " << frames;
        }
        last = state;
    }
}
