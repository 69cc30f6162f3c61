/*
 * Tests how frames are buffered, how a character screen becomes text, and how an 8275 raster
 * becomes pixels. The first tests use a renderer that only paints a running number, so a pixel
 * value tells which drawing is in which buffer. The later ones program a CRT rig, put characters
 * on its screen, let the raster run, and only then ask the renderer for a frame, because the
 * picture is built from what the raster has shown. Fonts reach the renderer as files in a
 * temporary folder, named through its properties. Renderer flags can change between two frames
 * without running the raster again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "devices/video/Crt8275Renderer.h"
#include "core/CrtRenderer.h"
#include "host/test/TestHost.h"
#include "tests/devices/DeviceTestSupport.h"
#include "tests/support/EmulationFixture.h"

namespace {

// A bitmap renderer that fills its 2 x 2 frame with a running number.
struct CountingRenderer : CrtRenderer {
    uint32_t next = 1;
    void renderFrame() override
    {
        // The swap comes before the drawing, so the last picture becomes the previous one and the
        // number goes into the other buffer. When the swap is held back, the same code overwrites
        // the current picture instead.
        swapBuffers();
        uint32_t* pixels = prepareFrame(2, 2);
        for (int i = 0; i < 4; i++)
            pixels[i] = next;
        ++next;
    }
    const char* text(const std::vector<std::wstring>& rows, int width)
    {
        wchar_t* cells = new wchar_t[rows.size() * size_t(width)];
        // Short rows are padded with spaces, so the array holds exactly rows * width cells, row
        // after row. A row longer than width is cut.
        for (size_t y = 0; y < rows.size(); y++)
            for (int x = 0; x < width; x++)
                cells[y * size_t(width) + size_t(x)] = x < int(rows[y].size()) ? rows[y][size_t(x)] : L' ';
        return generateTextScreen(cells, width, int(rows.size()));
    }
};

// Adds a CPU object that can be named as the holder of a debug request. It is made after the base
// set-up and deleted before the base tear-down, so it exists only while the base fixture is set
// up.
struct RendererFixture : EmulationFixture {
    ClockOnlyCpu* cpu = nullptr;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        cpu = new ClockOnlyCpu;
    }
    void TearDown() override
    {
        delete cpu;
        EmulationFixture::TearDown();
    }
};

} // namespace

TEST_F(RendererFixture, SwapKeepsTheFrameWhileTheDebuggerHoldsTheEmulation)
{
    CountingRenderer renderer;
    renderer.renderFrame();
    renderer.renderFrame();
    EmuPixelData data = renderer.getPixelData();
    EXPECT_EQ(data.frameNo, 2);
    EXPECT_EQ(data.pixelData[0], 2u);
    EXPECT_EQ(data.prevPixelData[0], 1u);

    // From here the emulation is held. The next drawing writes 3 over the 2 in the current buffer,
    // while the previous buffer keeps its 1 and the frame number stays 2.
    emulation->debugRequest(cpu);
    renderer.renderFrame(); // draws into the current buffer, no swap
    data = renderer.getPixelData();
    EXPECT_EQ(data.frameNo, 2);
    EXPECT_EQ(data.prevPixelData[0], 1u);
    // With swaps held, the frame number would stand still and a redraw would go unnoticed. Each
    // call adds one to it: 2 becomes 4 without any drawing.
    renderer.updateScreenOnce();
    renderer.updateScreenOnce();
    EXPECT_EQ(renderer.getPixelData().frameNo, 4);

    renderer.prepareDebugScreen(); // forced: a new buffer and a new number
    data = renderer.getPixelData();
    EXPECT_EQ(data.frameNo, 5);
    EXPECT_EQ(data.pixelData[0], 4u);
    // The 3 was drawn over the 2 during the hold, so the forced swap makes 3 the previous picture
    // and the new drawing gets 4.
    EXPECT_EQ(data.prevPixelData[0], 3u);

    // Naming no holder releases the emulation, and does so before the fixture deletes the CPU that
    // held it.
    emulation->debugRequest(nullptr);
    renderer.updateScreenOnce();
    EXPECT_EQ(renderer.getPixelData().frameNo, 5) << "only a held emulation needs the bump";
}

TEST_F(RendererFixture, ScreenTextDropsBlankRowsTrailingBlanksAndTheCommonMargin)
{
    CountingRenderer renderer;
    // In the first case the smallest indent of the rows with text is 2, so "  AB" gives "AB" and "
    // C" gives " C". The blank row between them stays, while those above and below go. A wholly
    // blank screen still yields one line end, not an empty string.
    struct Case { const char* name; std::vector<std::wstring> rows; int width; const char* text; } cases[] = {
        {"margin and blank rows", {L"", L"", L"", L"  AB", L"", L"   C", L"", L""}, 8, "AB\n\n C\n"},
        {"all blank", {L"    ", L"    "}, 4, "\n"},
        {"one row", {L"HELLO"}, 5, "HELLO\n"},
        {"cyrillic", {L"\x0420\x0410\x0414\x0418\x041E-86\x0420\x041A"}, 12,
         "\xD0\xA0\xD0\x90\xD0\x94\xD0\x98\xD0\x9E-86\xD0\xA0\xD0\x9A\n"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(renderer.text(c.rows, c.width), c.text) << c.name;
}

TEST(TextCrtRendererTables, DefaultCharacterTables)
{
    // Samples from both tables; they differ here only at 0x1E and 0x24, where the alternative
    // table gives a middle dot and a plain dollar sign.
    struct Case { int code; uint32_t primary; uint32_t alternative; } cases[] = {
        {0x00, 0x20, 0x20},     {0x01, 0x2598, 0x2598}, {0x09, 0x2605, 0x2605}, {0x17, 0x2588, 0x2588},
        {0x1E, 0x273F, 0x00B7}, {0x24, 0x00A4, 0x24},   {0x41, 'A', 'A'},       {0x5F, '_', '_'},
        {0x60, 0x042E, 0x042E}, {0x61, 0x0410, 0x0410}, {0x7E, 0x0427, 0x0427}, {0x7F, 0x2587, 0x2587},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCrtRenderer::defaultUnicodeTable[c.code], c.primary) << c.code;
        EXPECT_EQ(TextCrtRenderer::defaultAltUnicodeTable[c.code], c.alternative) << c.code;
    }
}

namespace {

// The generic 8275 renderer with the plainest hooks: white on black, a font of 16 bytes
// a character (up to 16 scan lines), cells 6 pixels wide, the default character table.
struct TestCrtRenderer : Crt8275Renderer {
    TestCrtRenderer()
    {
        fntCharHeight = 16;
        fntCharWidth = 6;
        fntLcMask = 15;
    }
    // A null pointer stands for "no font loaded". The tests with missing or refused fonts depend
    // on it.
    const uint8_t* getCurFontPtr(bool, bool, bool) override { return m_font.empty() ? nullptr : m_font.data(); }
    const uint8_t* getAltFontPtr(bool, bool, bool) override
    {
        return m_altFont.empty() ? nullptr : m_altFont.data();
    }
    // The mask keeps the index within the 128 codes when bit 7 of the character is set.
    uint32_t getUnicodeSymbol(uint8_t chr, bool, bool, bool) override { return unicodeTable[chr & 0x7F]; }
    void set(bool rvv, bool shift, bool latch = false)
    {
        useRvv = rvv;
        shiftRvv = shift;
        ltenLatch = latch;
    }
    int getCropX() const { return cropX; }
    int getCropY() const { return cropY; }
};

struct Crt8275RendererFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    CrtRig* rig = nullptr;
    TestCrtRenderer* renderer = nullptr;
    std::string dir;

    void SetUp() override
    {
        TestHost::reset();
        // The emulation is made first, then the rig, then the renderer attached to the rig's CRT.
        // TearDown deletes them in the opposite order, so the renderer goes before the CRT it is
        // attached to.
        emulation = new Emulation;
        emulation->setFrequency(15000000);
        rig = new CrtRig(1500000, 15000000 / 9); // 1.5 MHz character clock
        renderer = new TestCrtRenderer;
        renderer->attachCrt(&rig->crt);
        // mkdtemp writes the generated name over the X's, so the template must be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/ovrix-renderer-XXXXXX";
        dir = mkdtemp(tmpl);
        // With the base path set here, properties can name fonts by their bare file names, as
        // written by writeFile.
        TestHost::setBasePath(dir);
    }
    void TearDown() override
    {
        delete renderer;
        delete rig;
        delete emulation;
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Every glyph is background, except 'A' (all lit) and 'B' (only glyph line 9 lit).
    void loadFont()
    {
        std::vector<uint8_t> font(128 * 16, 0xFF);
        for (int line = 0; line < 16; line++)
            font[size_t('A' * 16 + line)] = 0x00;
        font['B' * 16 + 9] = 0x00;
        writeFile("font.bin", font);
        ASSERT_TRUE(renderer->setProperty("font", EmuValuesList("font.bin")));
    }
    // Both calls are needed: renderFrame asks for a new picture, and getPixelData builds it and
    // hands it over.
    EmuPixelData frame()
    {
        renderer->renderFrame();
        return renderer->getPixelData();
    }
    // Rows lie one after another, data.width pixels apart. The coordinates are not checked, so
    // they must lie within the frame.
    static uint32_t pixel(const EmuPixelData& data, int x, int y) { return data.pixelData[y * data.width + x]; }
};

} // namespace

TEST_F(Crt8275RendererFixture, AspectRatioFollowsTheRasterTiming)
{
    // 30 + 1 rows of 10 lines: 310 lines; 80 + 10 characters: 53.8 Hz.
    rig->program(80, 30, 1, 10, 9, 0x80, 10);
    // Running more than two frames ensures that at least one whole frame follows the programming.
    // The rate expected below is 1500000 / (90 * 310) = 53.76 Hz.
    rig->runFrames(2.5);
    EXPECT_DOUBLE_EQ(frame().aspectRatio, 7.363636363636363 / 6 / 1.5);
    EXPECT_EQ(renderer->getCrtMode(), "80\xC3\x97" "30\xC3\x97" "10@53.76Hz");
    EXPECT_EQ(renderer->getPropertyStringValue("crtMode"), renderer->getCrtMode());

    // 39 + 1 rows of 10 lines: 400 lines; the alternative method uses 12-line cells.
    std::vector<uint8_t> altFont(128 * 36, 0);
    writeFile("alt.bin", altFont);
    ASSERT_TRUE(renderer->setProperty("altFont", EmuValuesList("alt.bin")));
    ASSERT_TRUE(renderer->setProperty("altRenderer", EmuValuesList("yes")));
    // The arguments are columns, rows, retrace rows, scan lines a row, underline line, 0x80 for
    // the offset line counter or 0x00 for the normal one, and retrace characters. Some tests add a
    // final 1 for transparent attributes.
    rig->program(40, 39, 1, 10, 9, 0x80, 10);
    rig->runFrames(2.5);
    EmuPixelData data = frame();
    // The factor 12 / 10 is there because the picture has 12 pixel rows for every 10 scan lines of
    // the raster.
    EXPECT_DOUBLE_EQ(data.aspectRatio, 20.979166666666668 / 8 / 1.5 * 12 / 10);
    EXPECT_EQ(data.width, 40 * 8);
    EXPECT_EQ(data.height, 39 * 12);
}

TEST_F(Crt8275RendererFixture, AlternativeCellHeightByRowCount)
{
    std::vector<uint8_t> altFont(128 * 36, 0);
    writeFile("alt.bin", altFont);
    ASSERT_TRUE(renderer->setProperty("altFont", EmuValuesList("alt.bin")));
    renderer->setAltRender(true);
    // The row counts sit on both sides of each change of cell height: up to 32 rows take 16 lines,
    // 33 to 42 take 12, and 43 takes 8. Thus 32 rows give 512 lines but 33 give only 396.
    struct Case { int rows; int cellHeight; } cases[] = {{32, 16}, {33, 12}, {42, 12}, {43, 8}};
    for (const Case& c : cases) {
        rig->program(20, c.rows, 1, 8, 7, 0x80, 10);
        rig->runFrames(2.5);
        EmuPixelData data = frame();
        EXPECT_EQ(data.height, c.rows * c.cellHeight) << c.rows;
    }
}

TEST_F(Crt8275RendererFixture, AlternativeRendererNeedsItsFont)
{
    loadFont();
    ASSERT_TRUE(renderer->setProperty("altRenderer", EmuValuesList("yes")));
    // The property reports what was asked for, even though without the font the primary method
    // goes on drawing.
    EXPECT_EQ(renderer->getPropertyStringValue("altRenderer"), "yes");
    EXPECT_FALSE(renderer->setProperty("altRenderer", EmuValuesList("maybe")));
    rig->program(78, 30, 1, 10, 9, 0x80, 8);
    rig->runFrames(2.5);
    EmuPixelData data = frame();
    EXPECT_EQ(data.width, 78 * 6) << "no alternative font: the primary method draws";
    EXPECT_EQ(data.height, 300);
}

TEST_F(Crt8275RendererFixture, GlyphsUnderlineAndReverseVideo)
{
    loadFont();
    renderer->set(true, false);
    // Row 0: 'A' then a reverse field in transparent mode starting with 'A'; row 1
    // inherits the reverse field.
    rig->program(78, 30, 1, 10, 7, 0x00, 8, 1);
    // In transparent mode the attribute code takes no column, so the second 'A' stands in column
    // 2, at x 12, and the reversed blanks start at x 18.
    rig->put(0, 0, std::string("A ") + "\x90" + "A");
    rig->runFrames(2.5);
    EmuPixelData data = frame();
    ASSERT_EQ(data.width, 78 * 6);
    ASSERT_EQ(data.height, 300);
    EXPECT_EQ(pixel(data, 0, 1), 0xFFFFFFu) << "lit glyph";
    EXPECT_EQ(pixel(data, 6, 1), 0x000000u) << "space";
    EXPECT_EQ(pixel(data, 12, 1), 0x000000u) << "reversed 'A'";
    EXPECT_EQ(pixel(data, 18, 1), 0xFFFFFFu) << "reversed space";
    EXPECT_EQ(pixel(data, 0, 11), 0xFFFFFFu) << "the field goes on in the next row";

    // Only the flag changes and the raster is not run again, so the difference comes from the
    // drawing alone.
    renderer->set(false, false);
    data = frame();
    EXPECT_EQ(pixel(data, 12, 1), 0xFFFFFFu) << "reverse ignored without useRvv";
}

TEST_F(Crt8275RendererFixture, ShiftedReverseTakesEffectOneColumnEarly)
{
    loadFont();
    renderer->set(true, true);
    rig->program(78, 30, 1, 10, 7, 0x00, 8, 1);
    // The attribute follows ten spaces, so its field starts in column 10. Column 8 must stay black
    // to show that the shift is one column and no more.
    rig->put(0, 0, std::string(10, ' ') + "\x90" + "  ");
    rig->runFrames(2.5);
    EmuPixelData data = frame();
    EXPECT_EQ(pixel(data, 8 * 6, 1), 0x000000u);
    EXPECT_EQ(pixel(data, 9 * 6, 1), 0xFFFFFFu) << "column 9 takes column 10's reverse";
    EXPECT_EQ(pixel(data, 10 * 6, 1), 0xFFFFFFu);
}

TEST_F(Crt8275RendererFixture, OffsetLineCounterDrawsTheLastGlyphLineFirst)
{
    loadFont();
    rig->put(0, 0, "B");
    rig->program(78, 30, 1, 10, 7, 0x80, 8); // offset line counter
    rig->runFrames(2.5);
    EmuPixelData data = frame();
    EXPECT_EQ(pixel(data, 0, 0), 0xFFFFFFu) << "scan line 0 shows glyph line 9";
    EXPECT_EQ(pixel(data, 0, 9), 0x000000u);

    rig->program(78, 30, 1, 10, 7, 0x00, 8);
    rig->runFrames(2.5);
    data = frame();
    EXPECT_EQ(pixel(data, 0, 0), 0x000000u);
    EXPECT_EQ(pixel(data, 0, 9), 0xFFFFFFu);
}

TEST_F(Crt8275RendererFixture, UnderlineIsDrawnAndLatchedPerScanLine)
{
    loadFont();
    // Field attribute 0xA0 (underline) in transparent mode over three spaces.
    rig->program(78, 30, 1, 10, 7, 0x00, 8, 1);
    rig->put(0, 0, std::string("\xA0") + "   ");
    rig->runFrames(2.5);
    EmuPixelData data = frame();
    EXPECT_EQ(pixel(data, 0, 7), 0xFFFFFFu);
    EXPECT_EQ(pixel(data, 6, 7), 0xFFFFFFu);
    EXPECT_EQ(pixel(data, 0, 6), 0x000000u);

    // With the latch, a lit underline suppresses the next cell's and so on in turn.
    renderer->set(false, false, true);
    data = frame();
    EXPECT_EQ(pixel(data, 0, 7), 0xFFFFFFu);
    EXPECT_EQ(pixel(data, 6, 7), 0x000000u);
    EXPECT_EQ(pixel(data, 12, 7), 0xFFFFFFu);
}

TEST_F(Crt8275RendererFixture, VisibleAreaCutsTheFrameToA43Picture)
{
    emulation->setFrequency(16000000);
    // This test needs other clocks than the fixture's rig has, so it makes its own after changing
    // the emulation's frequency.
    CrtRig rk(16000000 / 12, 16000000 / 9);
    renderer->attachCrt(&rk.crt);
    loadFont();
    rk.program(78, 30, 1, 10, 9, 0x80, 8);
    rk.put(1, 5, "A"); // a lit cell at x 30-35, y 11-18
    rk.runFrames(2.5);
    ASSERT_TRUE(renderer->setProperty("visibleArea", EmuValuesList("yes")));
    EXPECT_EQ(renderer->getPropertyStringValue("visibleArea"), "yes");
    EXPECT_FALSE(renderer->setProperty("visibleArea", EmuValuesList("maybe")));
    EmuPixelData data = frame();
    EXPECT_EQ(data.width, 420);
    EXPECT_EQ(data.height, 288);
    EXPECT_EQ(renderer->getCropX(), 29);
    EXPECT_EQ(renderer->getCropY(), 13);
    // The ratio is that of a single pixel: 420 pixels at this ratio are as wide as 384 lines are
    // high, and 384 to 288 is 4 to 3.
    EXPECT_DOUBLE_EQ(data.aspectRatio, 288.0 * 4 / 3 / 420);
    EXPECT_EQ(pixel(data, 0, 0), 0u);
    EXPECT_EQ(pixel(data, 31 - 29, 15 - 13), 0xFFFFFFu) << "source (31, 15) lands at (2, 2)";
    // Row 287 of the cut picture is source row 300, one past the last source row, 299.
    EXPECT_EQ(pixel(data, 419, 287), 0u) << "outside the source frame stays black";
    renderer->setCropping(false);
    EXPECT_EQ(frame().width, 468);
    // The local rig ends with this test while the renderer lives until TearDown, so the renderer
    // goes back to the fixture's CRT first.
    renderer->attachCrt(&rig->crt);
}

TEST_F(Crt8275RendererFixture, ScreenTextThroughTheCharacterTable)
{
    rig->program(78, 30, 1, 10, 9, 0x80, 8);
    // The codes are seven-bit: 0x61, for one, is U+0410 in the default table. No font is loaded,
    // since the text comes from the character table and not from glyphs. The common indent of 4 is
    // dropped and blank row 3 is kept.
    rig->put(2, 4, "\x72\x61\x64\x69\x6F\x2D\x38\x36\x72\x6B");
    rig->put(4, 4, "-->");
    rig->runFrames(2.5);
    EXPECT_STREQ(renderer->getTextScreen(),
                 "\xD0\xA0\xD0\x90\xD0\x94\xD0\x98\xD0\x9E-86\xD0\xA0\xD0\x9A\n\n-->\n");
}

TEST_F(Crt8275RendererFixture, StoppedRasterMeansNoPicture)
{
    EXPECT_EQ(renderer->getCrtMode(), "No sync");
    rig->program(78, 30, 1, 10, 9, 0x80, 8);
    rig->runFrames(2.5);
    EXPECT_NE(frame().pixelData, nullptr);
    // 0xE0 is the 8275's preset counters command, which holds the raster at its start until
    // another command comes. The frame drawn earlier is not handed out again: the pointers are
    // null, so callers have to check them.
    rig->crt.writeByte(1, 0xE0);
    EmuPixelData data = frame();
    EXPECT_EQ(data.pixelData, nullptr);
    EXPECT_EQ(data.prevPixelData, nullptr);
    EXPECT_EQ(data.frameNo, 0);
    EXPECT_EQ(renderer->getPropertyStringValue("crtMode"), "No sync");
}

TEST_F(Crt8275RendererFixture, FramesAreBuiltWhenTaken)
{
    loadFont();
    rig->program(78, 30, 1, 10, 7, 0x00, 8);
    rig->put(0, 0, "A");
    rig->runFrames(2.5);
    renderer->renderFrame();
    renderer->renderFrame(); // not taken in between: one new frame
    EmuPixelData first = renderer->getPixelData();
    EXPECT_EQ(first.frameNo, 1);
    EXPECT_EQ(pixel(first, 0, 1), 0xFFFFFFu);
    EXPECT_EQ(renderer->getPixelData().frameNo, 1) << "taking it again changes nothing";
    renderer->renderFrame();
    EXPECT_EQ(renderer->getPixelData().frameNo, 2);
}

TEST_F(Crt8275RendererFixture, FontShorterThanTheGlyphTableIsRefused)
{
    writeFile("short.bin", std::vector<uint8_t>(100, 0));
    // Clearing the log first makes sure the text found below comes from this load.
    TestHost::clearLog();
    renderer->setProperty("font", EmuValuesList("short.bin"));
    EXPECT_NE(TestHost::logText().find("short.bin: font file too short: expected at least 2048 bytes, found 100"),
              std::string::npos)
        << TestHost::logText();
    // Drawn blank: no glyph is read from the refused file.
    rig->program(78, 30, 1, 10, 7, 0x00, 8);
    rig->put(0, 0, "AAAA");
    rig->runFrames(2.5);
    EmuPixelData data = frame();
    EXPECT_EQ(pixel(data, 0, 1), 0u);

    renderer->setProperty("altFont", EmuValuesList("short.bin"));
    renderer->setAltRender(true);
    // The alternative method would give 78 * 8 = 624 pixels, so 468 shows that the primary one
    // drew.
    EXPECT_EQ(frame().width, 78 * 6) << "a refused alternative font leaves the primary method";

    TestHost::clearLog();
    renderer->setProperty("font", EmuValuesList("missing.bin"));
    EXPECT_NE(TestHost::logText().find("missing.bin: font file not found"), std::string::npos);
}

TEST_F(Crt8275RendererFixture, MouseSetsTheLightPen)
{
    rig->program(78, 30, 1, 10, 9, 0x80, 8);
    rig->runFrames(2.5);
    frame();
    // The point is (75, 45): 75 / 6 is column 12 and 45 / 10 is row 4, both well inside the cell.
    renderer->mouseDrag(6 * 12 + 3, 10 * 4 + 5);
    // 0x60 is the read light pen command. The next two reads of port 0 give the column and then
    // the row, so their order matters. Bit 0x10 of the status says that a pen position was taken.
    rig->crt.writeByte(1, 0x60);
    EXPECT_EQ(rig->crt.readByte(0), 12);
    EXPECT_EQ(rig->crt.readByte(0), 4);
    EXPECT_EQ(rig->crt.readByte(1) & 0x10, 0x10);
}

TEST_F(Crt8275RendererFixture, DebugRedrawOnlyWhileTheFormatMatchesTheLastFrame)
{
    ClockOnlyCpu holder;
    rig->program(78, 30, 1, 10, 9, 0x80, 8);
    rig->runFrames(2.5);
    int frameNo = frame().frameNo;
    emulation->debugRequest(&holder);
    renderer->prepareDebugScreen();
    EXPECT_EQ(renderer->getPixelData().frameNo, frameNo + 1) << "redrawn for the debugger";

    // Reprogrammed since the last frame: the frame in hand would not match the registers.
    rig->crt.writeByte(1, 0x00);
    // After the reset command this first parameter sets 0x3F + 1 = 64 columns, unlike the 78 of
    // the last frame. The debug redraw is then left out and the frame number stays as it was.
    rig->crt.writeByte(0, 0x3F);
    renderer->prepareDebugScreen();
    EXPECT_EQ(renderer->getPixelData().frameNo, frameNo + 1);
    // The holder is a local object, so the request naming it is withdrawn before it goes out of
    // scope.
    emulation->debugRequest(nullptr);
}
