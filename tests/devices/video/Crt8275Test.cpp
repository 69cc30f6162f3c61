/*
 * Drives an emulated 8275 display controller through its two ports and checks what comes out:
 * status bits, retrace signals, processor charges and the decoded frame. Screen bytes are laid in
 * flat memory, the 8257 is given the block, the chip is given its format, and emulated time then
 * runs so that rows are fetched and decoded. The order matters, because the DMA channel has to be
 * loaded before the display starts asking for rows. Some cases only exchange port bytes and never
 * advance the clock, so their results come from the writes alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Emulation.h"
#include "core/PlatformCore.h"
#include "devices/io/Dma8257.h"
#include "devices/video/Crt8275.h"
#include "tests/devices/DeviceTestSupport.h"

namespace {

// Times in these tests are ticks of this clock; a device tick lasts 12 or 9 of them, which is why
// tick counts are multiplied by the dividers below.
const int64_t MASTER = 16000000;
const int CRT_KDIV = 12; // 1.333 MHz character clock
const int CPU_KDIV = 9;
// The 78 x 30 screen takes 2340 bytes from here, so its last byte is at 0x7FF3.
const uint16_t SCREEN = 0x76D0;

// Keeps the clock of each vertical retrace start, since the distance between starts is the frame
// period; for the other edges a count is enough.
struct RecordingCore : PlatformCore {
    std::vector<uint64_t> vrtcStarts;
    int vrtcEnds = 0;
    int hrtcStarts = 0;
    int hrtcEnds = 0;
    // The conditional yields the counter itself, not its value, so the one increment lands on the
    // member chosen.
    void hrtc(bool isActive, int) override { ++(isActive ? hrtcStarts : hrtcEnds); }
    void vrtc(bool isActive) override
    {
        if (isActive)
            vrtcStarts.push_back(g_emulation->getCurClock());
        else
            ++vrtcEnds;
    }
};

// An RK-86-like set-up: the 8275 fetches its rows through channel 2 of the 8257.
struct CrtFixture : ::testing::Test {
    // Raw pointers let SetUp and TearDown fix the order of life: the emulation is made before the
    // devices and deleted after them.
    Emulation* emulation = nullptr;
    FlatMemory* memory = nullptr;
    Dma8257* dma = nullptr;
    Crt8275* crt = nullptr;
    RecordingCore* core = nullptr;
    ClockOnlyCpu* cpu = nullptr;

    // Builds a fresh machine for each test. The processor is created before the chip, and that
    // order matters when both are due at the same clock.
    void SetUp() override
    {
        emulation = new Emulation;
        emulation->setFrequency(MASTER);
        memory = new FlatMemory;
        cpu = new ClockOnlyCpu;
        cpu->setFrequency(MASTER / CPU_KDIV);
        dma = new Dma8257;
        dma->setFrequency(MASTER / CPU_KDIV);
        dma->attachAddrSpace(memory);
        dma->attachCpu(cpu);
        core = new RecordingCore;
        crt = new Crt8275;
        crt->setFrequency(MASTER / CRT_KDIV);
        crt->attachDMA(dma, 2);
        crt->attachCore(core);
        crt->init();
        // Spaces have bit 7 clear, so the background holds no attribute or special codes; anything
        // unusual in a frame comes from what the test puts there.
        for (int i = 0; i < 78 * 30; i++)
            memory->bytes[size_t(SCREEN + i)] = 0x20;
    }
    void TearDown() override
    {
        // The exact reverse of the order of creation, so a device goes before those it was
        // attached to.
        delete crt;
        delete core;
        delete dma;
        delete cpu;
        delete memory;
        delete emulation;
    }

    // Loads channel 2 with a block of length bytes, which must be 1 to 0x4000 because the count
    // shares its word with two mode bits. The count is one less than the length: 2340 gives
    // 0x0923, with the memory-to-device bit 0x8923, sent as 0x23 and then 0x89.
    void programDma(uint16_t address, int length)
    {
        dma->writeByte(8, 0x80); // autoload: channel 3 keeps the block for every frame
        dma->writeByte(4, address & 0xFF);
        dma->writeByte(4, address >> 8);
        uint16_t count = uint16_t(0x8000 | (length - 1));
        dma->writeByte(5, count & 0xFF);
        dma->writeByte(5, count >> 8);
        // Bit 2 enables the channel, and only now, when both address and count are complete.
        dma->writeByte(8, 0xA4);
    }
    // The RK-86 monitor's programming: 78 x 30, 10 lines, underline 9, burst of 8.
    void programCrt(uint8_t p4 = 0x93, uint8_t start = 0x27)
    {
        crt->writeByte(1, 0x00);
        crt->writeByte(0, 0x4D);
        crt->writeByte(0, 0x1D);
        crt->writeByte(0, 0x99);
        crt->writeByte(0, p4);
        crt->writeByte(1, 0x80); // cursor
        crt->writeByte(0, 0);
        crt->writeByte(0, 0);
        crt->writeByte(1, 0xE0); // preset counters
        // Preset Counters has stopped the raster; this command sets it going again.
        crt->writeByte(1, start);
    }
    // A null change to the defaults gives the blinking underline cursor at 0,0 and transparent
    // attributes; tests that need another cursor or attribute mode pass p4.
    void setUp78x30(uint8_t p4 = 0x93, uint8_t start = 0x27)
    {
        programDma(SCREEN, 78 * 30);
        programCrt(p4, start);
    }
    // 30 rows and 1 of retrace, 10 lines each, 78 + 8 character clocks a line: 26660 character
    // clocks, or 319920 ticks. It holds for this format only, and tests that program another one
    // still measure their runs by it.
    uint64_t frameTicks() const { return uint64_t(31 * 10 * 86) * CRT_KDIV; }
    // Fractions let a test stop in mid-frame, well away from the retrace edges it counts.
    void runFrames(double frames) { emulation->exec(uint64_t(double(frameTicks()) * frames)); }
    // Writes raw codes at a cell of the 78-column layout. Nothing checks the bounds: a string too
    // long for its row runs on into the next. One attribute that takes no position shifts all
    // later bytes against the cells.
    void put(int row, int col, const std::string& bytes)
    {
        for (size_t i = 0; i < bytes.size(); i++)
            memory->bytes[size_t(SCREEN + row * 78 + col) + i] = uint8_t(bytes[i]);
    }
    const Crt8275Symbol& sym(int row, int col) const { return crt->getFrame().symbols[row][col]; }
    // A blanked cell with code 0 becomes a zero character in the string, so the result keeps its
    // length and simply fails to match.
    std::string rowText(int row, int from, int count) const
    {
        std::string s;
        for (int i = 0; i < count; i++)
            s += char(sym(row, from + i).chr);
        return s;
    }
};

// Bit n stands for scan line n of the cell and is set where the line is blanked, so 0xFFFF is a
// wholly blank cell.
bool vspLine(const Crt8275Symbol& s, int line)
{
    return (s.lineAttributes.vsp >> line) & 1;
}
// Same bit layout, but a set bit means the line is lit whatever the character's dots are.
bool ltenLine(const Crt8275Symbol& s, int line)
{
    return (s.lineAttributes.lten >> line) & 1;
}

} // namespace

// No time runs here: format and frame rate (about 50 Hz) follow from the parameter bytes alone.
// The newline in each expected text keeps 8 from matching 80.
TEST_F(CrtFixture, ResetParametersSetTheScreenFormat)
{
    programCrt();
    std::string info = crt->getDebugInfo();
    EXPECT_NE(info.find("Row:30 Ch:78\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Lc:10 Ul:9\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Vrc:1 Hrc:8\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Trp+ OfsL+\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Cur:UlBln R+\n"), std::string::npos) << info;
    EXPECT_DOUBLE_EQ(crt->getFrameRate(), double(MASTER) / CRT_KDIV / (31 * 10 * 86));
}

TEST_F(CrtFixture, StartDisplaySetsBurstCountAndSpace)
{
    // Bits 0-1 give the burst as a power of two, bits 2-4 the space as 8n - 1, or 0 for n = 0. So
    // 0x3C has n = 7, a space of 55 and bursts of 1, while 0x21 has no space and bursts of 2.
    struct Case { uint8_t command; const char* expected; } cases[] = {
        {0x3C, "Dcb:1 Bsc:55\n"},
        {0x23, "Dcb:8 Bsc:0\n"},
        {0x27, "Dcb:8 Bsc:7\n"},
        {0x21, "Dcb:2 Bsc:0\n"},
    };
    for (const Case& c : cases) {
        crt->writeByte(1, c.command);
        std::string info = crt->getDebugInfo();
        EXPECT_NE(info.find(c.expected), std::string::npos) << int(c.command) << ": " << info;
        EXPECT_EQ(crt->readByte(1) & 0x44, 0x44) << "IE and VE";
    }
}

TEST_F(CrtFixture, StatusReadClearsEventBitsButKeepsIeAndVe)
{
    setUp78x30();
    crt->setLpenPosition(3, 4);       // LP
    crt->writeByte(1, 0x80);          // Load Cursor: IC until both bytes
    // Retrace begins after 30 of the 31 rows, at about 0.97 of a frame, so 1.2 frames contain
    // exactly one start.
    runFrames(1.2);                   // IR at the start of vertical retrace
    uint8_t first = crt->readByte(1);
    // The mask leaves out the two low bits, which tell of DMA underrun and FIFO overrun.
    EXPECT_EQ(first & 0x7C, 0x40 | 0x20 | 0x10 | 0x08 | 0x04) << int(first);
    // No time passes between the two reads, so nothing can set an event bit again. This one is
    // compared unmasked.
    uint8_t second = crt->readByte(1);
    EXPECT_EQ(second, 0x40 | 0x04);
}

TEST_F(CrtFixture, CursorAndLightPenParameters)
{
    crt->writeByte(1, 0x80);
    // The bits above the field are dropped: 0xC5 reads back as 0x45, and 0xD7 below as 0x17.
    crt->writeByte(0, 0xC5); // column: 7 bits
    EXPECT_EQ(crt->readByte(1) & 0x08, 0x08) << "second byte awaited";
    crt->writeByte(0, 0xD7); // row: 6 bits
    EXPECT_EQ(crt->readByte(1) & 0x08, 0x00);
    // The same command opens the register pair for reading; whether the port is then read or
    // written decides the direction.
    crt->writeByte(1, 0x80);
    EXPECT_EQ(crt->readByte(0), 0x45);
    EXPECT_EQ(crt->readByte(0), 0x17);

    // The correction applies to the column only: 10 becomes 8 and the row stays 5.
    ASSERT_TRUE(crt->setProperty("lpenCorrection", EmuValuesList("-2")));
    crt->setLpenPosition(10, 5);
    crt->writeByte(1, 0x60);
    // The ignored byte must not use up a step either, or the next read would return the row.
    crt->writeByte(0, 0x99); // ignored
    EXPECT_EQ(crt->readByte(0), 8);
    EXPECT_EQ(crt->readByte(0), 5);
    EXPECT_EQ(crt->readByte(0), 8) << "the sequence starts again";
}

// Parameter bytes beyond what a command takes are improper: they change nothing, IC is set,
// and the next command clears it. A program that wrote them over the screen format used to
// blank the display.
TEST_F(CrtFixture, ParameterBytesBeyondTheCommandAreIgnoredAndFlagged)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> command; // the command byte, then the parameters it takes
    } cases[] = {
        {"Reset", {0x00, 0x4D, 0x1D, 0x99, 0x93}},
        {"Load Cursor", {0x80, 0x05, 0x07}},
        {"Start Display", {0x27}},
        {"Stop Display", {0x40}},
        {"Read Light Pen", {0x60}},
        {"Enable Interrupt", {0xA0}},
        {"Disable Interrupt", {0xC0}},
        {"Preset Counters", {0xE0}},
    };
    const uint8_t extras[] = {0x00, 0xFF, 0x4D, 0x80};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setUp78x30();
        crt->writeByte(1, c.command[0]);
        for (size_t i = 1; i < c.command.size(); i++)
            crt->writeByte(0, c.command[i]);
        // Taken before the extra bytes, so that any parameter they overwrite shows as a
        // difference. getStatus looks without clearing, unlike a status read through the port.
        std::string before = crt->getDebugInfo();
        double rate = crt->getFrameRate();
        uint8_t status = crt->getStatus();
        EXPECT_EQ(status & 0x08, 0) << "the command has all it takes";

        for (uint8_t extra : extras)
            crt->writeByte(0, extra);
        EXPECT_EQ(crt->getDebugInfo(), before);
        EXPECT_DOUBLE_EQ(crt->getFrameRate(), rate);
        EXPECT_EQ(crt->getStatus(), status | 0x08) << "IC and nothing else";
        EXPECT_EQ(crt->readByte(1) & 0x08, 0x08);
        EXPECT_EQ(crt->readByte(1) & 0x08, 0) << "the status read clears IC";

        // The read above has cleared IC, so it is raised once more to show that a command clears
        // it too.
        crt->writeByte(0, 0x00);
        crt->writeByte(1, 0xA0); // Enable Interrupt: the next command
        EXPECT_EQ(crt->readByte(1) & 0x08, 0) << "the next command clears IC";
        crt->writeByte(0, 0x00);
        EXPECT_NE(crt->getDebugInfo().find("Row:30 Ch:78\n"), std::string::npos) << "the format stays";
        crt->reset();
    }
}

TEST_F(CrtFixture, ScreenStaysAfterAnExtraResetParameter)
{
    put(0, 0, "HELLO");
    programDma(SCREEN, 78 * 30);
    crt->writeByte(1, 0x00);
    // Taken as a new first parameter, the fifth byte 0x00 would mean 1 character a row, which the
    // width check below would catch.
    for (uint8_t p : {0x4D, 0x1D, 0x99, 0x93, 0x00}) // one byte too many
        crt->writeByte(0, p);
    crt->writeByte(1, 0x80);
    crt->writeByte(0, 0);
    crt->writeByte(0, 0);
    crt->writeByte(1, 0xE0);
    crt->writeByte(1, 0x27);
    runFrames(2.5);
    EXPECT_EQ(crt->getFrame().nCharsPerRow, 78);
    EXPECT_EQ(crt->getFrame().nRows, 30);
    EXPECT_EQ(rowText(0, 0, 5), "HELLO");
}

TEST_F(CrtFixture, RasterTimingAndRetraceSignals)
{
    setUp78x30();
    // Stopping in mid-frame leaves four retraces both begun and ended, so starts and ends can be
    // compared for equality.
    runFrames(4.5);
    ASSERT_GE(core->vrtcStarts.size(), 4u);
    for (size_t i = 1; i < core->vrtcStarts.size(); i++)
        EXPECT_EQ(core->vrtcStarts[i] - core->vrtcStarts[i - 1], frameTicks());
    EXPECT_EQ(core->vrtcEnds, int(core->vrtcStarts.size()));
    // Two events per scan line, 310 scan lines a frame.
    EXPECT_NEAR(core->hrtcStarts, 310 * 4.5, 2);
    EXPECT_NEAR(core->hrtcEnds, core->hrtcStarts, 1);
    EXPECT_EQ(crt->getStatus() & 0x02, 0) << "no DMA underrun with 8-byte bursts";
}

TEST_F(CrtFixture, DmaBurstsChargeTheProcessor)
{
    setUp78x30();
    runFrames(3);
    // Every visible row is fetched once a frame: 78 x 30 cycles of 4 DMA clocks at least,
    // charged once a burst of 8.
    EXPECT_GE(cpu->charged, int64_t(3 * 78 * 30 - 78) * 4 * CPU_KDIV);
    // Allows 5 clocks a cycle, and a row of 78 cycles either way for where the run stops within
    // the fetching.
    EXPECT_LE(cpu->charged, int64_t(3 * 78 * 30 + 78) * 5 * CPU_KDIV);
    EXPECT_GE(cpu->hrqCalls, (3 * 78 * 30 - 78) / 8);
    // 78 is not a multiple of 8, so a row needs 10 bursts, the last of 6 bytes: about 900 calls in
    // 3 frames. The 3 * 30 leaves room for that short burst in each row.
    EXPECT_LE(cpu->hrqCalls, (3 * 78 * 30 + 78) / 8 + 3 * 30);
}

TEST_F(CrtFixture, PresetCountersStopsTheRasterUntilTheNextCommand)
{
    setUp78x30();
    runFrames(1.5);
    crt->writeByte(1, 0xE0);
    EXPECT_FALSE(crt->isRasterStarted());
    // Counted after the stop, so that one further edge of either kind would fail the test.
    int hrtc = core->hrtcStarts;
    size_t vrtc = core->vrtcStarts.size();
    runFrames(3);
    EXPECT_EQ(core->hrtcStarts, hrtc);
    EXPECT_EQ(core->vrtcStarts.size(), vrtc);
    // The format is not sent again: the stop affects the raster and not the parameters.
    crt->writeByte(1, 0x27);
    EXPECT_TRUE(crt->isRasterStarted());
    runFrames(2);
    EXPECT_GT(core->vrtcStarts.size(), vrtc);
}

TEST_F(CrtFixture, ChipResetStopsTheRaster)
{
    setUp78x30();
    runFrames(1.5);
    // Stops the raster in mid-frame as Preset Counters does, but with no command after it the
    // raster has to stay still.
    crt->reset();
    EXPECT_FALSE(crt->isRasterStarted());
    size_t vrtc = core->vrtcStarts.size();
    runFrames(2);
    EXPECT_EQ(core->vrtcStarts.size(), vrtc);
}

TEST_F(CrtFixture, RowsAreDecodedIntoTheFrame)
{
    put(0, 0, "HELLO");
    // Near the end of the last row, so a block cut short or a row lost on the way shows up here.
    put(29, 70, "WORLD");
    setUp78x30();
    runFrames(2.5);
    const Crt8275Frame& frame = crt->getFrame();
    EXPECT_EQ(frame.nRows, 30);
    EXPECT_EQ(frame.nCharsPerRow, 78);
    EXPECT_EQ(frame.nLines, 10);
    EXPECT_EQ(frame.nUnderlineLine, 9);
    EXPECT_TRUE(frame.isOffsetLine);
    EXPECT_EQ(rowText(0, 0, 5), "HELLO");
    EXPECT_EQ(rowText(29, 70, 5), "WORLD");
    EXPECT_EQ(rowText(15, 0, 3), "   ");
    // With the underline line above 7 line 0 and the last line of every character are blank.
    const Crt8275Symbol& h = sym(0, 0);
    EXPECT_TRUE(vspLine(h, 0));
    EXPECT_TRUE(vspLine(h, 9));
    for (int line = 1; line < 9; line++)
        EXPECT_FALSE(vspLine(h, line)) << line;
    // The set-up puts the blinking underline cursor on this very cell, so the expected 0 also
    // depends on the blink phase reached after 2.5 frames.
    EXPECT_EQ(h.lineAttributes.lten, 0);
}

TEST_F(CrtFixture, UnderlineCursorLightsTheUnderlineLine)
{
    setUp78x30(0xB3); // non-blinking underline cursor
    // Must follow the set-up, which loads the cursor with 0,0. The column goes first, then the
    // row.
    crt->writeByte(1, 0x80);
    crt->writeByte(0, 5);
    crt->writeByte(0, 2);
    runFrames(2.5);
    EXPECT_TRUE(ltenLine(sym(2, 5), 9));
    EXPECT_FALSE(ltenLine(sym(2, 4), 9));
    EXPECT_FALSE(ltenLine(sym(3, 5), 9));
}

TEST_F(CrtFixture, BlockCursorReversesItsCell)
{
    setUp78x30(0xA3); // non-blinking block cursor
    crt->writeByte(1, 0x80);
    crt->writeByte(0, 7);
    crt->writeByte(0, 1);
    runFrames(2.5);
    // Unlike the underline cursor, this one shows through the cell's reverse flag and not through
    // lten.
    EXPECT_TRUE(sym(1, 7).rvv);
    EXPECT_FALSE(sym(1, 6).rvv);
}

TEST_F(CrtFixture, TransparentFieldAttributeShowsTheNextCharacterInItsPlace)
{
    // 0x90: field attribute with reverse; in transparent mode the next byte is shown
    // at the attribute's position and the row continues after it.
    put(0, 0, std::string("A\x90") + "BCD");
    // The literal above is split because B, C and D are hexadecimal digits and would otherwise be
    // read as part of the escape.
    programDma(SCREEN, 78 * 30 + 1); // the attribute takes a DMA cycle but no position
    programCrt();
    runFrames(2.5);
    EXPECT_EQ(sym(0, 0).chr, 'A');
    EXPECT_FALSE(sym(0, 0).rvv);
    EXPECT_EQ(sym(0, 1).chr, 'B');
    EXPECT_TRUE(sym(0, 1).rvv);
    EXPECT_EQ(sym(0, 2).chr, 'C');
    EXPECT_TRUE(sym(0, 2).rvv);
    EXPECT_TRUE(sym(1, 0).rvv) << "field attributes carry on to the following rows";
}

TEST_F(CrtFixture, NonTransparentFieldAttributeTakesAPosition)
{
    put(0, 0, std::string("A\x84") + "B"); // GPA0
    setUp78x30(0xD3);                     // bit 6 set: non-transparent
    runFrames(2.5);
    EXPECT_EQ(sym(0, 0).chr, 'A');
    EXPECT_FALSE(sym(0, 0).gpa0);
    // The attribute's own cell is blank, yet it already carries the new attribute, as the next
    // line checks.
    EXPECT_EQ(sym(0, 1).lineAttributes.vsp, 0xFFFF);
    EXPECT_TRUE(sym(0, 1).gpa0);
    EXPECT_FALSE(sym(0, 1).rvv);
    EXPECT_EQ(sym(0, 2).chr, 'B');
    EXPECT_TRUE(sym(0, 2).gpa0);
}

TEST_F(CrtFixture, EndOfRowAndEndOfScreenCodes)
{
    // The codes stand at column 2 with letters after them in memory, so a blank column 3 proves
    // that the code had its effect. Row 2 follows to show that End of Row does not carry over.
    put(1, 0, std::string("AB\xF0") + "CD");
    put(2, 0, "EF");
    put(4, 0, std::string("GH\xF2") + "IJ");
    put(5, 0, "KL");
    setUp78x30();
    runFrames(2.5);
    EXPECT_EQ(rowText(1, 0, 2), "AB");
    EXPECT_EQ(sym(1, 3).chr, 0);
    EXPECT_EQ(sym(1, 3).lineAttributes.vsp, 0xFFFF) << "the rest of the row is blank";
    EXPECT_EQ(rowText(2, 0, 2), "EF") << "but not the next row";
    EXPECT_EQ(rowText(4, 0, 2), "GH");
    EXPECT_EQ(sym(4, 3).lineAttributes.vsp, 0xFFFF);
    EXPECT_EQ(sym(5, 0).chr, 0) << "End of Screen blanks all following rows";
    EXPECT_EQ(sym(29, 0).lineAttributes.vsp, 0xFFFF);
}

TEST_F(CrtFixture, CharacterAttributesFollowTheLineTable)
{
    // 11CCCCBH with underline line 9: horizontal line (8), vertical line (9), top left (0).
    put(1, 0, "\xE0\xE4\xC0"); // away from the cursor at row 0
    setUp78x30();
    runFrames(2.5);
    const Crt8275Symbol& horizontal = sym(1, 0);
    EXPECT_EQ(horizontal.lineAttributes.vsp, 0xFFFF & ~(1 << 9));
    EXPECT_EQ(horizontal.lineAttributes.lten, 1 << 9);
    const Crt8275Symbol& vertical = sym(1, 1);
    EXPECT_EQ(vertical.lineAttributes.vsp, 0);
    EXPECT_EQ(vertical.lineAttributes.lten, 0);
    const Crt8275Symbol& topLeft = sym(1, 2);
    EXPECT_EQ(topLeft.lineAttributes.vsp, (1 << 9) - 1);
    // 0xC0 has bits 3 and 2 clear, while 0xE4 has bit 2 set.
    EXPECT_TRUE(topLeft.charAttrBits32Clear);
    EXPECT_FALSE(vertical.charAttrBits32Clear);
}

TEST_F(CrtFixture, DisabledDmaChannelIsAnUnderrunThatBlanksTheFrame)
{
    put(0, 0, "ABC");
    setUp78x30();
    // Disables the channel after the set-up, so the chip's requests go unanswered while the screen
    // in memory is intact.
    dma->writeByte(8, 0x00);
    runFrames(2.5);
    EXPECT_TRUE(crt->isDmaUnderrun());
    EXPECT_EQ(crt->readByte(1) & 0x02, 0x02);
    EXPECT_EQ(sym(0, 0).chr, 0);
    EXPECT_EQ(sym(0, 0).lineAttributes.vsp, 0xFFFF);
}

TEST_F(CrtFixture, RowNotFetchedInTimeIsAnUnderrun)
{
    put(3, 0, "XYZ");
    // A row lasts 10 * 86 = 860 character clocks, time for about 15 such bursts, far short of 78
    // bytes.
    setUp78x30(0x93, 0x3C); // one byte per burst, 55 character clocks between bursts
    runFrames(2.5);
    EXPECT_EQ(crt->readByte(1) & 0x02, 0x02);
    EXPECT_EQ(sym(3, 0).chr, 0);
}

TEST_F(CrtFixture, FewerRowsProgrammedMidFrameDoNotRunAway)
{
    setUp78x30();
    // 0.8 of 31 rows is row 24, beyond the 10 rows about to be programmed, so a raster that waited
    // to meet the new last row exactly would miss it.
    runFrames(0.8); // well past row 20
    // Reprogram to 10 rows of 10 lines without stopping the raster.
    crt->writeByte(1, 0x00);
    crt->writeByte(0, 0x4D);
    crt->writeByte(0, 0x09);
    crt->writeByte(0, 0x99);
    crt->writeByte(0, 0x93);
    crt->writeByte(1, 0x27);
    size_t before = core->vrtcStarts.size();
    // Three old frames last 93 rows, more than 8 frames of 11, so asking for 5 leaves a margin.
    runFrames(3);
    EXPECT_GE(core->vrtcStarts.size(), before + 5) << "frames of 11 rows keep coming";
    EXPECT_EQ(crt->getFrame().nRows, 10);
}

TEST_F(CrtFixture, RowsFollowTheScreenFrameAfterFrame)
{
    put(0, 0, "ABC");
    setUp78x30(0xA3); // non-blinking block cursor, at 0,0 from the set-up
    runFrames(2.5);
    EXPECT_EQ(rowText(0, 0, 3), "ABC");
    EXPECT_TRUE(sym(0, 0).rvv);

    // Memory and cursor change under a running raster; autoload brings the block round again, so
    // the new text needs no DMA programming.
    put(0, 0, "XYZ");
    crt->writeByte(1, 0x80);
    crt->writeByte(0, 2);
    crt->writeByte(0, 0);
    runFrames(2);
    EXPECT_EQ(rowText(0, 0, 3), "XYZ");
    EXPECT_FALSE(sym(0, 0).rvv) << "the cursor has left";
    EXPECT_TRUE(sym(0, 2).rvv);
}

TEST_F(CrtFixture, BlinkingFieldFollowsTheFrameCounter)
{
    // 0x82: field attribute with blink, in non-transparent mode; characters blink with
    // bit 4 of the frame counter: 16 frames shown, 16 blank.
    put(2, 0, std::string("\x82") + "AB");
    setUp78x30(0xD3);
    int shown = 0, blank = 0;
    // One look a frame over two blink periods of 32 frames; the tolerance covers the phase at the
    // start.
    for (int i = 0; i < 64; i++) {
        runFrames(1);
        if (sym(2, 1).lineAttributes.vsp == 0xFFFF)
            ++blank;
        else
            ++shown;
    }
    EXPECT_NEAR(shown, 32, 2);
    EXPECT_NEAR(blank, 32, 2);
    // Blinking blanks the lines but leaves the character code in place.
    EXPECT_EQ(sym(2, 1).chr, 'A');
}

TEST_F(CrtFixture, SixteenthFifoCharacterOfARowIsAnOverrun)
{
    // Each attribute in transparent mode sends the character after it to the FIFO, so the number
    // of pairs is the number of FIFO characters in the row.
    struct Case { int attributes; bool overrun; } cases[] = {{15, false}, {16, true}};
    for (const Case& c : cases) {
        std::string row;
        for (int i = 0; i < c.attributes; i++)
            row += std::string("\x80") + "A";
        put(0, 0, row);
        // One more byte for each attribute, as these take DMA cycles but no cells.
        programDma(SCREEN, 78 * 30 + c.attributes);
        programCrt();
        runFrames(2.5);
        // Drops what the start-up or the previous case left in the status, so the next read tells
        // of the last frame alone.
        crt->readByte(1);
        runFrames(1);
        EXPECT_EQ((crt->readByte(1) & 0x01) != 0, c.overrun) << c.attributes;
        EXPECT_EQ(sym(0, 0).chr, 'A');
    }
}

TEST_F(CrtFixture, CursorStopsAtTheEightiethColumn)
{
    // A full 80-character row: the cursor shows in the last cell and nowhere for a
    // position past it (the register holds up to 127).
    struct Case {
        int pos;
        int shownAt; // -1: in no cell
    };
    // The edges: first and last cell, the first position outside, and the largest the 7-bit
    // register holds.
    const Case cases[] = {{0, 0}, {79, 79}, {80, -1}, {81, -1}, {127, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        programDma(SCREEN, 80 * 30);
        crt->writeByte(1, 0x00);
        crt->writeByte(0, 0x4F); // 80 characters a row
        crt->writeByte(0, 0x1D);
        crt->writeByte(0, 0x99);
        crt->writeByte(0, 0xA3); // non-blinking block cursor
        crt->writeByte(1, 0xE0);
        crt->writeByte(1, 0x27);
        crt->writeByte(1, 0x80);
        crt->writeByte(0, uint8_t(c.pos));
        crt->writeByte(0, 3);
        // An 88-clock line makes these frames slightly longer than frameTicks, so about 2.4 of
        // them run.
        runFrames(2.5);
        // Looks at the whole row, so a cursor that wrapped or was clamped to another cell is
        // caught too.
        for (int col = 0; col < 80; col++)
            EXPECT_EQ(sym(3, col).rvv, col == c.shownAt) << "column " << col;
    }
}
