// The Kr-04, whose firmware is not known to us: its chips and circuits, and the machine
// from its configuration with a small ROM of the test's own.

#include "tests/machines/MachineFixture.h"

#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "machines/rk/Kr04.h"
#include "tests/support/EmulationFixture.h"

namespace {

// Copies itself into the RAM under it (the 8255's mode word then maps the RAM in), sets a
// palette of black for colour code 0 and white for code 1 (C0 in every port), programs the 8275 and the 8257 as the RK-86 monitor does, writes "KR04"
// with a filled glyph for K in the graphics memory, starts counter 0 at 1 kHz and counts
// its RST 7 interrupts at 7000.
std::string testRom()
{
    const uint8_t code[] = {
        0xC3, 0x03, 0xF0, 0x21, 0x00, 0xF0, 0x7E, 0x77, 0x23, 0x7C, 0xB7, 0xC2, 0x06, 0xF0, 0x31, 0x00, 0x80,
        0x3E, 0x8A, 0xD3, 0xC3, 0x3E, 0x80, 0xD3, 0xC7, 0x3E, 0xC0, 0xD3, 0xC4, 0xD3, 0xC5, 0xD3, 0xC6, 0x3E,
        0x00, 0xD3, 0xCD, 0x3E, 0x4D, 0xD3, 0xCC, 0x3E, 0x1D, 0xD3, 0xCC, 0x3E, 0x77, 0xD3, 0xCC, 0x3E, 0x93,
        0xD3, 0xCC, 0x3E, 0x27, 0xD3, 0xCD, 0x3E, 0x80, 0xD3, 0xE8, 0x3E, 0xD0, 0xD3, 0xE4, 0x3E, 0x76, 0xD3,
        0xE4, 0x3E, 0x23, 0xD3, 0xE5, 0x3E, 0x49, 0xD3, 0xE5, 0x3E, 0xA4, 0xD3, 0xE8, 0x21, 0xD0, 0x76, 0x36,
        0x4B, 0x23, 0x36, 0x52, 0x23, 0x36, 0x30, 0x23, 0x36, 0x34, 0x21, 0x0B, 0x84, 0x11, 0x40, 0x00, 0x06,
        0x08, 0x36, 0xFF, 0x19, 0x05, 0xC2, 0x67, 0xF0, 0x3E, 0x34, 0xD3, 0xCB, 0x3E, 0xD0, 0xD3, 0xC8, 0x3E,
        0x07, 0xD3, 0xC8, 0x21, 0x38, 0x00, 0x36, 0xC3, 0x23, 0x36, 0x00, 0x23, 0x36, 0xF1, 0xAF, 0x32, 0x00,
        0x70, 0xFB, 0xC3, 0x8A, 0xF0,
    };
    // At F100: PUSH PSW; LDA 7000; INR A; STA 7000; POP PSW; EI; RET
    const uint8_t isr[] = {0xF5, 0x3A, 0x00, 0x70, 0x3C, 0x32, 0x00, 0x70, 0xF1, 0xFB, 0xC9};
    std::string rom(4096, '\0');
    for (size_t i = 0; i < sizeof code; i++)
        rom[i] = char(code[i]);
    for (size_t i = 0; i < sizeof isr; i++)
        rom[0x100 + i] = char(isr[i]);
    return rom;
}

struct Kr04MachineFixture : MachineFixture {
    void SetUp() override
    {
        prepare();
        putFile("kr04/kr04.rom", testRom());
        start("kr04");
        run(0.5);
    }
};

} // namespace

TEST_F(Kr04MachineFixture, StartsFromItsRomAndDrawsFromGraphicsMemory)
{
    EXPECT_EQ(screen(), "KR04\n");
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    ASSERT_NE(frame.pixelData, nullptr);
    // K's cell, every line: the filled glyph in white from the colour module; the other
    // cells are blank.
    int white = 0, other = 0;
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++) {
            uint32_t p = frame.pixelData[y * frame.width + x];
            white += p == 0xFFFFFF;
            other += p != 0xFFFFFF && p != 0;
        }
    EXPECT_EQ(white, 8 * 8);
    savePicture("kr04-test.png");
    // The program's timer interrupts: the output's rise every millisecond interrupts, and
    // the level, still high when the routine enables interrupts again, once more.
    uint8_t before = peek(0x7000);
    run(0.1);
    int count = uint8_t(peek(0x7000) - before);
    EXPECT_NEAR(count, 200, 4);
    EXPECT_EQ(other, 0);
}

using Kr04Fixture = EmulationFixture;

TEST_F(Kr04Fixture, PixelCodesInBothResolutions)
{
    Kr04Renderer renderer;
    ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList("color")));
    Ram memory(0x10000);
    memory.setName("memory");
    ASSERT_TRUE(renderer.setProperty("addrSpace", EmuValuesList("memory")));
    uint32_t pixels[8];
    // Code 0x41, line 2, GPA0: byte at 0x8000 + 1 + 128 + 1024 + 2048.
    const int addr = 0x8000 + 0x01 + 2 * 64 + 1024 + 2048;
    // Low resolution: pixel k from bits k and k + 4; (1,0) 0x7C, (0,1) 0x6A, (1,1) 0x79, (0,0) 0x30.
    memory.writeByte(addr, 0x1 | 0x20 | 0x4 | 0x40);
    renderer.customDrawSymbolLine(pixels, 0x41, 2, false, false, false, true, false, false);
    const uint32_t lo[4] = {renderer.pixelColor(0x7C), renderer.pixelColor(0x6A), renderer.pixelColor(0x79),
                            renderer.pixelColor(0x30)};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(pixels[2 * k], lo[k]) << k;
        EXPECT_EQ(pixels[2 * k + 1], lo[k]) << k;
    }
    EXPECT_EQ(lo[0], 0x0000FFu) << "0x7C: colour bits 100, blue";
    // High resolution: a set bit gives 0x6A, the line attribute makes the line 0x79.
    renderer.setHiRes(true);
    memory.writeByte(addr, 0x81);
    renderer.customDrawSymbolLine(pixels, 0x41, 2, false, false, false, true, false, false);
    EXPECT_EQ(pixels[0], renderer.pixelColor(0x6A));
    EXPECT_EQ(pixels[7], renderer.pixelColor(0x6A));
    EXPECT_EQ(pixels[1], renderer.pixelColor(0x30));
    renderer.customDrawSymbolLine(pixels, 0x41, 2, true, false, false, true, false, false);
    for (uint32_t p : pixels)
        EXPECT_EQ(p, renderer.pixelColor(0x79));
    // A blanked line reads nothing: code 0x30, black in colour mode and in mono.
    renderer.customDrawSymbolLine(pixels, 0x41, 2, false, true, false, true, false, false);
    EXPECT_EQ(pixels[0], 0u);
    renderer.setColorMode(Kr04Renderer::Mono);
    EXPECT_EQ(renderer.pixelColor(0x30), 0u);
    EXPECT_EQ(renderer.pixelColor(0x79), 0xFFFFFFu);
    EXPECT_EQ(renderer.pixelColor(0x6A), 0xC2C2C2u);
    renderer.toggleColorMode();
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "color");
}

TEST_F(Kr04Fixture, ColourModuleReadsTwoBitsOfEachPort)
{
    Kr04PpiColor8255Circuit circuit;
    circuit.setPortA(0x1B); // blue: 3, 2, 1, 0 from bit 0 up
    circuit.setPortB(0xE4); // green: 0, 1, 2, 3
    circuit.setPortC(0x00);
    EXPECT_EQ(circuit.translateColor(0), 0x0000FFu) << "code 0: bits 0-1";
    EXPECT_EQ(circuit.translateColor(7), 0x00FF00u) << "code 7: bits 6-7";
    EXPECT_EQ(circuit.translateColor(4), (0x55u << 8) | 0xAAu) << "code 4: bits 2-3";
    EXPECT_EQ(circuit.translateColor(2), (0xAAu << 8) | 0x55u) << "code 2: bits 4-5";
}

TEST_F(Kr04Fixture, WaitStatesByInstructionLength)
{
    Kr04CpuWaits waits;
    struct Case { int clocks, tag1, other; } cases[] = {
        {4, 0, 0}, {5, 1, 0}, {7, 1, 0}, {10, 2, 1}, {11, 3, 2}, {13, 3, 2}, {16, 4, 3}, {17, 5, 4}, {18, 4, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(waits.getCpuWaitStates(1, 0, c.clocks), c.tag1) << c.clocks;
        EXPECT_EQ(waits.getCpuWaitStates(0, 0, c.clocks), c.other) << c.clocks;
    }
}

TEST_F(Kr04Fixture, MainPpiReadsTheKeyboardAndPagesTheMemory)
{
    KrKeyboard keyboard;
    keyboard.setName("keyboard");
    AddrSpaceMapper mapper(4);
    mapper.setName("mapper");
    Kr04Renderer renderer;
    renderer.setName("renderer");
    Kr04Ppi8255Circuit circuit;
    ASSERT_TRUE(circuit.setProperty("keyboard", EmuValuesList("keyboard")));
    ASSERT_TRUE(circuit.setProperty("mapper", EmuValuesList("mapper")));
    ASSERT_TRUE(circuit.setProperty("crtRenderer", EmuValuesList("renderer")));
    keyboard.processKey(EmuKey::Enter, true);  // row 6, column 6
    keyboard.processKey(EmuKey::Digit8, true); // row 0, column 10
    circuit.setPortA(0xBE); // rows 0 and 6
    EXPECT_EQ(circuit.getPortB(), 0xFF & ~0x40 & ~0x80);
    keyboard.processKey(EmuKey::Minus, true); // row 7, column 8
    circuit.setPortA(0x7F);
    EXPECT_EQ(circuit.getPortC() & 0x70, 0x50) << "column 8 in bit 5";
    // The low half of port C made an input floats high: map 3, high resolution.
    circuit.setPortCLoMode(true);
    EXPECT_EQ(mapper.getCurPage(), 3);
    EXPECT_TRUE(renderer.isHiRes());
    circuit.setPortCLoMode(false);
    circuit.setPortC(0x01);
    EXPECT_EQ(mapper.getCurPage(), 1);
    EXPECT_FALSE(renderer.isHiRes());
}

TEST_F(Kr04Fixture, TimerInterruptWaitsWhileTheLevelHolds)
{
    Ram ram(0x10000);
    Cpu8080 cpu;
    cpu.setName("cpu");
    cpu.attachAddrSpace(&ram);
    Kr04Core core;
    cpu.attachCore(&core);
    ASSERT_TRUE(core.setProperty("cpu", EmuValuesList("cpu")));
    cpu.setSP(0x8000);
    cpu.setPC(0x1000);
    cpu.setIFF(false);
    core.timer(0, true);
    EXPECT_EQ(cpu.getPC(), 0x1000);
    cpu.setIFF(true);
    core.inte(true);
    EXPECT_EQ(cpu.getPC(), 0x38);
    // Taken: the level is cleared.
    cpu.setIFF(true);
    core.inte(true);
    EXPECT_EQ(cpu.getSP(), 0x7FFE);
    // A level that fell before the enable raises nothing.
    cpu.setIFF(false);
    core.timer(0, true);
    core.timer(0, false);
    cpu.setIFF(true);
    core.inte(true);
    EXPECT_EQ(cpu.getSP(), 0x7FFE);
}

namespace {

struct Kr04LoaderProbe : Kr04FileLoader {
    int skipTicks() const { return m_skipTicks; }
};

} // namespace

TEST_F(Kr04Fixture, LoaderWarmsUpShorterThanTheRk86s)
{
    Kr04LoaderProbe loader;
    EXPECT_EQ(loader.skipTicks(), 1200000);
    ASSERT_TRUE(loader.setProperty("skipTicks", EmuValuesList("500000")));
    EXPECT_EQ(loader.skipTicks(), 500000);
}
