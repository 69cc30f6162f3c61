// The RK-86 with its real monitor ROM and character generator, built from the program's
// own ovrix.conf and rk86/rk86.conf through the same platform code the program uses, run
// headless. The user's files are put where the README tells the user to put them.

#include <set>

#include "core/SysReq.h"
#include "host/test/TestWindow.h"
#include "tests/machines/MachineFixture.h"

namespace {

struct Rk86Fixture : MachineFixture {
    void start(const std::string& rom, const std::string& font)
    {
        prepare();
        putTestDataFile("rk86/mon32.bin", rom);
        putTestDataFile("rk86/font.bin", font);
        MachineFixture::start("rk86");
    }
};

} // namespace

TEST_F(Rk86Fixture, MonitorShowsItsTitleAndPrompt)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    start(rom, font);
    run(1.0);
    std::string text = screen();
    EXPECT_NE(text.find("\xD0\xA0\xD0\x90\xD0\x94\xD0\x98\xD0\x9E-86\xD0\xA0\xD0\x9A"), std::string::npos) << text;
    EXPECT_NE(text.find("-->"), std::string::npos) << text;

    // The monitor's 8275 programming: 78 x 30 cells of 6 x 10 pixels, grey on black.
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    ASSERT_NE(frame.pixelData, nullptr);
    EXPECT_EQ(frame.width, 468);
    EXPECT_EQ(frame.height, 300);
    EXPECT_NEAR(frame.aspectRatio, 7.363636363636363 / 6 / (16.0 / 12), 1e-9);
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
    savePicture("rk86-monitor.png");

    // A new user's window shows the screen at twice its size at least, and fits a
    // 1280 x 1024 display.
    platform->draw();
    const TestWindowState* window = TestWindow::state(platform->getWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->image.dstHeight, 2 * frame.height);
    EXPECT_GE(window->image.dstWidth, int(2 * frame.width * frame.aspectRatio));
    EXPECT_LE(window->displayWidth, 1280 - 64);
    EXPECT_LE(window->displayHeight, 1024 - 128);
    EXPECT_EQ(platform->getRenderer()->getPropertyStringValue("crtMode"), "78\xC3\x97" "30\xC3\x97" "10@50.01Hz");
}

TEST_F(Rk86Fixture, MonitorEchoesKeysAndDumpsMemory)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    start(rom, font);
    run(1.0);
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
    ASSERT_TRUE(platform->loadFile(basic, false));
    type("G0\n");
    run(1.0);
    std::string text = screen();
    // BASIC clears the screen and greets with its name and its own prompt.
    EXPECT_EQ(text.find("-->"), std::string::npos) << text;
    EXPECT_NE(text.find("BASIC\n ==>"), std::string::npos) << text;
}


TEST_F(Rk86Fixture, OpenDialogOffersTheProgramFiles)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    start(rom, font);
    TestHost::pushFileDialogAnswer(""); // the user cancels
    platform->sysReq(SysReq::Load);
    ASSERT_FALSE(TestHost::fileDialogRequests().empty());
    const std::string& filter = TestHost::fileDialogRequests().back().filter;
    for (const char* pattern : {"*.rk", "*.rkr", "*.gam"})
        EXPECT_NE(filter.find(pattern), std::string::npos) << pattern << " in " << filter;
}

TEST_F(Rk86Fixture, MonitorTakesKeysInTheShippedSmartLayout)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    start(rom, font);
    ASSERT_TRUE(emuSetPropertyValue("rk86.kbdLayout", "layout", "smart"));
    run(1.0);
    type("D0,1F\n");
    run(0.5);
    std::string text = screen();
    EXPECT_NE(text.find("-->D0,1F"), std::string::npos) << text;
    EXPECT_NE(text.find("0010"), std::string::npos) << text;

    // ':' typed with Shift let go before the key: one ':' and nothing left held.
    PalWindow* window = platform->getWindow();
    const double keyTime = 0.06;
    emuKeyboard(window, PalKeyCode::LShift, true, 0);
    run(keyTime);
    emuKeyboard(window, PalKeyCode::Semicolon, true, ':');
    run(keyTime);
    emuKeyboard(window, PalKeyCode::LShift, false, 0);
    run(keyTime);
    emuKeyboard(window, PalKeyCode::Semicolon, false, ';');
    run(1.0);
    text = screen();
    EXPECT_NE(text.find("-->:"), std::string::npos) << text;
    EXPECT_EQ(text.find("::"), std::string::npos) << text;
}

TEST_F(Rk86Fixture, BellRingsThroughTheInterruptEnableOutput)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    start(rom, font);
    run(1.0);
    palStart(); // samples are kept from here on
    TestHost::clearSamples();
    run(0.2);
    auto levels = [] {
        std::set<int> seen;
        int changes = 0;
        const auto& samples = TestHost::samples();
        for (size_t i = 0; i < samples.size(); i++) {
            seen.insert(samples[i].left);
            if (i && samples[i].left != samples[i - 1].left)
                changes++;
        }
        return std::make_pair(seen.size(), changes);
    };
    ASSERT_FALSE(TestHost::samples().empty());
    EXPECT_EQ(levels().first, 1u) << "silence at the prompt";

    // MVI C,07 / CALL F809 (the monitor's character output) / JMP $: the monitor rings the
    // bell by toggling INTE, which drives the beeper.
    const uint8_t program[] = {0x0E, 0x07, 0xCD, 0x09, 0xF8, 0xC3, 0x05, 0x00};
    for (size_t i = 0; i < sizeof program; i++)
        platform->getCpu()->getAddrSpace()->writeByte(int(i), program[i]);
    static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0);
    TestHost::clearSamples();
    run(0.5);
    auto [distinct, changes] = levels();
    EXPECT_GE(distinct, 2u);
    EXPECT_GT(changes, 20) << "a tone, not a click";
}

// Enter held as a person holds it and as the paste typer does, while BASIC stores the line:
// the monitor's key routine beeps (toggling INTE) and repeats the key, and the screen stays.
// BASIC.RK was saved after a run: its first-start flag at 1FFF is clear, so G0 skips its NEW
// and keeps the end-of-program pointer (2145) it finds in memory. The first line stored then
// moves the whole address space up, through the 8275 and 8257 registers, which loses the
// picture as the real machine would: NEW comes first.
TEST_F(Rk86Fixture, BasicKeepsItsPictureWhileEnterIsHeld)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    OVRIX_REQUIRE_TESTDATA(basic, "rk86/BASIC.RK");
    start(rom, font);
    run(1.0);
    ASSERT_TRUE(platform->loadFile(basic, false));
    type("G0\n");
    run(1.0);
    EXPECT_EQ(peek(0x1FFF), 0x00);
    EXPECT_EQ(peek(0x2145) | peek(0x2146) << 8, 0x0000) << "the image's first start set its pointers";
    type("NEW\n");
    run(0.5);
    const std::string synced = "78\xC3\x97" "30\xC3\x97" "10@50.01Hz";
    PalWindow* window = platform->getWindow();
    const struct {
        const char* line;
        double enterHeld;
    } lines[] = {{"10 PRINT 1", 0.1}, {"20 PRINT 2", 0.33}, {"LIST", 0.1}};
    for (const auto& entry : lines) {
        SCOPED_TRACE(entry.line);
        type(entry.line);
        emuKeyboard(window, PalKeyCode::Enter, true, '\r');
        for (double t = 0; t < entry.enterHeld; t += 0.01) {
            run(0.01);
            ASSERT_EQ(platform->getRenderer()->getPropertyStringValue("crtMode"), synced) << t;
        }
        emuKeyboard(window, PalKeyCode::Enter, false, 0);
        run(0.5);
    }
    std::string text = screen();
    EXPECT_NE(text.find("LIST\n\n10 PRINT 1\n20 PRINT 2\n ==>"), std::string::npos) << text;
}
