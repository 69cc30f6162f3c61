// The RK-86's relatives on their real monitors: each shows its title and prompt, and its
// dump command prints the bytes of its own ROM file.

#include "MachineFixture.h"

namespace {

std::string inverted(const std::string& bytes)
{
    std::string res = bytes;
    for (char& c : res)
        c = char(~c);
    return res;
}

// The line of a monitor's dump that starts at addr holds the ROM's 16 bytes from there.
void expectDumpLine(const std::string& screen, int addr, const std::string& rom, int romBase)
{
    char label[5];
    snprintf(label, sizeof label, "%04X", addr);
    std::string bytes;
    for (int i = 0; i < 16; i++)
        bytes += (i ? " " : "") + hexByte(uint8_t(rom[size_t(addr - romBase + i)]));
    size_t at = screen.find(std::string(label) + " ");
    ASSERT_NE(at, std::string::npos) << label << "\n" << screen;
    std::string line = screen.substr(at, screen.find('\n', at) - at);
    EXPECT_NE(line.find(bytes), std::string::npos) << line << "\nexpected " << bytes;
}

} // namespace

TEST_F(MachineFixture, Rk86With16KiBShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon16.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    prepare();
    putTestDataFile("rk86/mon16.bin", rom);
    putTestDataFile("rk86/font.bin", font);
    start("rk86_16");
    run(1.0);
    EXPECT_EQ(screen(), "\xD0\xA0\xD0\x90\xD0\x94\xD0\x98\xD0\x9E-86\xD0\xA0\xD0\x9A\n-->\n");
    savePicture("rk86-16-monitor.png");
    // The monitor sets the top of user memory to 35FF and keeps the screen above it; the
    // RAM shows again at 4000.
    EXPECT_EQ(peek(0x3631) | peek(0x3632) << 8, 0x35FF);
    EXPECT_EQ(peek(0x7631), peek(0x3631));
    type("DF800,F81F\n");
    run(0.5);
    std::string romBytes = machine_fixture::readFile(rom);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF800);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF800);
}

TEST_F(MachineFixture, Mikro80ShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "mikro80/mikro80.rom");
    OVRIX_REQUIRE_TESTDATA(font, "mikro80/mikro80.fnt");
    prepare();
    putTestDataFile("mikro80/mikro80.rom", rom);
    // The renderer takes its font stored inverted, as data/README.md says.
    putFile("mikro80/mikro80.fnt", inverted(machine_fixture::readFile(font)));
    start("mikro80");
    run(1.0);
    // "*MИКРO/80* MONITOR": the monitor spells the name with Latin M and O.
    EXPECT_EQ(screen(), "*M\xD0\x98\xD0\x9A\xD0\xA0O/80* MONITOR\n>\n");
    savePicture("mikro80-monitor.png");
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    EXPECT_EQ(frame.width, 384);
    EXPECT_EQ(frame.height, 320);
    type("DF800,F81F\n");
    run(0.5);
    std::string romBytes = machine_fixture::readFile(rom);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF800);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF800);
}

struct Ut88Fixture : MachineFixture {
    void startUt88(const std::string& rom, const std::string& font)
    {
        prepare();
        putTestDataFile("ut88/monitorF.bin", rom);
        putTestDataFile("ut88/font.bin", font);
        start("ut88");
        run(1.0);
    }
};

TEST_F(Ut88Fixture, MonitorShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "ut88/monitorF.bin");
    OVRIX_REQUIRE_TESTDATA(font, "ut88/font.bin");
    startUt88(rom, font);
    EXPECT_EQ(screen(), "*\xD0\xAE\xD0\xA2/88*\n =>\n");
    savePicture("ut88-monitor.png");
    EXPECT_EQ(platform->getRenderer()->getPropertyStringValue("crtMode"), "64\xC3\x97" "28\xC3\x97" "10@49.60Hz");
    // Every key clicks for about 135 ms before the monitor looks at the next one.
    type("DF800,F81F\n", 0.2);
    run(0.5);
    std::string romBytes = machine_fixture::readFile(rom);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF800);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF800);
}

TEST_F(Ut88Fixture, TetrisAndKladLoadAndStart)
{
    OVRIX_REQUIRE_TESTDATA(rom, "ut88/monitorF.bin");
    OVRIX_REQUIRE_TESTDATA(font, "ut88/font.bin");
    OVRIX_REQUIRE_TESTDATA(tetris, "ut88/tetris.rku");
    OVRIX_REQUIRE_TESTDATA(klad, "ut88/klad.rku");
    startUt88(rom, font);
    struct Case { std::string file; const char* shows; } cases[] = {
        // Tetris asks for the level beside its empty glass.
        {tetris, "\xD0\x92\xD0\x90\xD0\xA8 \xD0\xA3\xD0\xA0\xD0\x9E\xD0\x92\xD0\x95\xD0\x9D\xD0\xAC(0-7) ?"},
        // Klad shows its title page: "РИГА * 1987".
        {klad, "\xD0\xA0\xD0\x98\xD0\x93\xD0\x90 * 1987"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform->loadFile(c.file, true)) << c.file;
        run(2.0);
        EXPECT_NE(screen().find(c.shows), std::string::npos) << screen();
        EXPECT_EQ(screen().find("*\xD0\xAE\xD0\xA2/88*"), std::string::npos) << screen();
        savePicture(std::filesystem::path(c.file).stem().string() + "-ut88.png");
    }
}
