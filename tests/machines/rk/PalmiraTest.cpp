// The Palmira, whose firmware is not known to us, from its configuration with a small
// monitor of the test's own: it sets the register, programs the 8275 and the 8257 as the
// RK-86 monitor does (16 scan lines a row) and writes a line of text.

#include "tests/machines/MachineFixture.h"

#include "machines/rk/Palmira.h"

namespace {

std::string testMonitor()
{
    const uint8_t code[] = {
        0x31, 0xCF, 0x76,             // LXI SP,76CF
        0xAF, 0x32, 0x00, 0xF0,       // XRA A; STA F000 (register 0: ROM font 0, banks 0 and 1)
        0x21, 0x01, 0xC0, 0x36, 0x00, // LXI H,C001; MVI M,0 (reset)
        0x2B, 0x36, 0x4D, 0x36, 0x1D, // DCX H; 78 characters, 30 rows
        0x36, 0xFF, 0x36, 0x93,       // 16 lines a row, underline on 15
        0x23, 0x36, 0x27,             // INX H; MVI M,27 (start display)
        0x21, 0x08, 0xE0, 0x36, 0x80, // LXI H,E008; MVI M,80
        0x2E, 0x04, 0x36, 0xD0, 0x36, 0x76, // channel 2 from 76D0
        0x2C, 0x36, 0x23, 0x36, 0x49, // 2340 bytes, written
        0x2E, 0x08, 0x36, 0xA4,       // mode A4
        0x21, 0xD0, 0x76,             // LXI H,76D0
        0x11, 0x00, 0xF9,             // LXI D,F900 (the text)
        0x1A, 0xB7, 0xCA, 0x3D, 0xF8, // t: LDAX D; ORA A; JZ done
        0x77, 0x23, 0x13, 0xC3, 0x32, 0xF8, // MOV M,A; INX H; INX D; JMP t
        0xC3, 0x3D, 0xF8,             // done: JMP done
    };
    std::string rom(2048, '\0');
    for (size_t i = 0; i < sizeof code; i++)
        rom[i] = char(code[i]);
    const std::string text = "PALMIRA";
    rom.replace(0x100, text.size(), text);
    return rom;
}

// Font 0 lights the left half of every line of every glyph but the blank, font 1 the right
// half (bit 7 is the leftmost dot; stored inverted: a 0 bit is lit).
std::string testFont()
{
    std::string font(4096, char(0xFF));
    for (int chr = 0x21; chr < 0x80; chr++)
        for (int line = 0; line < 16; line++) {
            font[size_t(chr * 16 + line)] = char(0x0F);
            font[size_t(2048 + chr * 16 + line)] = char(0xF0);
        }
    return font;
}

struct PalmiraFixture : MachineFixture {
    void SetUp() override
    {
        prepare();
        putFile("palmira/palmira.rom", testMonitor());
        putFile("palmira/palmira.fnt", testFont());
        start("palmira");
        run(0.5);
    }
    uint32_t pixel(int x, int y)
    {
        EmuPixelData frame = platform->getRenderer()->getPixelData();
        return frame.pixelData[y * frame.width + x];
    }
    void write(int addr, uint8_t value) { platform->getCpu()->getAddrSpace()->writeByte(addr, value); }
    // The first lit pixel of the first character's line 5 on the screen.
    int litColumn()
    {
        EmuPixelData frame = platform->getRenderer()->getPixelData();
        for (int y = 0; y < frame.height; y++)
            for (int x = 0; x < frame.width; x++)
                if (frame.pixelData[y * frame.width + x] != 0)
                    return x;
        return -1;
    }
};

} // namespace

TEST_F(PalmiraFixture, ShowsTextIn8By16Cells)
{
    EXPECT_EQ(screen(), "PALMIRA\n");
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    EXPECT_EQ(frame.width, 78 * 8);
    EXPECT_EQ(frame.height, 30 * 16);
    savePicture("palmira-test.png");
    EXPECT_EQ(emuGetPropertyValue("palmira.crtRenderer", "altRenderer"), "");
    EXPECT_EQ(emuGetPropertyValue("palmira.crtRenderer", "colorMode"), "color1");
    EXPECT_TRUE(emuSetPropertyValue("palmira.crtRenderer", "colorMode", "mono"));
    EXPECT_EQ(emuGetPropertyValue("palmira.crtRenderer", "colorMode"), "color1");
}

TEST_F(PalmiraFixture, RegisterSwitchesFontsAndBanks)
{
    int left = litColumn();
    ASSERT_GE(left, 0);
    EXPECT_EQ(left % 8, 0) << "font 0: the left four dots of the cell";
    // Bits 1 and 3 each select the second font.
    for (uint8_t value : {0x02, 0x08, 0x0A}) {
        write(0xF000, value);
        run(0.1);
        EXPECT_EQ(litColumn() % 8, 4) << int(value);
    }
    write(0xF000, 0x00);
    run(0.1);
    EXPECT_EQ(litColumn() % 8, 0);

    // The banks: bit 0 swaps 0000-3FFF, bit 7 4000-7FFF.
    write(0x1000, 0x11);
    write(0x5000, 0x55);
    write(0xF000, 0x81);
    EXPECT_EQ(peek(0x1000), 0x00);
    EXPECT_EQ(peek(0x5000), 0x00);
    write(0x1000, 0x22);
    write(0xF000, 0x00);
    EXPECT_EQ(peek(0x1000), 0x11);
    EXPECT_EQ(peek(0x5000), 0x55);
    write(0xF000, 0x01);
    EXPECT_EQ(peek(0x1000), 0x22);
}

TEST_F(PalmiraFixture, FontRamTakesTheGlyphsWhileMapped)
{
    // With bit 6 the 8275's addresses reach the font RAM, and the screen shows it.
    write(0xF000, 0x40);
    for (int line = 0; line < 16; line++)
        for (int chr : {'P', 'A', 'L', 'M', 'I', 'R'})
            write(0xC000 + chr * 16 + line, 0xFE); // the rightmost dot only
    run(0.1);
    EXPECT_EQ(litColumn() % 8, 7);
    write(0xF000, 0x00);
    run(0.1);
    EXPECT_EQ(litColumn() % 8, 0) << "back to the ROM font";
}

TEST_F(PalmiraFixture, RegisterSetsEveryMapperAndTheRenderer)
{
    auto page = [&](const char* name) {
        return dynamic_cast<AddrSpaceMapper*>(EmuObject::findObj(std::string("palmira.") + name))->getCurPage();
    };
    PalmiraRenderer* renderer = dynamic_cast<PalmiraRenderer*>(EmuObject::findObj("palmira.crtRenderer"));
    ASSERT_NE(renderer, nullptr);
    write(0xF000, 0x40);
    EXPECT_TRUE(renderer->isFontRamSelected());
    EXPECT_EQ(page("fontMemMapper"), 1);
    EXPECT_EQ(page("upperMemMapper"), 1);
    write(0xF000, 0x00);
    EXPECT_FALSE(renderer->isFontRamSelected());
    EXPECT_EQ(renderer->getFontSelect(), 0);
    EXPECT_EQ(page("fontMemMapper"), 0);
    EXPECT_EQ(page("lowerMemMapper"), 0);
    EXPECT_EQ(page("upperMemMapper"), 1);
    write(0xF000, 0x81);
    EXPECT_EQ(page("lowerMemMapper"), 1);
    EXPECT_EQ(page("upperMemMapper"), 0);

    // A new renderer starts without line-attribute toggling; the first colour request,
    // whatever it asks for, gives color1 with it.
    PalmiraRenderer fresh;
    EXPECT_FALSE(fresh.isLineAttrToggling());
    fresh.toggleColorMode();
    EXPECT_TRUE(fresh.isLineAttrToggling());
    EXPECT_EQ(fresh.getPropertyStringValue("colorMode"), "color1");
}
