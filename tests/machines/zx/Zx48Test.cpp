// The ZX Spectrum 48K of the catalogue on its own ROM and on OpenSE BASIC: the start-up
// screen, a line of BASIC typed, and tape files through the hooks and through the ROM's
// own routines on a recording, checked with Debian's fuse-emulator-utils.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devices/tape/WavReader.h"
#include "tests/machines/zx/ZxFixture.h"

namespace {

using zx_fixture::testTape;

std::string command(const std::string& cmd)
{
    std::string out;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Zx48Fixture : ZxFixture {
    bool start48()
    {
        return startZx("zx", {{"zx/48.rom", "zx/48.rom"}}, "zx/48.rom");
    }
    std::string out(const std::string& name) { return std::string(OVRIX_TEST_OUTPUT_DIR) + "/" + name; }
};

#define REQUIRE_48ROM()                                                                     \
    OVRIX_REQUIRE_TESTDATA(rom48, "zx/48.rom");                                             \
    ASSERT_TRUE(start48()) << TestHost::logText()

// The 48K has no AY of its own; the platform options can add the 128's sound hardware.
TEST_F(Zx48Fixture, PlatformOptionsAddTheAyAndGeneralSound)
{
    OVRIX_REQUIRE_TESTDATA(rom48, "zx/48.rom");
    const struct {
        std::map<std::string, std::string> options;
        bool ay;
        bool turboSound;
        bool gs;
    } cases[] = {
        {{}, false, false, false},
        {{{"CFG_AY_48K", "ON"}}, true, true, false},
        {{{"CFG_AY_48K", "ON"}, {"CFG_AY_TS", "OFF"}, {"CFG_GS", "ON"}}, true, false, true},
        {{{"CFG_AY_48K", "OFF"}, {"CFG_GS", "ON"}}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.size());
        options = c.options;
        ASSERT_TRUE(start48()) << TestHost::logText();
        EXPECT_EQ(EmuObject::findObj("zx.ay") != nullptr, c.ay);
        EXPECT_EQ(EmuObject::findObj("zx.psg2") != nullptr, c.turboSound);
        EXPECT_EQ(EmuObject::findObj("zx.gsCpu") != nullptr, c.gs);
        EXPECT_EQ(TestHost::logText().find("rror"), std::string::npos) << TestHost::logText();
    }
}

// The Beta-disk interface is off by default; with CFG_BDI_48_128 on, F12 resets into TR-DOS.
TEST_F(Zx48Fixture, PlatformOptionAddsTheBetaDiskWithTrDos)
{
    OVRIX_REQUIRE_TESTDATA(rom48, "zx/48.rom");
    OVRIX_REQUIRE_TESTDATA(trdos, "zx/trdos.rom");
    const struct {
        std::map<std::string, std::string> options;
        bool bdi;
    } cases[] = {
        {{}, false},
        {{{"CFG_BDI_48_128", "OFF"}}, false},
        {{{"CFG_BDI_48_128", "ON"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.size());
        options = c.options;
        ASSERT_TRUE(startZx("zx", {{"zx/48.rom", "zx/48.rom"}, {"zx/trdos.rom", "zx/trdos.rom"}}, "zx/48.rom"))
            << TestHost::logText();
        EXPECT_EQ(EmuObject::findObj("zx.fdc") != nullptr, c.bdi);
        EXPECT_EQ(EmuObject::findObj("zx.diskA") != nullptr, c.bdi);
        EXPECT_EQ(TestHost::logText().find("rror"), std::string::npos) << TestHost::logText();
        if (!c.bdi)
            continue;
        emuKeyboard(platform->getWindow(), PalKeyCode::F12, true, 0);
        emuKeyboard(platform->getWindow(), PalKeyCode::F12, false, 0);
        run(3.0);
        savePicture("zx48-trdos.png");
        std::string text = zxScreen();
        EXPECT_NE(text.find("TR-DOS"), std::string::npos) << text;
        EXPECT_NE(text.find("A>"), std::string::npos) << text;
    }
}

TEST_F(Zx48Fixture, ShowsTheCopyrightLineAndPrintsTwoPlusTwo)
{
    REQUIRE_48ROM();
    run(3.0);
    savePicture("zx48-boot.png");
    // 7F is the ROM's copyright sign.
    EXPECT_EQ(row(23), "\x7F 1982 Sinclair Research Ltd") << zxScreen();
    // White paper, black ink: the attribute the ROM sets.
    EXPECT_EQ(peek(0x5800), 0x38);

    // P in the keyword mode is PRINT.
    typeZx("P2+2\n");
    run(0.5);
    savePicture("zx48-print.png");
    EXPECT_EQ(row(0), "4") << zxScreen();
    EXPECT_EQ(row(23), "0 OK, 0:1") << zxScreen();
}

TEST_F(Zx48Fixture, VisibleAreaShowsTheBorder)
{
    REQUIRE_48ROM();
    run(3.0);
    ASSERT_TRUE(emuSetPropertyValue("zx.crtRenderer", "visibleArea", "yes"));
    run(0.1);
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    ASSERT_EQ(frame.width, 365);
    ASSERT_EQ(frame.height, 288);
    savePicture("zx48-visible-area.png");
    // The ROM's border is white (7), the paper of the top-left cell too.
    EXPECT_EQ(frame.pixelData[0], 0xC0C0C0u);
    EXPECT_EQ(frame.pixelData[size_t(48 * 365 + 50)], 0xC0C0C0u);
    EXPECT_EQ(emuGetPropertyValue("zx.crtRenderer", "crtMode"), "256\xC3\x97" "192@50Hz");
}

TEST_F(Zx48Fixture, TapeThroughTheHooksLoadsAndRunsAProgram)
{
    REQUIRE_48ROM();
    std::string tap = out("zx-runner.tap");
    machine_fixture::writeFile(tap, testTape());
    run(2.0);
    ASSERT_TRUE(platform->getLoader()->loadFile(tap, true));
    ASSERT_TRUE(runUntil([&] { return peek(0x9000) == 0x5A; }, 10)) << zxScreen();
    run(0.5);
    savePicture("zx48-tape-hooks.png");
    EXPECT_EQ(row(23), "0 OK, 10:2") << zxScreen();
    EXPECT_FALSE(object<TapeRedirector>("tapeInFile")->isOpen());
}

TEST_F(Zx48Fixture, SaveThroughTheHookWritesATapThatTzxlistReads)
{
    REQUIRE_48ROM();
    if (!haveTool("tzxlist"))
        GTEST_SKIP() << "tzxlist (fuse-emulator-utils) not installed";
    std::string tap = out("zx-saved.tap");
    std::remove(tap.c_str());
    ASSERT_TRUE(emuSetPropertyValue("zx.tapeOutFile", "fileName", tap));
    run(3.0);
    typeZx("10 P\"hi\"\n");
    // S is SAVE; the ROM then waits for a key.
    typeZx("S\"hello\"\n");
    run(0.3);
    typeZx(" ");
    ASSERT_TRUE(runUntil([&] { return row(23).rfind("0 OK", 0) == 0; }, 5)) << zxScreen();
    object<TapeRedirector>("tapeOutFile")->closeFile();

    // The header block, then the program: line 10 of 4 + 7 bytes (PRINT, the number 10's
    // text "hi" in quotes, ENTER), each block with its flag and checksum.
    std::string tapBytes = machine_fixture::readFile(tap);
    EXPECT_EQ(tapBytes.size(), size_t(2 + 19 + 2 + 13));
    std::string list = command("tzxlist " + tap);
    EXPECT_NE(list.find("Program: \"hello     \""), std::string::npos) << list;
    EXPECT_NE(list.find("Block length: 19 bytes"), std::string::npos) << list;
    EXPECT_NE(list.find("Length: 11,"), std::string::npos) << list;
    EXPECT_NE(list.find("Block length: 13 bytes"), std::string::npos) << list;
    EXPECT_EQ(list.find("FAIL"), std::string::npos) << list;
}

TEST_F(Zx48Fixture, TapeWithoutHooksLoadsAWavMadeByTape2wav)
{
    REQUIRE_48ROM();
    if (!haveTool("tape2wav"))
        GTEST_SKIP() << "tape2wav (fuse-emulator-utils) not installed";
    std::string tap = out("zx-runner-wav.tap");
    std::string wav = out("zx-runner.wav");
    machine_fixture::writeFile(tap, testTape());
    std::remove(wav.c_str());
    command("tape2wav " + tap + " " + wav);
    ASSERT_TRUE(std::filesystem::exists(wav));
    ASSERT_TRUE(emuSetPropertyValue("zx.tapeGrp", "enabled", "no"));
    run(3.0);
    ASSERT_TRUE(emulation->getWavReader()->loadFile(wav, nullptr)) << TestHost::logText();
    typeZx("J\"\"\n");
    // At the tape's own speed: two short programs take some 20 seconds.
    ASSERT_TRUE(runUntil([&] { return peek(0x9000) == 0x5A; }, 40)) << zxScreen();
    savePicture("zx48-tape-wav.png");
}

TEST_F(Zx48Fixture, SaveToAWavIsReadBackByAudio2tape)
{
    REQUIRE_48ROM();
    if (!haveTool("audio2tape") || !haveTool("tzxlist"))
        GTEST_SKIP() << "audio2tape or tzxlist (fuse-emulator-utils) not installed";
    std::string wav = out("zx-saved.wav");
    std::string tzx = out("zx-saved-from-wav.tzx");
    std::remove(wav.c_str());
    std::remove(tzx.c_str());
    ASSERT_TRUE(emuSetPropertyValue("zx.tapeOutFile", "fileName", wav));
    run(3.0);
    typeZx("10 P\"hi\"\n");
    typeZx("S\"hello\"\n");
    run(0.3);
    typeZx(" ");
    ASSERT_TRUE(runUntil([&] { return row(23).rfind("0 OK", 0) == 0; }, 20)) << zxScreen();
    object<TapeRedirector>("tapeOutFile")->closeFile();
    ASSERT_TRUE(std::filesystem::exists(wav));
    // The recording starts with the first edge of the leader; audio2tape needs some
    // silence before it to find the first block, as a real tape has.
    std::string padded = out("zx-saved-padded.wav");
    command("sox " + wav + " " + padded + " pad 1 0");
    // audio2tape decodes the ROM blocks it finds; tzxlist lists them as turbo blocks.
    std::string found = command("audio2tape " + padded + " " + tzx);
    EXPECT_NE(found.find("Program: hello"), std::string::npos) << found;
    EXPECT_NE(found.find("found 2 ROM blocks"), std::string::npos) << found;
    std::string list = command("tzxlist " + tzx);
    EXPECT_NE(list.find("Data length: 19 bytes"), std::string::npos) << list;
    EXPECT_NE(list.find("Data length: 13 bytes"), std::string::npos) << list;
}

TEST_F(Zx48Fixture, OpenSeBasicBootsFromThePackagedRom)
{
    const std::string rom = "/usr/share/spectrum-roms/opense.rom";
    if (!std::filesystem::exists(rom))
        GTEST_SKIP() << rom << " not installed (Debian package opense-basic)";
    // Nothing but the packaged ROM: the first entry of the catalogue, the chooser's default.
    ASSERT_TRUE(startZx("zx.opense", {}, rom)) << TestHost::logText();
    ASSERT_FALSE(emuGetPlatforms().empty());
    EXPECT_EQ(emuGetPlatforms().front().platformName, "ZX Spectrum 48K (OpenSE BASIC)");
    EXPECT_EQ(emuGetPlatforms().front().objName, "zx.opense");
    run(3.0);
    savePicture("zx48-opense-boot.png");
    std::string text = zxScreen();
    EXPECT_NE(text.find("1981 Nine Tiles Networks Ltd"), std::string::npos) << text;
    // OpenSE takes keywords letter by letter.
    typeZx("PRINT 2+2\n");
    run(0.5);
    savePicture("zx48-opense-print.png");
    EXPECT_EQ(row(0), "4") << zxScreen();
}

} // namespace
