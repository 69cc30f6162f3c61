// A machine's configuration file with a mistake a user makes when editing it: the message
// the user sees names the first cause, with its file and line, not only the cascade after it.

#include "tests/machines/MachineFixture.h"

TEST_F(MachineFixture, ConfigurationErrorIsNamedWithItsFileAndLine)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    struct Case {
        const char* what;
        const char* find;    // a line of rk86.conf
        const char* replace; // put in its place
        int line;            // the line of the mistake in the edited file
        bool starts;         // the machine still gets a window
        const char* cause;
    };
    const Case cases[] = {
        {"ifdef without its else and endif",
         "else\nRam      ram = 0x8000\nRom      rom = rk86/mon32.bin, 0x800\nendif\n", "", 10, false,
         "error: if(n)def without endif"},
        {"misspelt class", "Cpu8080 cpu\n", "Cpu8008 cpu\n", 46, true,
         "Can't create object Cpu8008 cpu: unknown class"},
    };
    for (const Case& c : cases) {
        prepare();
        putTestDataFile("rk86/mon32.bin", rom);
        putTestDataFile("rk86/font.bin", font);
        std::string conf = machine_fixture::readFile(base + "rk86/rk86.conf");
        size_t at = conf.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.what;
        conf.replace(at, std::string(c.find).size(), c.replace);
        putFile("rk86/rk86.conf", conf);
        putFile("ovrix.conf", machine_fixture::readFile(base + "ovrix.conf") + "emulation.runPlatform = rk86\n");
        cmdLine = new CmdLine(int(argv.size()), argv.data());
        emulation = new Emulation(*cmdLine);
        EXPECT_EQ(emulation->getPlatformList().size(), c.starts ? 1u : 0u) << c.what;
        ASSERT_FALSE(TestPlatformHost::msgBoxes().empty()) << c.what;
        const TestPlatformHost::MsgBox& box = TestPlatformHost::msgBoxes()[0];
        std::string where = "File rk86/rk86.conf, line " + std::to_string(c.line) + ": " + c.cause;
        EXPECT_NE(box.text.find(where), std::string::npos) << c.what << ": " << box.text;
        EXPECT_EQ(box.critical, !c.starts) << c.what;
    }
}
