/*
 * Checks the Partner's own devices one at a time, wired by hand rather than through a machine
 * configuration. Objects find each other by name: a part gets setName first, and another is then
 * linked to it through setProperty. BlockParts builds an address space over a made-up PROM, and
 * CoreParts joins a CPU, 64K of RAM and the core, whose vrtc, inte and hrtc calls the tests make
 * themselves. The remaining tests feed single values to decoders and renderers and compare the
 * results with tables or pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "devices/sound/SoundSource.h"
#include "host/test/TestHost.h"
#include "machines/rk/Partner.h"
#include "tests/support/EmulationFixture.h"

using PartnerPartsFixture = EmulationFixture;

TEST_F(PartnerPartsFixture, PromBytesChooseTheBlocks)
{
    // The lowest clear bit numbers the block, except that a clear bit 6 wins over a clear bit 5:
    // 0x5F (bits 5 and 7 clear) gives 5, but 0x1F and 0x9F give 6. With no bit clear the answer is
    // 8.
    struct Case { uint8_t prom; int block; } cases[] = {
        {0x1F, 6}, {0x5F, 5}, {0x03, 2}, {0xFF, 8}, {0x00, 0}, {0xFE, 0}, {0x9F, 6},
        {0xBF, 6}, {0x7F, 7}, {0xFD, 1}, {0xEF, 4}, {0xDF, 5}, {0x01, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartnerAddrSpace::decodeBlock(c.prom), c.block) << int(c.prom);
}

namespace {

// A PROM that gives window w of selector s block (s + w) % 9, and blocks that answer
// their own number.
struct BlockParts {
    std::unique_ptr<PartnerAddrSpace> as;
    std::unique_ptr<NullSpace> blocks[9];
    BlockParts()
    {
        // Entry b decodes to block b. The last, 0xFF, has no clear bit and so stands for block 8.
        const uint8_t codes[9] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0x9F, 0x7F, 0xFF};
        std::string prom;
        // The selector is the outer loop, so the byte for window w of selector s lies at s * 32 +
        // w. 16 selectors of 32 windows make the 512 bytes the address space expects, and each
        // window covers 2K.
        for (int s = 0; s < 16; s++)
            for (int w = 0; w < 32; w++)
                prom += char(codes[(s + w) % 9]);
        // The base path has to be set before the file is written, and the file must exist before
        // the constructor below loads it.
        TestHost::useTempBasePath();
        TestHost::writeFile("prom.bin", prom);
        as.reset(new PartnerAddrSpace("prom.bin"));
        for (int b = 0; b < 9; b++) {
            blocks[b].reset(new NullSpace(uint8_t(0x10 + b)));
            blocks[b]->setName("block" + std::to_string(b));
            // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
            // cannot be used in a constructor.
            EXPECT_TRUE(as->setProperty("memBlock", EmuValuesList(std::to_string(b), "block" + std::to_string(b))));
        }
    }
};

} // namespace

TEST_F(PartnerPartsFixture, SelectorPicksThePromPage)
{
    BlockParts parts;
    PartnerAddrSpace& as = *parts.as;
    EXPECT_EQ(as.readByte(0x0000), 0x10);
    EXPECT_EQ(as.readByte(0x0800), 0x11);
    // The last address falls in window 31, and 31 % 9 = 4, so block 4 answers 0x14.
    EXPECT_EQ(as.readByte(0xFFFF), 0x10 + 31 % 9);
    as.setName("as");
    PartnerAddrSpaceSelector selector;
    ASSERT_TRUE(selector.setProperty("addrSpace", EmuValuesList("as")));
    // The page number is taken from the upper four bits: 0xF0 gives 15. Window 0 then shows block
    // 6, and 0x17FF, the last byte of window 2, shows block 17 % 9 = 8.
    selector.writeByte(0, 0xF0);
    EXPECT_EQ(as.getSelector(), 15);
    EXPECT_EQ(as.readByte(0x0000), 0x10 + 15 % 9);
    EXPECT_EQ(as.readByte(0x17FF), 0x10 + (15 + 2) % 9);
    as.reset();
    EXPECT_EQ(as.getSelector(), 0);
    // Block numbers end at 8, so 9 is refused even though the named object exists.
    EXPECT_FALSE(as.setProperty("memBlock", EmuValuesList("9", "block0")));
}

TEST_F(PartnerPartsFixture, MissingPromLeavesEveryWindowEmpty)
{
    const std::string base = TestHost::useTempBasePath();
    // A zero byte would decode to block 0, so getting block 8 below proves that a PROM of the
    // wrong size is ignored entirely, not used in part.
    TestHost::writeFile("short.bin", std::string(256, '\0'));
    for (const char* name : {"short.bin", "missing.bin"}) {
        PartnerAddrSpace as(name);
        for (int s = 0; s < 16; s++)
            EXPECT_EQ(as.getBlock(s, 0x1234), 8);
        EXPECT_EQ(as.readByte(0x1234), 0xFF);
    }
    EXPECT_NE(TestHost::logText().find("Memory-map PROM not 512 bytes long: " + base + "short.bin"),
              std::string::npos);
    // Both are on the list the machine shows the user when it starts.
    std::vector<Emulation::MissingFile> missing = emulation->takeMissingFiles();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].expectedSize, 512);
}

TEST_F(PartnerPartsFixture, ModuleSelectorTakesTheLowestClearBit)
{
    // Only bits 0-3 count: 0x0F has its upper bits clear and still gives 5, the page for no
    // selection. 0xFA has bits 0 and 2 clear, and the lower one wins.
    struct Case { uint8_t value; int page; } cases[] = {
        {0xFE, 0}, {0xFD, 1}, {0xFB, 2}, {0xF7, 3}, {0xFF, 5}, {0xF0, 0}, {0x0F, 5}, {0xFA, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartnerModuleSelector::pageOf(c.value), c.page) << int(c.value);
}

namespace {

struct CoreParts {
    Ram ram{0x10000};
    Cpu8080 cpu;
    PartnerCore core;
    CoreParts()
    {
        cpu.setName("cpu");
        cpu.attachAddrSpace(&ram);
        cpu.attachCore(&core);
        EXPECT_TRUE(core.setProperty("cpu", EmuValuesList("cpu")));
        cpu.setSP(0x8000);
        cpu.setPC(0x1000);
    }
};

} // namespace

TEST_F(PartnerPartsFixture, FrameInterruptWaitsForInterruptsOn)
{
    CoreParts parts;
    parts.cpu.setIFF(false);
    // The request is a latch, not a counter: the second frame adds nothing to the first while
    // interrupts are off.
    parts.core.vrtc(true);
    parts.core.vrtc(true);
    EXPECT_EQ(parts.cpu.getPC(), 0x1000) << "interrupts off: pending";
    parts.cpu.setIFF(true);
    // Announcing that interrupts are on delivers the waiting request. RST 6 jumps to 6 * 8 = 0x30
    // and pushes two bytes, taking SP from 8000 to 7FFE.
    parts.core.inte(true);
    EXPECT_EQ(parts.cpu.getPC(), 0x30);
    EXPECT_EQ(parts.cpu.getSP(), 0x7FFE);
    // Two frames came, one RST 6 was taken.
    parts.cpu.setIFF(true);
    // Taking an interrupt turns interrupts off on the 8080, hence the second setIFF. An unchanged
    // SP shows that nothing was still waiting.
    parts.core.inte(true);
    EXPECT_EQ(parts.cpu.getSP(), 0x7FFE);
    // With interrupts on, the frame interrupts at once.
    parts.cpu.setPC(0x2000);
    parts.core.vrtc(true);
    EXPECT_EQ(parts.cpu.getPC(), 0x30);
    EXPECT_EQ(parts.cpu.getSP(), 0x7FFC);
}

TEST_F(PartnerPartsFixture, McpgShowsOnlyWhenSelected)
{
    PartnerMcpgSelector selector;
    EXPECT_FALSE(selector.isShown());
    selector.writeByte(0, 0x00);
    EXPECT_TRUE(selector.isShown());
    selector.writeByte(0, 0x80);
    EXPECT_FALSE(selector.isShown());
    // Bit 7 clear selects the card, so this write gives the reset a selection to undo. The
    // selector stays hidden for the frame check below.
    selector.writeByte(0, 0x7F);
    selector.reset();
    EXPECT_FALSE(selector.isShown());

    // Hidden, its renderer builds no frame.
    PartnerMcpgRenderer mcpg;
    mcpg.setName("mcpg");
    selector.setName("selector");
    CoreParts parts;
    ASSERT_TRUE(parts.core.setProperty("mcpgCrtRenderer", EmuValuesList("mcpg")));
    ASSERT_TRUE(parts.core.setProperty("mcpgSelector", EmuValuesList("selector")));
    int frames = mcpg.getFrameNo();
    parts.core.vrtc(true);
    mcpg.getPixelData();
    EXPECT_EQ(mcpg.getFrameNo(), frames);
}

TEST_F(PartnerPartsFixture, TextCopyByFont)
{
    PartnerRenderer renderer;
    // The three attributes choose the font, so one code can give different letters: Cyrillic A is
    // 0x30 with GPA0 alone but 0x61 with GPA0 and GPA1. Graphic cells with no text equivalent come
    // out as a middle dot (00B7).
    struct Case { bool gpa0, gpa1, hglt; uint8_t code; uint32_t symbol; } cases[] = {
        {0, 0, 0, 0x61, 'a'},    {0, 0, 0, 0x01, 0x263A}, {0, 0, 0, 0x24, '$'},  {1, 0, 0, 0x30, 0x0410},
        {1, 0, 0, 0x00, 0x2567}, {1, 0, 0, 0x70, 0x0401}, {1, 1, 0, 0x61, 0x0410}, {1, 1, 1, 0x00, 0x00B7},
        {1, 1, 1, 0x41, 0x00B7}, {0, 1, 0, 0x00, 0x20},   {0, 1, 0, 0x41, 0x00B7}, {0, 0, 1, 0x41, 0x00B7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderer.getUnicodeSymbol(c.code, c.gpa0, c.gpa1, c.hglt), c.symbol)
            << c.gpa0 << c.gpa1 << c.hglt << " " << int(c.code);
}

TEST_F(PartnerPartsFixture, BeeperFollowsTheLineCounterWhileEnabled)
{
    CoreParts parts;
    GeneralSoundSource beeper;
    beeper.setName("beeper");
    ASSERT_TRUE(parts.core.setProperty("beepSoundSource", EmuValuesList("beeper")));
    // The level the beeper holds over a stretch of time after the change.
    auto level = [&]() {
        emulation->exec(1000);
        beeper.calcValue();
        emulation->exec(1000);
        return beeper.calcValue() > 0;
    };
    parts.core.setBeepGate(false); // enabled
    // Bit 2 of the line number sets the level, sampled when the retrace ends: 3 and 10 have it
    // clear and sound high, 4 has it set.
    parts.core.hrtc(false, 3);
    EXPECT_TRUE(level());
    parts.core.hrtc(true, 5);
    EXPECT_TRUE(level()) << "the start of a retrace changes nothing";
    parts.core.hrtc(false, 4);
    EXPECT_FALSE(level()) << "lines 4-7: low";
    parts.core.hrtc(false, 10);
    EXPECT_TRUE(level());
    parts.core.setBeepGate(true);
    EXPECT_FALSE(level()) << "gate closed";
    parts.core.setBeepGate(false);
    EXPECT_TRUE(level());
}

TEST_F(PartnerPartsFixture, McpgPixelsFromTheCardMemory)
{
    Ram card(0x1000);
    card.setName("card");
    PartnerMcpgRenderer mcpg;
    ASSERT_TRUE(mcpg.setProperty("ram", EmuValuesList("card")));
    // Code 0x10, line 3, reverse: bytes 1024 + 0x83 and 2048 above it; colour codes
    // (pixel 0 from bits 3-5, pixel 1 from bits 0-2 of each byte) 6, 1, 7, 0.
    card.writeByte(1024 + 0x10 * 8 + 3, (6 << 3) | 1);
    // The first byte gives pixels 0 and 1, this one pixels 2 and 3. Colour bits are active low,
    // bit 0 being red, which is why code 0 is white; code 7 would be black and is replaced by the
    // attribute colour.
    card.writeByte(1024 + 0x10 * 8 + 3 + 2048, (7 << 3) | 0);
    uint32_t pixels[4];
    mcpg.customDrawSymbolLine(pixels, 0x10, 3, false, false, true, true, false, false);
    EXPECT_EQ(pixels[0], 0xFFFF0000u) << "code 6: only bit 0 low: red";
    EXPECT_EQ(pixels[1], 0xFF00FFFFu) << "code 1: green and blue";
    EXPECT_EQ(pixels[2], 0xFFFF0000u) << "code 7: the attribute colour (GPA0: red)";
    EXPECT_EQ(pixels[3], 0xFFFFFFFFu) << "code 0: white";
    // A blanked line without the line attribute takes the attribute colour.
    mcpg.customDrawSymbolLine(pixels, 0x10, 3, false, true, true, false, false, true);
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0xFF0000FFu);
    // GPA0 and GPA1 without HGLT over a character: the text shows through.
    mcpg.customDrawSymbolLine(pixels, 0x41, 3, false, false, false, true, true, false);
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0u);
    // 0xC1 is 0x41 with bit 7 set, which the 8275 treats as an attribute code and not a character,
    // so the pixel must not be the transparent 0.
    mcpg.customDrawSymbolLine(pixels, 0xC1, 3, false, false, false, true, true, false);
    EXPECT_NE(pixels[0], 0u) << "not over attribute codes";
}
