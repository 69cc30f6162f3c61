/*
 * Checks parts of the RK machines in isolation: objects are built on the stack and wired by hand,
 * with no ROM, font file or configuration. Renderers are asked for colours, switches and symbols
 * directly, or are fed by a CrtRig whose screen bytes the test puts in place. Keyboards take
 * processKey calls and are read through an active-low row mask, either straight or behind an 8255
 * circuit that finds its keyboard by object name. Names must therefore be set before the property
 * that refers to them, and attach calls come before the frames or port accesses that rely on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/io/Ppi8255.h"
#include "machines/rk/Rk86.h"
#include "tests/devices/DeviceTestSupport.h"
#include "tests/support/EmulationFixture.h"

namespace {

using RkFixture = EmulationFixture;

// The switches a colour mode sets in the base renderer.
struct RendererProbe : Rk86Renderer {
    // True only when both shifts are on, so a mode that set just one of them would read as
    // unshifted.
    bool shifted() const { return shiftHglt && shiftGpa; }
    bool reverse() const { return useRvv; }
    bool latch() const { return ltenLatch; }
};

} // namespace

TEST_F(RkFixture, ColourModesGiveTheForegroundFromTheAttributes)
{
    Rk86Renderer renderer;
    // In color1 the attributes add light: hglt red, gpa0 green, gpa1 blue, so gpa0 with hglt gives
    // 0xFFFF00; with none set the text is grey, not black. In color2 and color3 a set attribute
    // removes a component from white: gpa0 takes red away in color2 (0x00FFFF) but blue in color3
    // (0xFFFF00).
    struct Case { const char* mode; bool gpa0, gpa1, hglt; uint32_t fg; } cases[] = {
        {"color1", 0, 0, 0, 0xC0C0C0}, {"color1", 0, 0, 1, 0xFF0000}, {"color1", 1, 0, 0, 0x00FF00},
        {"color1", 1, 0, 1, 0xFFFF00}, {"color1", 0, 1, 0, 0x0000FF}, {"color1", 0, 1, 1, 0xFF00FF},
        {"color1", 1, 1, 0, 0x00FFFF}, {"color1", 1, 1, 1, 0xFFFFFF}, {"color2", 1, 1, 1, 0x000000},
        {"color2", 0, 0, 0, 0xFFFFFF}, {"color2", 1, 0, 0, 0x00FFFF}, {"color3", 0, 0, 1, 0x00FFFF},
        {"color3", 1, 0, 0, 0xFFFF00}, {"original", 1, 1, 1, 0xC0C0C0}, {"mono", 0, 1, 0, 0xC0C0C0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList(c.mode)));
        EXPECT_EQ(renderer.getCurFgColor(c.gpa0, c.gpa1, c.hglt), c.fg)
            << c.mode << " " << c.gpa0 << c.gpa1 << c.hglt;
        EXPECT_EQ(renderer.getCurBgColor(c.gpa0, c.gpa1, c.hglt), 0u);
    }
}

TEST_F(RkFixture, ColourModesSetTheRendererSwitches)
{
    RendererProbe renderer;
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "color1");
    struct Case { const char* mode; bool shifted, reverse, latch; } cases[] = {
        {"original", true, false, true}, {"mono", true, true, false},   {"color1", true, true, false},
        {"color2", true, true, false},   {"color3", false, true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList(c.mode)));
        EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), c.mode);
        EXPECT_EQ(renderer.shifted(), c.shifted) << c.mode;
        EXPECT_EQ(renderer.reverse(), c.reverse) << c.mode;
        EXPECT_EQ(renderer.latch(), c.latch) << c.mode;
    }
    // A refused value must leave the mode as it was, here color3 from the last pass of the loop.
    EXPECT_FALSE(renderer.setProperty("colorMode", EmuValuesList("color4")));
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "color3");
    // There are five modes, so five toggles come back to color3 and the sixth shows that the cycle
    // wraps from color3 to original.
    for (int i = 0; i < 5; i++)
        renderer.toggleColorMode();
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "color3");
    renderer.toggleColorMode();
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "original");
    // Codes go to Unicode: 0x61 is the Cyrillic capital A, and 0x24 the currency sign instead of
    // ASCII's dollar.
    EXPECT_EQ(renderer.getUnicodeSymbol(0x61, false, false, false), 0x0410u);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x24, false, false, false), 0x00A4u);
}

TEST_F(RkFixture, RkKeyboardMatrix)
{
    RkKeyboard keyboard;
    keyboard.processKey(EmuKey::Home, true);
    keyboard.processKey(EmuKey::Tab, true);
    keyboard.processKey(EmuKey::Space, true);
    keyboard.setMatrixMask(0xFF);
    EXPECT_EQ(keyboard.getMatrixData(), 0xFF) << "no row selected";
    keyboard.setMatrixMask(0xFE);
    EXPECT_EQ(keyboard.getMatrixData(), 0xFE);
    // Selected rows are combined into one byte, where a clear bit is a pressed key. Adding row 1
    // clears no further bit, as Tab shares bit 0 with Home.
    keyboard.setMatrixMask(0xFC); // rows 0 and 1
    EXPECT_EQ(keyboard.getMatrixData(), 0xFE);
    keyboard.setMatrixMask(0x7F);
    EXPECT_EQ(keyboard.getMatrixData(), 0x7F) << "Space is row 7 bit 7";

    keyboard.processKey(EmuKey::Shift, true);
    EXPECT_EQ(keyboard.getCtrlKeys(), 0xDF);
    EXPECT_EQ(keyboard.getMatrixData(), 0x7F) << "Shift is no matrix key";
    keyboard.processKey(EmuKey::F6, true); // no such key
    keyboard.processKey(EmuKey::A, false); // never pressed
    // A zero mask selects the eight rows together: Home clears bit 0 and Space bit 7, giving 0x7E.
    // F6 and the release of A leave no trace.
    keyboard.setMatrixMask(0x00);
    EXPECT_EQ(keyboard.getMatrixData(), 0x7E);

    keyboard.resetKeys();
    keyboard.setMatrixMask(0x00);
    EXPECT_EQ(keyboard.getMatrixData(), 0xFF);
    EXPECT_EQ(keyboard.getCtrlKeys(), 0xFF);
}

TEST_F(RkFixture, RkKeyboardMatrixKinds)
{
    // The same key can land elsewhere in another matrix: RusLat clears control bit 7 for rk (0x7F)
    // but bit 4 for partner (0xEF). Both mikro80 rows read data bit 7 low; Home clears bit 6 as
    // well (0x3F), while Ctrl clears control bit 1 (0xFD).
    struct Case { const char* kind; EmuKey key; uint8_t mask; uint8_t data; uint8_t ctrl; } cases[] = {
        {"rk", EmuKey::RusLat, 0x00, 0xFF, 0x7F},      {"partner", EmuKey::RusLat, 0x00, 0xFF, 0xEF},
        {"mikrosha", EmuKey::Shift, 0x00, 0xFF, 0x7F}, {"mikrosha", EmuKey::Backspace, 0x7F, 0x7F, 0xFF},
        {"mikro80", EmuKey::Home, 0x7F, 0x3F, 0xFF},   {"mikro80", EmuKey::Ctrl, 0x00, 0x7F, 0xFD},
    };
    for (const Case& c : cases) {
        RkKeyboard keyboard;
        ASSERT_TRUE(keyboard.setProperty("matrix", EmuValuesList(c.kind)));
        keyboard.processKey(c.key, true);
        keyboard.setMatrixMask(c.mask);
        EXPECT_EQ(keyboard.getMatrixData(), c.data) << c.kind;
        EXPECT_EQ(keyboard.getCtrlKeys(), c.ctrl) << c.kind;
    }
    RkKeyboard keyboard;
    EXPECT_FALSE(keyboard.setProperty("matrix", EmuValuesList("zx")));
}

TEST_F(RkFixture, KrKeyboardSwapsNumpadKeysAndFoldsColumns)
{
    KrKeyboard keyboard;
    keyboard.processKey(EmuKey::NumSlash, true);
    keyboard.setMatrixMask(0x7F);
    EXPECT_EQ(keyboard.getMatrixData(), 0xFFFD) << "row 7 column 1";
    keyboard.setMatrixMask(0xFE);
    EXPECT_EQ(keyboard.getMatrixData(), 0xFFFF);
    // The mask is still 0xFE, so the new key shows without selecting the row again.
    keyboard.processKey(EmuKey::NumEnter, true);
    EXPECT_EQ(keyboard.getMatrixData(), 0xFFFE) << "row 0 column 0";

    Kr03Ppi8255Circuit circuit;
    KrKeyboard kr;
    kr.setName("kbd");
    ASSERT_TRUE(circuit.setProperty("keyboard", EmuValuesList("kbd")));
    kr.processKey(EmuKey::RightBracket, true); // row 1, column 10
    // Port A carries the row mask: 0xFD has bit 1 low, which selects row 1 for both bracket keys.
    circuit.setPortA(0xFD);
    EXPECT_EQ(circuit.getPortB() & 0x07, 0x00);
    kr.processKey(EmuKey::RightBracket, false);
    kr.processKey(EmuKey::LeftBracket, true); // row 1, column 9
    EXPECT_EQ(circuit.getPortB() & 0x07, 0x02);
    EXPECT_EQ(circuit.getPortC(), 0x00) << "no tape playing";
}

namespace {

// Keeps the tape levels in the order they arrive, so a test can compare the whole sequence.
struct TapeCore : PlatformCore {
    std::vector<bool> levels;
    void tapeOut(bool isActive) override { levels.push_back(isActive); }
};

} // namespace

TEST_F(RkFixture, RkCircuitReadsKeysAndDrivesTheTape)
{
    RkKeyboard keyboard;
    keyboard.setName("kbd");
    RkPpi8255Circuit circuit;
    circuit.setName("circuit");
    ASSERT_TRUE(circuit.setProperty("rkKeyboard", EmuValuesList("kbd")));
    // The name exists but belongs to an object that is no keyboard. The refusal must not drop the
    // link made above, since Digit3 is read through it below.
    EXPECT_FALSE(circuit.setProperty("rkKeyboard", EmuValuesList("circuit")));
    TapeCore core;
    circuit.attachCore(&core);
    circuit.init();

    Ppi8255 ppi;
    ppi.attachPpi8255Circuit(&circuit);
    ppi.writeByte(3, 0x8A); // A out, B in, C high in, C low out: the RK-86 monitor's setting
    ppi.writeByte(0, 0xFB); // row 2
    keyboard.processKey(EmuKey::Digit3, true);
    EXPECT_EQ(ppi.readByte(1), 0xF7);
    keyboard.processKey(EmuKey::Shift, true);
    // 0xCF has two bits low: bit 5 for Shift and bit 4 for the idle tape input.
    EXPECT_EQ(circuit.getPortC(), 0xCF) << "Shift held, no tape input";
    EXPECT_EQ(ppi.readByte(2) & 0xF0, 0xC0);
    EXPECT_EQ(circuit.getPortA(), 0xFF);

    // Earlier port setup may have reported levels too; only the next two writes are to be
    // compared.
    core.levels.clear();
    ppi.writeByte(2, 0x01);
    // With bit 7 clear, a control byte changes a single bit of port C: bits 3-1 number it and bit
    // 0 is its new value. The tape must follow this route as well as a plain write to port C.
    ppi.writeByte(3, 0x00); // bit 0 reset
    EXPECT_EQ(core.levels, std::vector<bool>({true, false}));
}

TEST_F(RkFixture, RamFontIsLoadedThroughTheScreen)
{
    CrtRig rig(16000000 / 12, 16000000 / 9);
    RkRamFontRenderer renderer;
    renderer.attachCrt(&rig.crt);
    // The fifth argument is the underline line, which picks the glyph line to be loaded: here 3,
    // so the byte for 'Z' goes to 90 x 8 + 3 = 723.
    rig.program(78, 30, 1, 10, 3, 0x00, 8);
    // Triples of glyph byte, marker and target character. 0xC0 is a character attribute
    // with bits 3-2 clear: a marker; 0xC4 is not.
    rig.put(0, 0, "\x2A\xC0Z");
    rig.put(1, 0, "\x15\xC4Y");
    rig.runFrames(2.5);
    renderer.renderFrame();
    renderer.getPixelData();
    const std::vector<uint8_t>& font = renderer.getRamFont();
    ASSERT_EQ(font.size(), 2048u);
    EXPECT_EQ(font['Z' * 8 + 3], 0x2A);
    EXPECT_EQ(font['Y' * 8 + 3], 0xFF) << "0xC4 has bit 2 set: no marker";
    EXPECT_EQ(font[1024], 0x55) << "the second half starts as a pattern";

    // Underline line 12 (beyond the 8-line glyphs), second half (a GPA0 field) and the
    // last character: 1024 + 127 x 8 + 12 lies past the buffer, and nothing is written.
    rig.program(78, 30, 1, 16, 12, 0x00, 8, 1);
    // A field attribute acts on the characters after it, so 0x84 has to stand before the triple.
    rig.put(0, 0, "\x84\x2A\xC0\x7F");
    rig.runFrames(2.5);
    renderer.renderFrame();
    renderer.getPixelData();
    EXPECT_EQ(renderer.getRamFont().size(), 2048u);
}

TEST_F(RkFixture, RivezirerBrightnessBits)
{
    // Puts a font straight into the renderer, so no file is needed.
    struct Probe : RkRivezirerRenderer {
        void setFont(std::vector<uint8_t> font) { m_font = std::move(font); }
    } renderer;
    std::vector<uint8_t> font(2048, 0xFF);
    // The top two bits set the brightness and the lower six are pixels, bit 5 leftmost, lit when
    // 0. 0x1F clears bit 5, so px[0] is lit and px[1] is background.
    font['A' * 8 + 2] = 0x40 | 0x1F; // bright lit, dim background, leftmost pixel lit
    font[1024 + 'A' * 8 + 2] = 0x80 | 0x3E;
    renderer.setFont(font);
    uint32_t px[6];
    renderer.customDrawSymbolLine(px, 'A', 2, false, false, false, false, false, false);
    EXPECT_EQ(px[0], 0xFFFFFFu);
    EXPECT_EQ(px[1], 0x404040u);
    // The fourth flag selects the second half of the font, where 0x3E lights only the rightmost
    // pixel, in normal grey on black.
    renderer.customDrawSymbolLine(px, 'A', 2, false, false, false, true, false, false);
    EXPECT_EQ(px[5], 0xC0C0C0u);
    EXPECT_EQ(px[0], 0x000000u);
    // Pixel 3 is background in this glyph (bit 2 is 1). The first flag lights it all the same; the
    // second, below, makes it black instead of the dim 0x404040.
    renderer.customDrawSymbolLine(px, 'A', 2, true, false, false, false, false, false);
    EXPECT_EQ(px[3], 0xFFFFFFu);
    renderer.customDrawSymbolLine(px, 'A', 2, false, true, false, false, false, false);
    EXPECT_EQ(px[3], 0x000000u);
}

TEST_F(RkFixture, CoreBuildsTheFrameAtVerticalRetrace)
{
    CrtRig rig(16000000 / 12, 16000000 / 9);
    Rk86Renderer renderer;
    renderer.attachCrt(&rig.crt);
    Rk86Core core;
    core.attachCrtRenderer(&renderer);
    // The retrace travels from the CRT to the core and on to the renderer. The test never calls
    // renderFrame itself, so a frame number of 1 or more shows that the core did.
    rig.crt.attachCore(&core);
    rig.program(78, 30, 1, 10, 9, 0x80, 8);
    rig.runFrames(3.5);
    EmuPixelData data = renderer.getPixelData();
    EXPECT_GE(data.frameNo, 1);
    EXPECT_EQ(data.width, 78 * 6);
    EXPECT_EQ(data.height, 300);
    core.draw(); // no window: nothing to draw into
    core.vrtc(false);
}
