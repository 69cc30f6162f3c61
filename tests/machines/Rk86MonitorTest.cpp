// The RK-86 with its real monitor ROM and character generator, built from the program's
// own ovrix.conf and rk86/rk86.conf through the same platform code the program uses, run
// headless. The user's files are put where the README tells the user to put them.

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "CmdLine.h"
#include "Cpu.h"
#include "CrtRenderer.h"
#include "EmuCalls.h"
#include "EmuKeys.h"
#include "EmuWindow.h"
#include "Emulation.h"
#include "Pal.h"
#include "Platform.h"
#include "TestHost.h"
#include "TestPlatformHost.h"
#include "PngWriter.h"
#include "TestSupport.h"

namespace {

// The unnamed namespace keeps these helpers and the fixture separate from the ones with the same
// names in Rk86Fixture.h, so both sets can be linked into one test program.
void writeText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Reads in chunks of up to 4096 bytes until fread returns 0, so the file's size needn't be known
// beforehand.
std::string readFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    fclose(f);
    return text;
}

// The result is a key position, not a character: type() passes the character separately. '5' gives
// Digit1 + 4, and '\n' gives Enter.
PalKeyCode keyFor(char c)
{
    if (c >= 'A' && c <= 'Z')
        return PalKeyCode(int(PalKeyCode::A) + (c - 'A'));
    if (c >= '1' && c <= '9')
        return PalKeyCode(int(PalKeyCode::Digit1) + (c - '1'));
    switch (c) {
    case '0': return PalKeyCode::Digit0;
    case ',': return PalKeyCode::Comma;
    case ' ': return PalKeyCode::Space;
    case '\n': return PalKeyCode::Enter;
    default: return PalKeyCode::None;
    }
}

// Holds one machine per test. GoogleTest makes a new fixture object for each TEST_F, so the
// pointers start out null every time.
struct Rk86Fixture : ::testing::Test {
    std::string base;
    std::vector<const char*> argv = {"ovrix"};
    CmdLine* cmdLine = nullptr;
    Emulation* emulation = nullptr;
    Platform* platform = nullptr;

    void TearDown() override
    {
        delete g_emulation;
        delete cmdLine;
        TestHost::reset();
        TestPlatformHost::reset();
    }
    void start(const std::string& rom, const std::string& font)
    {
        // Resetting here as well as in TearDown() makes the start independent of whatever an
        // earlier test left in the hosts.
        TestHost::reset();
        TestPlatformHost::reset();
        base = TestHost::makeTempDir();
        TestHost::setBasePath(base);
        mkdir((base + "rk86").c_str(), 0755);
        const std::string data = OVRIX_DATA_DIR;
        writeText(base + "ovrix.conf", readFile(data + "/ovrix.conf") + "emulation.runPlatform = rk86\n");
        writeText(base + "rk86/rk86.conf", readFile(data + "/rk86/rk86.conf"));
        writeText(base + "rk86/mon32.bin", readFile(rom));
        writeText(base + "rk86/font.bin", readFile(font));
        cmdLine = new CmdLine(int(argv.size()), argv.data());
        emulation = new Emulation(*cmdLine);
        // Exactly one platform is expected, so front() below is the RK-86 chosen by the appended
        // line; on failure the host's log is printed.
        ASSERT_EQ(emulation->getPlatformList().size(), 1u) << TestHost::logText();
        platform = emulation->getPlatformList().front();
        // Keys by position: the tests type Latin capitals and digits.
        ASSERT_TRUE(emuSetPropertyValue("rk86.kbdLayout", "layout", "qwerty"));
    }
    // Converts seconds to ticks of the emulation's frequency, dropping any fraction: at 1000 ticks
    // a second, 0.06 would be 60.
    void run(double seconds) { emulation->exec(uint64_t(double(emulation->getFrequency()) * seconds)); }
    std::string screen()
    {
        // A missing renderer or a null text becomes an empty string, because building a
        // std::string from a null pointer is undefined.
        const char* text = platform->getRenderer() ? platform->getRenderer()->getTextScreen() : nullptr;
        return text ? text : "";
    }
    void type(const std::string& text)
    {
        for (char c : text) {
            // Enter is sent with the character code '\r', although the test strings write it as
            // '\n'.
            emuKeyboard(platform->getWindow(), keyFor(c), true, unsigned(c == '\n' ? '\r' : c));
            // The machine has to run between press and release, or the monitor would get no time
            // to see the key down. Each character takes 0.12 s, so "D0,1F\n" takes 0.72 s.
            run(0.06);
            emuKeyboard(platform->getWindow(), keyFor(c), false, 0);
            run(0.06);
        }
    }
};

} // namespace

TEST_F(Rk86Fixture, MonitorShowsItsTitleAndPrompt)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    start(rom, font);
    // Gives the monitor a second to start up and draw before the screen is read.
    run(1.0);
    std::string text = screen();
    EXPECT_NE(text.find("\xD0\xA0\xD0\x90\xD0\x94\xD0\x98\xD0\x9E-86\xD0\xA0\xD0\x9A"), std::string::npos) << text;
    EXPECT_NE(text.find("-->"), std::string::npos) << text;

    // The monitor's 8275 programming: 78 x 30 cells of 6 x 10 pixels, grey on black.
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    // Fatal, unlike the checks after it, because the loop below dereferences the pointer.
    ASSERT_NE(frame.pixelData, nullptr);
    EXPECT_EQ(frame.width, 468);
    EXPECT_EQ(frame.height, 300);
    // The expected value comes to about 0.92045: 7.3636 / 6 is 1.22727, divided by 1.33333. The
    // tolerance leaves room for rounding only.
    EXPECT_NEAR(frame.aspectRatio, 7.363636363636363 / 6 / (16.0 / 12), 1e-9);
    // Every pixel must be exactly grey or zero, so a single blended or coloured one fails the
    // test. The lower limit on grey catches a blank frame, which would pass the other check.
    int grey = 0, other = 0;
    for (int i = 0; i < frame.width * frame.height; i++) {
        uint32_t p = frame.pixelData[i];
        if (p == 0xC0C0C0)
            ++grey;
        else if (p != 0)
            ++other;
    }
    EXPECT_GT(grey, 100);
    EXPECT_EQ(other, 0);
    // Left with the other test pictures so a person can look at the frame.
    std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
    // The colour and size checks above don't stop the test when they fail, so the picture is still
    // written for a frame that failed them.
    EXPECT_TRUE(writePng(std::string(OVRIX_TEST_OUTPUT_DIR) + "/rk86-monitor.png", frame));
    // The literal is split after \x97 because a hex escape takes in every hex digit that follows,
    // and the 3 and 0 of "30" would become part of it.
    EXPECT_EQ(platform->getRenderer()->getPropertyStringValue("crtMode"), "78\xC3\x97" "30\xC3\x97" "10@50.01Hz");
}

TEST_F(Rk86Fixture, MonitorEchoesKeysAndDumpsMemory)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    start(rom, font);
    run(1.0);
    // Asks for addresses 0 to 1F, which is 32 bytes or two rows of 16; the checks below look for
    // the row labels 0000 and 0010.
    type("D0,1F\n");
    run(0.5);
    std::string text = screen();
    EXPECT_NE(text.find("-->D0,1F"), std::string::npos) << text;
    EXPECT_NE(text.find("0000"), std::string::npos) << text;
    EXPECT_NE(text.find("0010"), std::string::npos) << text;
}

TEST_F(Rk86Fixture, BasicLoadsAndRuns)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    OVRIX_REQUIRE_TESTDATA(basic, "rk86/BASIC.RK");
    start(rom, font);
    run(1.0);
    // With false the file is loaded but not started, which leaves that to the G0 typed next. The
    // load is asserted because G0 would otherwise run whatever lies at address 0.
    ASSERT_TRUE(platform->loadFile(basic, false));
    type("G0\n");
    run(1.0);
    std::string text = screen();
    // BASIC clears the screen and greets with its name and its own prompt.
    EXPECT_EQ(text.find("-->"), std::string::npos) << text;
    // BASIC's "==>" doesn't contain the monitor's "-->", so this prompt can't upset the check
    // above.
    EXPECT_NE(text.find("BASIC\n ==>"), std::string::npos) << text;
}

