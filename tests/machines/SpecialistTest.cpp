// The Specialist on its real monitors, and its programs through the loader. The screen is
// a bitmap: the tests read it as text by matching every character cell of the video RAM
// against the glyphs of the monitor's own font, wherever the monitor keeps it.

#include "MachineFixture.h"

#include <map>

namespace {

// Pixel (x, y) of the Specialist screen from its video RAM (column-ordered, bit 7 left).
bool pixelAt(MachineFixture& m, int x, int y)
{
    return (m.peek(0x9000 + (x / 8) * 256 + y) >> (7 - x % 8)) & 1;
}

// The monitors draw characters of 6 x 8 pixels from a font table in their ROM, in cells
// 6 pixels wide and 10 lines high, the glyph from the second line of its cell; the table's address over
// eight is in the monitor's variable at 8FE7 and its first glyph is that of the blank.
std::string screenText(MachineFixture& m)
{
    int fontAddr = (m.peek(0x8FE7) | (m.peek(0x8FE8) << 8)) * 8;
    std::map<uint64_t, char> glyphs;
    for (int ch = 0x7F; ch >= 0x20; ch--) {
        uint64_t key = 0;
        for (int line = 0; line < 8; line++)
            key = (key << 6) | (m.peek(fontAddr + (ch - 0x20) * 8 + line) & 0x3F);
        glyphs[key] = char(ch);
    }
    std::string text;
    for (int row = 0; row < 25; row++) {
        std::string line;
        for (int col = 0; col < 64; col++) {
            uint64_t key = 0;
            for (int y = 0; y < 8; y++) {
                int bits = 0;
                for (int x = 0; x < 6; x++)
                    bits = (bits << 1) | (pixelAt(m, col * 6 + x, row * 10 + 1 + y) ? 1 : 0);
                key = (key << 6) | uint64_t(bits);
            }
            auto it = glyphs.find(key);
            line += it == glyphs.end() ? '?' : it->second;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
        text.pop_back();
    return text;
}

} // namespace

TEST_F(MachineFixture, SpecialistBootsMonitor2)
{
    OVRIX_REQUIRE_TESTDATA(rom1, "special/monitor2_1.rom");
    prepare();
    for (const char* name : {"monitor2_1.rom", "monitor2_2.rom", "monitor2_3.rom"})
        putTestDataFile(std::string("special/") + name, testDataFile(std::string("special/") + name));
    start("spec");
    run(1.0);
    savePicture("spec-monitor2.png");
    EXPECT_EQ(screenText(*this), " PROGRAM ?\n") << TestHost::logText();
}

TEST_F(MachineFixture, SpecialistBootsTheFirstMonitor)
{
    OVRIX_REQUIRE_TESTDATA(rom1, "special/root.rom");
    prepare();
    for (const char* name : {"root.rom", "pzu2.rom", "pzu3.rom", "pzu4.rom", "pzu5.rom"})
        putTestDataFile(std::string("special/") + name, testDataFile(std::string("special/") + name));
    start("spec.m1");
    run(1.0);
    savePicture("spec-monitor1.png");
    // This monitor writes Russian in KOI-7: codes 60-7E are the Cyrillic letters, so
    // "pPOgPAMMA" is ПРОГРАММА.
    EXPECT_EQ(screenText(*this), " * pPOgPAMMA ?\n") << TestHost::logText();
}

struct SpecialistProgramTest : MachineFixture, ::testing::WithParamInterface<const char*> {};

TEST_P(SpecialistProgramTest, LoadsAndRunsFromMonitor2)
{
    OVRIX_REQUIRE_TESTDATA(rom1, "special/monitor2_1.rom");
    OVRIX_REQUIRE_TESTDATA(program, std::string("special/") + GetParam());
    prepare();
    for (const char* name : {"monitor2_1.rom", "monitor2_2.rom", "monitor2_3.rom"})
        putTestDataFile(std::string("special/") + name, testDataFile(std::string("special/") + name));
    start("spec");
    run(0.5);
    ASSERT_TRUE(emuSetPropertyValue("spec.loader", "loadRunFile", program)) << TestHost::logText();
    run(3.0);
    savePicture(std::string("spec-") + GetParam() + ".png");
    // Both draw their own title pictures (Klad a framed title in its own letters, Chess
    // a grey board): the monitor's prompt is gone and much of the screen is lit.
    EXPECT_EQ(screenText(*this).find("PROGRAM"), std::string::npos);
    int lit = 0;
    for (int i = 0; i < 0x3000; i++)
        lit += __builtin_popcount(peek(0x9000 + i));
    EXPECT_GT(lit, 5000) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(RealPrograms, SpecialistProgramTest, ::testing::Values("Klad.rks", "Chess.rks"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });
