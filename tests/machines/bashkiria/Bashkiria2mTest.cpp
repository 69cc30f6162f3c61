// The Bashkiria-2M with a small program of the tests (no firmware of the machine is known
// to us): its 8259 takes the frame and timer interrupts, its 8253 sounds a tone that the
// 8251's RTS gates, and its two video planes show through the palette and the scroll.

#include "tests/machines/MachineFixture.h"

#include <iterator>

#include <memory>

#include "core/Memory.h"
#include "core/Cpu.h"
#include "machines/bashkiria/Bashkiria2m.h"
#include "tests/support/EmulationFixture.h"

namespace {

// At 8000: the 8259 in 8080 mode with its vectors at 9000 (interval 4), IRQ 0 and 1
// unmasked; 8253 counter 1 and counter 2 in mode 3 with 2000 (1 kHz at 2 MHz), counter 0
// in mode 2 with 10 (clocked by counter 2: 100 Hz); RTS low (tone on); palette entry 3
// white; the first 8255 all out, memory map 0, scroll 8; plane bytes 0F and 33 at row 8
// of column 0; EI and a loop. The handlers at 9007 and 9016 count IRQ 0 at 9100 and
// IRQ 1 at 9101 and end with EOI.
const uint8_t c_main[] = {
    0xF3, 0x31, 0x00, 0x8F, 0x3E, 0x16, 0xD3, 0x00, 0x3E, 0x90, 0xD3, 0x01, 0x3E, 0xFC, 0xD3, 0x01,
    0x3E, 0x76, 0xD3, 0x07, 0x3E, 0xD0, 0xD3, 0x05, 0x3E, 0x07, 0xD3, 0x05, 0x3E, 0xB6, 0xD3, 0x07,
    0x3E, 0xD0, 0xD3, 0x06, 0x3E, 0x07, 0xD3, 0x06, 0x3E, 0x34, 0xD3, 0x07, 0x3E, 0x0A, 0xD3, 0x04,
    0xAF, 0xD3, 0x04, 0xD3, 0x11, 0xD3, 0x17, 0x3E, 0x80, 0xD3, 0x0B, 0xAF, 0xD3, 0x0A, 0x3E, 0x08,
    0xD3, 0x09, 0x3E, 0x0F, 0x32, 0x08, 0x10, 0x3E, 0x33, 0x32, 0x08, 0x50, 0xFB, 0xC3, 0x4D, 0x80,
};
const uint8_t c_handlers[] = {
    0xC3, 0x07, 0x90, 0x00, 0xC3, 0x16, 0x90, 0xF5, 0x3A, 0x00, 0x91, 0x3C, 0x32, 0x00, 0x91, 0x3E,
    0x20, 0xD3, 0x00, 0xF1, 0xFB, 0xC9, 0xF5, 0x3A, 0x01, 0x91, 0x3C, 0x32, 0x01, 0x91, 0x3E, 0x20,
    0xD3, 0x00, 0xF1, 0xFB, 0xC9,
};

} // namespace

TEST_F(MachineFixture, Bashkiria2mRunsInterruptsToneAndPlanes)
{
    prepare();
    start("bashkiria");
    AddressableDevice* as = platform->getCpu()->getAddrSpace();
    for (size_t i = 0; i < sizeof c_main; i++)
        as->writeByte(int(0x8000 + i), c_main[i]);
    for (size_t i = 0; i < sizeof c_handlers; i++)
        as->writeByte(int(0x9000 + i), c_handlers[i]);
    dynamic_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0x8000);
    run(0.1);
    int frames = peek(0x9100), ticks = peek(0x9101);
    run(1.0);
    // A frame every 312 lines of 64 us (50.08 Hz) and a timer interrupt every 10 ms.
    EXPECT_NEAR(peek(0x9100) - frames, 50, 1);
    EXPECT_NEAR(peek(0x9101) - ticks, 100, 2);

    // The tone: counter 1 toggles at 2 kHz (a 1 kHz square wave); RTS high stops it (the
    // gate low holds the output high).
    auto* pit = dynamic_cast<Pit8253*>(EmuObject::findObj("bashkiria.pit"));
    ASSERT_NE(pit, nullptr);
    auto edges = [&](bool& last) {
        int n = 0;
        for (int i = 0; i < 200; i++) {
            run(0.00005);
            Pit8253Counter* c1 = pit->getCounter(1);
            c1->updateState();
            n += c1->getOut() != last;
            last = c1->getOut();
        }
        return n;
    };
    bool level = pit->getOut(1);
    EXPECT_NEAR(edges(level), 20, 1); // 10 ms
    platform->getCpu()->getIoAddrSpace()->writeByte(0x11, 0x20);
    run(0.001);
    level = pit->getOut(1);
    EXPECT_EQ(edges(level), 0);
    EXPECT_TRUE(level);

    // Picture line 0 shows row 8 (the scroll): pixels 0-7 take bit 0 to 7 of both planes.
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    ASSERT_EQ(frame.width, 384);
    const uint32_t expected[8] = {0xFFFFFF, 0xFFFFFF, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x000000, 0x000000};
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(frame.pixelData[k], expected[k]) << k;
    savePicture("bashkiria2m-test-program.png");
}

namespace {

struct B2mFixture : EmulationFixture {
    std::unique_ptr<Ram> ram;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        ram.reset(new Ram(0x10000));
        ram->setName("ram");
    }
    void TearDown() override
    {
        ram.reset();
        EmulationFixture::TearDown();
    }
};

} // namespace

TEST_F(B2mFixture, PaletteLevelsAreWrittenInverted)
{
    Bashkiria2mRenderer renderer;
    renderer.setName("renderer");
    ASSERT_TRUE(renderer.setProperty("screenMemory", EmuValuesList("ram")));
    Bashkiria2mPalette palette;
    ASSERT_TRUE(palette.setProperty("crtRenderer", EmuValuesList("renderer")));
    palette.writeByte(4, 0x00); // entry 0: white
    palette.writeByte(1, 0xFF); // entry 1: black
    palette.writeByte(2, 0xE4); // entry 2: w = 1B: grey FFFFFF; red B4, green 5A, blue 00
    // Line 0 of page 0, column 0: pixel 0 index 0, pixel 1 index 1, pixel 2 index 2.
    ram->getDataPtr()[0x1000] = 0x02;
    ram->getDataPtr()[0x5000] = 0x04;
    // The 256 picture lines, the retrace, and the end of the frame: a step each.
    auto nextFrame = [&renderer] {
        for (int i = 0; i < 258; i++)
            renderer.operate();
    };
    nextFrame();
    EmuPixelData frame = renderer.getPixelData();
    EXPECT_EQ(frame.pixelData[0], 0xFFFFFFu);
    EXPECT_EQ(frame.pixelData[1], 0x000000u);
    EXPECT_EQ(frame.pixelData[2], 0xB45A00u);
    renderer.toggleColorMode();
    nextFrame();
    frame = renderer.getPixelData();
    EXPECT_EQ(frame.pixelData[0], 0xFFFFFFu);
    EXPECT_EQ(frame.pixelData[1], 0x000000u);
    EXPECT_EQ(frame.pixelData[2], 0xFFFFFFu);
    EXPECT_EQ(renderer.getPropertyStringValue("crtMode"), "384×256@50.08Hz");

    // The scroll is taken over at the end of a frame; rows wrap within 256: with FC, line 4
    // shows row 0, whose pixel 0 now has index 2 (grey FFFFFF), and line 0 row FC (index 0,
    // now black).
    palette.writeByte(0, 0xFF);
    ram->getDataPtr()[0x1000] = 0x00;
    ram->getDataPtr()[0x5000] = 0x01;
    renderer.setScrollLatch(0xFC);
    nextFrame();
    EXPECT_EQ(renderer.getPixelData().pixelData[0], 0xFFFFFFu) << "not yet scrolled";
    nextFrame();
    frame = renderer.getPixelData();
    EXPECT_EQ(frame.pixelData[4 * 384], 0xFFFFFFu);
    EXPECT_EQ(frame.pixelData[0], 0x000000u);

    Ram small(0xFFFF);
    small.setName("small");
    EXPECT_FALSE(renderer.setProperty("screenMemory", EmuValuesList("small")));
}

TEST_F(B2mFixture, KeyboardMemorySelectsRowsByAddress)
{
    Bashkiria2mKeyboard kbd;
    kbd.setName("kbd");
    Bashkiria2mKbdMem mem;
    EXPECT_EQ(mem.readByte(0x01), 0xFF); // no keyboard linked
    ASSERT_TRUE(mem.setProperty("kbd", EmuValuesList("kbd")));
    for (EmuKey key : {EmuKey::Pad7, EmuKey::Home, EmuKey::U, EmuKey::F1})
        kbd.processKey(key, true);
    EXPECT_EQ(mem.readByte(0x0101), 0x41);      // row 8
    EXPECT_EQ(mem.readByte(0x0001), 0x01);      // row 0
    EXPECT_EQ(mem.readByte(0x0104), 0x80);      // row 10
    EXPECT_EQ(mem.readByte(0x0000), 0x00);
    kbd.resetKeys();
    EXPECT_EQ(mem.readByte(0x0101), 0x00);
}

TEST_F(B2mFixture, LayoutHasNoJcukenAndTypesDigitsWithShift)
{
    Bashkiria2mKbdLayout layout;
    ASSERT_TRUE(layout.setProperty("layout", EmuValuesList("smart")));
    EXPECT_FALSE(layout.setProperty("layout", EmuValuesList("jcuken")));
    EXPECT_EQ(layout.getPropertyStringValue("layout"), "smart");
    EXPECT_EQ(layout.getPropertyStringValue("layouts"), "qwerty smart"); // what the settings offer
    bool shift = false, cyrillic = false, ctrl = false;
    EXPECT_EQ(layout.translateUnicodeKey('1', PalKeyCode::Digit1, shift, cyrillic, ctrl), EmuKey::Digit1);
    EXPECT_TRUE(shift);
    EXPECT_EQ(layout.translateUnicodeKey('!', PalKeyCode::Digit1, shift, cyrillic, ctrl), EmuKey::Digit1);
    EXPECT_FALSE(shift);
    EXPECT_EQ(layout.translateUnicodeKey(0x0436, PalKeyCode::None, shift, cyrillic, ctrl), EmuKey::LeftBracket);
    EXPECT_TRUE(cyrillic);
    EXPECT_EQ(layout.translateKey(PalKeyCode::Up), EmuKey::Up);
    ASSERT_TRUE(layout.setProperty("upAsNumpad5", EmuValuesList("yes")));
    EXPECT_EQ(layout.translateKey(PalKeyCode::Up), EmuKey::Menu);
    EXPECT_EQ(layout.getPropertyStringValue("upAsNumpad5"), "yes");
}

// A palette entry, the screen page or the picture memory changed between two lines shows
// from the next line on; the lines drawn before keep what they showed. The scroll written
// during a frame waits for the next one.
TEST_F(B2mFixture, ChangesWithinAFrameShowFromTheNextLine)
{
    Bashkiria2mRenderer renderer;
    renderer.setName("renderer");
    ASSERT_TRUE(renderer.setProperty("screenMemory", EmuValuesList("ram")));
    // Every line of page 0 has pixel 0 of index 1, of page 1 index 2.
    for (int line = 0; line < 256; line++) {
        ram->getDataPtr()[0x1000 + line] = 0x01;
        ram->getDataPtr()[0x9000 + line + 0x4000] = 0x01;
    }
    renderer.setPalette(1, 0xF3); // w = 0C: red FF
    renderer.setPalette(2, 0xCF); // w = 30: green FF
    struct Change { int beforeLine; const char* what; } changes[] = {
        {64, "palette"}, {128, "page"}, {192, "memory"}, {200, "scroll"},
    };
    size_t next = 0;
    for (int step = 0; step < 258; step++) {
        if (next < std::size(changes) && step == changes[next].beforeLine) {
            std::string what = changes[next++].what;
            if (what == "palette")
                renderer.setPalette(1, 0x3F); // w = C0: blue FF
            else if (what == "page")
                renderer.setScreenPage(1);
            else if (what == "memory")
                for (int line = 192; line < 256; line++)
                    ram->getDataPtr()[0x9000 + line + 0x4000] = 0x00;
            else
                renderer.setScrollLatch(0x80);
        }
        renderer.operate();
    }
    EmuPixelData frame = renderer.getPixelData();
    ASSERT_EQ(frame.width, 384);
    struct Row { int line; uint32_t pixel0; } rows[] = {
        {0, 0xFF0000}, {63, 0xFF0000}, {64, 0x0000FF}, {127, 0x0000FF},
        {128, 0x00FF00}, {191, 0x00FF00}, {192, 0x000000}, {255, 0x000000},
    };
    for (const Row& r : rows)
        EXPECT_EQ(frame.pixelData[size_t(r.line) * 384], r.pixel0) << "line " << r.line;
    // With the visible area the same picture sits inside its border.
    renderer.toggleCropping();
    for (int step = 0; step < 258; step++)
        renderer.operate();
    frame = renderer.getPixelData();
    ASSERT_EQ(frame.width, 417);
    EXPECT_EQ(frame.pixelData[size_t(10 + 130) * 417 + 21], 0x00FF00u); // scrolled by 80: line 130 shows row 2
    EXPECT_EQ(frame.pixelData[size_t(10 + 130) * 417 + 20], 0x000000u);
}

// The ROM socket takes the 8 KiB image of the known dumps, or a 2 KiB one, without a word;
// a shorter image is reported. Memory map 0 reads the socket at 0000-1FFF and the keyboard
// at 2000-23FF; writes there reach the RAM beneath.
TEST_F(MachineFixture, Bashkiria2mRomSocketTakesEightOrTwoKiB)
{
    struct Case { int size; bool reported; int at07FF, at0800, at1FFF; } cases[] = {
        {0x2000, false, 0x07, 0x08, 0x1F},
        {0x0800, false, 0x07, 0xFF, 0xFF},
        {0x0400, true, 0xFF, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        prepare();
        std::string image;
        for (int i = 0; i < c.size; i++)
            image += char(i >> 8); // each byte its address's high byte
        putFile("bashkiria2m/b2m.rom", image);
        start("bashkiria");
        EXPECT_EQ(TestHost::logText().find("ROM image too short: " + base + "bashkiria2m/b2m.rom") != std::string::npos,
                  c.reported)
            << TestHost::logText();
        EXPECT_EQ(peek(0x07FF), c.at07FF);
        EXPECT_EQ(peek(0x0800), c.at0800);
        EXPECT_EQ(peek(0x1FFF), c.at1FFF);
        auto* keyboard = dynamic_cast<Bashkiria2mKeyboard*>(EmuObject::findObj("bashkiria.keyboard"));
        ASSERT_NE(keyboard, nullptr);
        keyboard->processKey(EmuKey::A, true); // row 0 bit 1
        EXPECT_EQ(peek(0x2001), 0x02);
        EXPECT_EQ(peek(0x2101), 0x00); // rows 8-10
        keyboard->processKey(EmuKey::A, false);
        AddressableDevice* as = platform->getCpu()->getAddrSpace();
        as->writeByte(0x1234, 0x5A);
        auto* ram = dynamic_cast<Ram*>(EmuObject::findObj("bashkiria.ram"));
        ASSERT_NE(ram, nullptr);
        EXPECT_EQ(ram->getDataPtr()[0x1234], 0x5A);
        EXPECT_EQ(peek(0x1234), c.at1FFF == 0x1F ? 0x12 : 0xFF) << "the socket's, not the RAM's";
    }
}
