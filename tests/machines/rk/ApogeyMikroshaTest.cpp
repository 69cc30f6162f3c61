/*
 * Checks the Apogey and Mikrosha video, keyboard and sound classes by driving them directly,
 * without starting a whole machine. Where objects work together, each target first gets a name
 * with setName, and setProperty then links the user to it by that name, so the naming has to come
 * first. Input goes in through port setters, key events or attribute flags, and the result is read
 * back from the object at the other end of the link.
 */
#include <gtest/gtest.h>

#include <string>

#include "devices/io/Pit8253.h"
#include "host/test/TestHost.h"
#include "machines/rk/Apogey.h"
#include "machines/rk/Mikrosha.h"
#include "tests/support/EmulationFixture.h"

using ApogeyMikroshaFixture = EmulationFixture;

TEST_F(ApogeyMikroshaFixture, ApogeyColoursFromTheInvertedAttributes)
{
    ApogeyRenderer renderer;
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "color");
    // In colour mode a low attribute switches its channel on: gpa0 blue, gpa1 green, hglt red. So
    // 1, 0, 1 gives 0x00FF00 and all three low give white. Grayscale turns the same single
    // channels into 0x58, 0xC5 and 0x82 levels.
    struct Case { const char* mode; bool gpa0, gpa1, hglt; uint32_t fg; } cases[] = {
        {"color", 1, 1, 1, 0x000000},     {"color", 0, 0, 0, 0xFFFFFF},     {"color", 1, 0, 1, 0x00FF00},
        {"color", 1, 1, 0, 0xFF0000},     {"color", 0, 1, 1, 0x0000FF},     {"grayscale", 1, 1, 1, 0x000000},
        {"grayscale", 0, 0, 0, 0xFFFFFF}, {"grayscale", 0, 1, 1, 0x585858}, {"grayscale", 1, 1, 0, 0x828282},
        {"grayscale", 1, 0, 1, 0xC5C5C5},
        {"mono", 0, 0, 1, 0xFFFFFF},      {"mono", 1, 1, 0, 0xC0C0C0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList(c.mode)));
        EXPECT_EQ(renderer.getCurFgColor(c.gpa0, c.gpa1, c.hglt), c.fg) << c.mode << c.gpa0 << c.gpa1 << c.hglt;
        EXPECT_EQ(renderer.getCurBgColor(c.gpa0, c.gpa1, c.hglt), 0u);
    }
    // A refused value must leave the mode alone. The expected "mono" is what the last table row
    // set, so the order of the rows matters here.
    EXPECT_FALSE(renderer.setProperty("colorMode", EmuValuesList("color1")));
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "mono");
    // Three toggles bring the mode back to where it began, so the cycle has three steps; a fourth
    // shows that colour follows mono.
    for (int i = 0; i < 3; i++)
        renderer.toggleColorMode();
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "mono");
    renderer.toggleColorMode();
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "color");
}

TEST_F(ApogeyMikroshaFixture, ApogeyInteSelectsTheSecondFont)
{
    TestHost::useTempBasePath();
    std::string font(2048, '\0');
    // The file holds two sets of 1024 bytes. This marks the first byte of the second one, so
    // element 0 of the returned pointer tells which set is in use.
    font[1024] = 1;
    TestHost::writeFile("font.bin", font);
    ApogeyRenderer renderer;
    renderer.setName("renderer");
    ASSERT_TRUE(renderer.setProperty("font", EmuValuesList("font.bin")));
    ApogeyCore core;
    ASSERT_TRUE(core.setProperty("crtRenderer", EmuValuesList("renderer")));
    EXPECT_EQ(renderer.getCurFontPtr(false, false, false)[0], 0);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x41, false, false, false), 0x41u);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x7F, false, false, false), 0x2592u);
    core.inte(true);
    EXPECT_EQ(renderer.getCurFontPtr(false, false, false)[0], 1);
    // The second set has no letters: every code but 0 copies as a dot.
    EXPECT_EQ(renderer.getUnicodeSymbol(0x41, false, false, false), 0xB7u);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x00, false, false, false), 0x20u);
    core.inte(false);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x41, false, false, false), 0x41u);
    // A font with only one set is refused.
    TestHost::writeFile("short.bin", std::string(1024, '\0'));
    // A good font is already loaded, so the null pointer shows that the refused file also drops
    // the earlier font.
    renderer.setProperty("font", EmuValuesList("short.bin"));
    EXPECT_EQ(renderer.getCurFontPtr(false, false, false), nullptr);
}

TEST_F(ApogeyMikroshaFixture, MikroshaSecondSetCopiesAsLowerCase)
{
    MikroshaRenderer renderer;
    EXPECT_EQ(renderer.getUnicodeSymbol(0x1E, false, false, false), 0x25CFu);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x7F, false, false, false), 0x042Au);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x41, false, false, false), 0x41u);
    EXPECT_EQ(renderer.getUnicodeSymbol(0x24, false, false, false), 0xA4u);
    // The same codes now read differently: 0x41 was a Latin A and becomes the Cyrillic small
    // letter 0x0430, while 0x24 turns from 0xA4 into a plain dollar sign.
    renderer.setFontSelect(1);
    struct Case { uint8_t code; uint32_t symbol; } cases[] = {
        {0x40, 0x044E}, {0x41, 0x0430}, {0x5E, 0x0447}, {0x5F, 0x2588}, {0x7F, 0x2587},
        {0x24, '$'},    {0x01, 0x251B}, {0x1D, 0x273F}, {0x61, 0x0410}, {0x30, '0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderer.getUnicodeSymbol(c.code, false, false, false), c.symbol) << int(c.code);
    EXPECT_EQ(renderer.getCurFgColor(true, true, true), 0xC0C0C0u);
}

TEST_F(ApogeyMikroshaFixture, MikroshaKeyboardRowsGoThroughPortB)
{
    RkKeyboard keyboard;
    keyboard.setName("keyboard");
    ASSERT_TRUE(keyboard.setProperty("matrix", EmuValuesList("mikrosha")));
    MikroshaPpi8255Circuit circuit;
    ASSERT_TRUE(circuit.setProperty("rkKeyboard", EmuValuesList("keyboard")));
    keyboard.processKey(EmuKey::Space, true); // row 0, bit 0
    circuit.setPortA(0xFE);
    EXPECT_EQ(circuit.getPortA(), 0xFF) << "a row mask on port A selects nothing";
    // The clear bit 0 selects row 0, where Space pulls bit 0 of port A low, hence 0xFE. Port B
    // itself still reads 0xFF, not the mask written.
    circuit.setPortB(0xFE);
    EXPECT_EQ(circuit.getPortA(), 0xFE);
    EXPECT_EQ(circuit.getPortB(), 0xFF);
}

TEST_F(ApogeyMikroshaFixture, MikroshaSpeakerFollowsCounter2OnlyWhileGated)
{
    Pit8253 pit;
    pit.setName("pit");
    pit.setFrequency(2000000);
    MikroshaPit8253SoundSource source;
    source.setName("source");
    ASSERT_TRUE(source.setProperty("pit", EmuValuesList("pit")));
    MikroshaPpi8255Circuit circuit;
    ASSERT_TRUE(circuit.setProperty("pit", EmuValuesList("pit")));
    ASSERT_TRUE(circuit.setProperty("pitSoundSource", EmuValuesList("source")));
    // Counter 2 in mode 3 with a count of 4: a square wave of 2 us.
    pit.writeByte(3, 0xB6);
    // 0xB6 asks for the low byte and then the high byte, so the count is complete only after the
    // zero is written too.
    pit.writeByte(2, 4);
    pit.writeByte(2, 0);
    circuit.setPortC(0x04); // counter gate on, speaker gate off
    emulation->exec(16000);
    EXPECT_EQ(source.calcValue(), 0);
    circuit.setPortC(0x06);
    emulation->exec(16000);
    int value = source.calcValue();
    // A half-time signal should land near the middle of this range, about 0x2000; the wide bounds
    // leave room for where the sampling starts and ends within a wave.
    EXPECT_GT(value, 0x1000);
    EXPECT_LT(value, 0x3000) << "half the time high";
    circuit.setPortC(0x04);
    emulation->exec(16000);
    EXPECT_EQ(source.calcValue(), 0);
}

TEST_F(ApogeyMikroshaFixture, KristaLayoutMovesTheFunctionKeys)
{
    KristaKbdLayout layout;
    // Function keys shift down by one, F2 acting as F1 and F6 as F5, which leaves F1 with nothing
    // to press.
    EXPECT_EQ(layout.translateKey(PalKeyCode::F1), EmuKey::None);
    EXPECT_EQ(layout.translateKey(PalKeyCode::F2), EmuKey::F1);
    EXPECT_EQ(layout.translateKey(PalKeyCode::F6), EmuKey::F5);
    EXPECT_EQ(layout.translateKey(PalKeyCode::A), EmuKey::A);
    EXPECT_EQ(layout.translateKey(PalKeyCode::PageUp), EmuKey::ClearScreen);
}
