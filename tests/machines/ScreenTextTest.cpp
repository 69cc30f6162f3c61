// Graphics machines read as text: every character cell of the picture matched against the
// machine's own font, where its configuration says the machine keeps it. Codes outside
// printable ASCII (Cyrillic, block graphics, the ZX's copyright sign) read '?'.

#include "core/FileLoader.h"
#include "core/Memory.h"
#include "devices/video/ScreenTextReader.h"
#include "tests/machines/MachineFixture.h"

namespace {

struct RomFile {
    const char* testData;
    const char* slot;
};

} // namespace

TEST_F(MachineFixture, GraphicsScreensReadAsTextThroughTheirOwnFont)
{
    struct Case {
        const char* machine;
        std::vector<RomFile> roms;
        const char* keys; // typed after 3 s, "\n" for Enter; read 2 s later
        const char* expected;
        const char* program = nullptr; // test-data path, loaded and run at the start
    };
    const Case cases[] = {
        {"spec",
         {{"special/monitor2_1.rom", "special/monitor2_1.rom"},
          {"special/monitor2_2.rom", "special/monitor2_2.rom"},
          {"special/monitor2_3.rom", "special/monitor2_3.rom"}},
         "", " PROGRAM ?\n"},
        {"spec.mx", {{"specimx/specimx.rom", "specimx/specimx.rom"}}, "", "V3.1/????:\n"},
        {"sp580", {{"special/sp580.rom", "special/sp580.rom"}}, "",
         "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n                         DDT.SP580\n"},
        {"zx", {{"zx/48.rom", "zx/48.rom"}}, "",
         "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n? 1982 Sinclair Research Ltd\n"},
        {"zx.128", {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}}, "",
         "\n\n\n\n\n\n\n       128     ?????\n       ?Tape Loader ?\n       ?128 BASIC   ?\n"},
        {"pk8000", {{"pk8000/hobby.rom", "pk8000/hobby.rom"}}, "",
         " ?K8000 BASIC  1987  ?e???? 1.2\n 46873 Bytes free\n Ok\n"},
        // The Cyrillic of the title (KOI-7 codes 60-7F) reads as Latin lower case.
        {"lvov", {{"lviv/lviv.bin", "lviv/lviv.bin"}}, "\n", "\n   BASIC 2.0  pK-01 'lxBIB'\n\nGO\n"},
        // The ROM disk's file commander, drawn with the font the monitor unpacked into RAM;
        // its frames are pseudographics outside the font.
        {"orion",
         {{"orion128/m2.rom", "orion128/m2.rom"}, {"orion128/romdisk1.rom", "orion128/romdisk1.rom"}},
         "",
         "???? A:????????????? B:????????????? C:????????????? D:?????????\n"
         "??             ?              ????             ?              ??\n"
         "?? ..          ?   ..         ???? ..          ?   ..         ??\n"
         "?? VC$         ?              ????             ?              ??\n"},
        // BASIC 2.6, in the font it builds in RAM; the Cyrillic error message reads as
        // Latin letters.
        {"vector", {{"vector06c/boot32k.bin", "vector06c/boot32k.bin"}}, "PRINT 42\nX\n",
         "\n=>\nPRINT 42\n 42\n\n=>\nX\n\nCiHTAKCi~ECKAq O{ibKA\n=>\n", "vector06c/bas261.rom"},
    };
    for (const Case& c : cases) {
        bool present = true;
        for (const RomFile& rom : c.roms)
            present = present && !testDataFile(rom.testData).empty();
        present = present && (!c.program || !testDataFile(c.program).empty());
        if (!present) {
            ADD_FAILURE() << c.machine << ": test data missing";
            continue;
        }
        prepare();
        for (const RomFile& rom : c.roms)
            putTestDataFile(rom.slot, testDataFile(rom.testData));
        start(c.machine);
        if (c.program)
            ASSERT_TRUE(platform->getLoader()->loadFile(testDataFile(c.program), true)) << c.program;
        run(3.0);
        type(c.keys);
        run(2.0);
        std::string text = screen();
        // A cursor may blink in the last row: only what comes before it is compared.
        EXPECT_EQ(text.substr(0, std::string(c.expected).size()), c.expected) << c.machine << ":\n" << text;
    }
}

TEST(ScreenTextReader, CellsMatchGlyphsUprightOrInverted)
{
    // Two glyphs of 4 x 2: 'A' = 1001/0110, ' ' = blank; the picture: 3 cells of 4 x 3 with
    // the glyph from line 1: 'A', 'A' inverted, a cell of neither, then a blank row.
    const std::map<std::vector<uint8_t>, int> glyphs = {
        {{0x9, 0x6}, 'A'}, {{0x6, 0x9}, 'A'}, {{0x0, 0x0}, ' '}, {{0xF, 0xF}, ' '}};
    const char* rows[] = {
        "....####....", //
        "#..#.##.##..", //
        ".##.#..#....", //
        "............", //
        "............", //
        "............", //
    };
    std::vector<uint32_t> pixels;
    for (const char* row : rows)
        for (const char* p = row; *p; p++)
            pixels.push_back(*p == '#' ? 0xFFFFFFu : 0u);
    EmuPixelData picture;
    picture.width = 12;
    picture.height = 6;
    picture.pixelData = pixels.data();
    ScreenTextReader::Layout layout;
    layout.pictureWidth = 12;
    layout.pictureHeight = 6;
    layout.cols = 3;
    layout.rows = 2;
    layout.cellWidth = 4;
    layout.cellHeight = 3;
    layout.glyphLine = 1;
    EXPECT_EQ(ScreenTextReader::matchCells(picture, layout, 4, glyphs), "AA?\n");
}

TEST(ScreenTextReader, WidePixelsAreSampledOncePerGlyphPixel)
{
    // A glyph of 2 x 2, 'A' = 01/10, drawn with every pixel two picture pixels wide, then a
    // blank cell: read at its pixel width it is 'A'; read pixel by pixel it is no glyph.
    const std::map<std::vector<uint8_t>, int> glyphs = {{{0x1, 0x2}, 'A'}, {{0x0, 0x0}, ' '}};
    const char* rows[] = {"..##....", "##......"};
    std::vector<uint32_t> pixels;
    for (const char* row : rows)
        for (const char* p = row; *p; p++)
            pixels.push_back(*p == '#' ? 0xFFFFFFu : 0u);
    EmuPixelData picture;
    picture.width = 8;
    picture.height = 2;
    picture.pixelData = pixels.data();
    ScreenTextReader::Layout layout;
    layout.pictureWidth = 8;
    layout.pictureHeight = 2;
    layout.cols = 2;
    layout.rows = 1;
    layout.cellWidth = 4;
    layout.cellHeight = 2;
    const struct {
        int pixelWidth;
        const char* expected;
    } cases[] = {{2, "A\n"}, {1, "?\n"}};
    for (const auto& c : cases) {
        layout.pixelWidth = c.pixelWidth;
        EXPECT_EQ(ScreenTextReader::matchCells(picture, layout, 2, glyphs), c.expected) << c.pixelWidth;
    }
}
