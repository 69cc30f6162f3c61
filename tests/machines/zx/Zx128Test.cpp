// The ZX Spectrum 128K and the Pentagon 128 of the catalogue on their own ROMs: the 128
// menu, 48 BASIC chosen from it, the General Sound card's firmware answering the host,
// and TR-DOS listing a disk image written here.

#include <map>
#include <string>

#include "tests/machines/zx/ZxFixture.h"

namespace {

struct Zx128Fixture : ZxFixture {
    bool start128()
    {
        return startZx("zx.128",
                       {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}, {"zx/gs105a.rom", "zx/gs105a.rom"}},
                       "zx/128-1.rom");
    }
    bool startPentagon()
    {
        return startZx("zx.pentagon",
                       {{"zx/pentagon-0.rom", "zx/pentagon-0.rom"},
                        {"zx/pentagon-1.rom", "zx/pentagon-1.rom"},
                        {"zx/trdos.rom", "zx/trdos.rom"},
                        {"zx/gs105a.rom", "zx/gs105a.rom"}},
                       "zx/pentagon-1.rom");
    }
    AddressableDevice* io() { return platform->getCpu()->getIoAddrSpace(); }
};

TEST_F(Zx128Fixture, MenuThen48BasicChosenFromIt)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/128-0.rom");
    OVRIX_REQUIRE_TESTDATA(rom1, "zx/128-1.rom");
    ASSERT_TRUE(start128()) << TestHost::logText();
    run(3.0);
    savePicture("zx128-menu.png");
    std::string text = zxScreen();
    EXPECT_EQ(row(23), "\x7F 1986 Sinclair Research Ltd") << text;
    for (const char* item : {"Tape Loader", "128 BASIC", "Calculator", "48 BASIC"})
        EXPECT_NE(text.find(item), std::string::npos) << item << "\n" << text;

    typeZx("~~~\n");
    run(2.0);
    savePicture("zx128-48basic.png");
    EXPECT_EQ(row(23), "\x7F 1982 Sinclair Research Ltd") << zxScreen();
}

TEST_F(Zx128Fixture, GeneralSoundFirmwareAnswersTheHost)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/128-0.rom");
    OVRIX_REQUIRE_TESTDATA(gs, "zx/gs105a.rom");
    options = {{"CFG_GS", "ON"}};
    ASSERT_TRUE(start128()) << TestHost::logText();
    // After its ROM sum and RAM test the firmware leaves the number of RAM pages it found
    // in the data register (port B3); command 23h (port BB) asks for it again.
    run(4.0);
    uint8_t pages = io()->readByte(0xB3);
    EXPECT_EQ(pages, 15);
    io()->writeByte(0xBB, 0x23);
    ASSERT_TRUE(runUntil([&] { return (io()->readByte(0xBB) & 0x01) == 0; }, 0.5)) << "command not taken";
    ASSERT_TRUE(runUntil([&] { return (io()->readByte(0xBB) & 0x80) != 0; }, 0.5)) << "no answer";
    EXPECT_EQ(io()->readByte(0xB3), pages);
}

// The option panel's sound keys choose the chips: TurboSound by default, one AY with
// CFG_AY_TS off; the General Sound card only with CFG_GS on.
TEST_F(Zx128Fixture, PlatformOptionsChooseTheSoundChips)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/128-0.rom");
    const struct {
        std::map<std::string, std::string> options;
        bool turboSound;
        bool gs;
    } cases[] = {
        {{}, true, false},
        {{{"CFG_AY_TS", "OFF"}}, false, false},
        {{{"CFG_AY_TS", "ON"}, {"CFG_GS", "ON"}}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.size());
        options = c.options;
        ASSERT_TRUE(start128()) << TestHost::logText();
        EXPECT_EQ(EmuObject::findObj("zx.128.psg2") != nullptr, c.turboSound);
        EXPECT_NE(EmuObject::findObj("zx.128.ay"), nullptr);
        EXPECT_EQ(EmuObject::findObj("zx.128.gsCpu") != nullptr, c.gs);
        EXPECT_EQ(TestHost::logText().find("error"), std::string::npos) << TestHost::logText();
    }
}

// The 128K has the Pentagon's Beta-disk interface only with CFG_BDI_48_128 on; F12 then
// goes through the menu's 48 BASIC into TR-DOS.
TEST_F(Zx128Fixture, PlatformOptionAddsTheBetaDiskWithTrDos)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/128-0.rom");
    OVRIX_REQUIRE_TESTDATA(trdos, "zx/trdos.rom");
    for (bool bdi : {false, true}) {
        SCOPED_TRACE(bdi);
        options = {{"CFG_BDI_48_128", bdi ? "ON" : "OFF"}};
        ASSERT_TRUE(startZx("zx.128",
                            {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}, {"zx/trdos.rom", "zx/trdos.rom"}},
                            "zx/128-1.rom"))
            << TestHost::logText();
        EXPECT_EQ(EmuObject::findObj("zx.128.fdc") != nullptr, bdi);
        EXPECT_EQ(EmuObject::findObj("zx.128.diskD") != nullptr, bdi);
        EXPECT_EQ(TestHost::logText().find("rror"), std::string::npos) << TestHost::logText();
        if (!bdi)
            continue;
        emuKeyboard(platform->getWindow(), PalKeyCode::F12, true, 0);
        emuKeyboard(platform->getWindow(), PalKeyCode::F12, false, 0);
        run(3.0);
        savePicture("zx128-trdos.png");
        std::string text = zxScreen();
        EXPECT_NE(text.find("TR-DOS"), std::string::npos) << text;
        EXPECT_NE(text.find("A>"), std::string::npos) << text;
    }
}

TEST_F(Zx128Fixture, LoaderStartsTheMenusTapeLoader)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/128-0.rom");
    ASSERT_TRUE(start128()) << TestHost::logText();
    std::string tap = std::string(OVRIX_TEST_OUTPUT_DIR) + "/zx128-runner.tap";
    machine_fixture::writeFile(tap, zx_fixture::testTape());
    // The loader's Enter picks the menu's first entry, the Tape Loader; the tape's blocks
    // then go through the 48 BASIC's LD-BYTES and its hook.
    ASSERT_TRUE(platform->getLoader()->loadFile(tap, true));
    ASSERT_TRUE(runUntil([&] { return peek(0x9000) == 0x5A; }, 10)) << zxScreen();
    savePicture("zx128-tape-hooks.png");
}

// ---- Pentagon and TR-DOS ----

TEST_F(Zx128Fixture, PentagonTrDosListsADiskImageWrittenByTheTest)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/pentagon-0.rom");
    OVRIX_REQUIRE_TESTDATA(trdos, "zx/trdos.rom");
    ASSERT_TRUE(startPentagon()) << TestHost::logText();
    run(3.0);
    savePicture("pentagon-menu.png");
    std::string menu = zxScreen();
    for (const char* item : {"48 BASIC", "TR-DOS"})
        EXPECT_NE(menu.find(item), std::string::npos) << item << "\n" << menu;

    std::string image = std::string(OVRIX_TEST_OUTPUT_DIR) + "/pentagon-test.trd";
    machine_fixture::writeFile(image, zx_fixture::trdImage());
    ASSERT_TRUE(emuSetPropertyValue("zx.pentagon.diskA", "fileName", image)) << TestHost::logText();
    EXPECT_EQ(emuGetPropertyValue("zx.pentagon.diskA", "fileName"), image);

    // F12: reset into TR-DOS, which shows its prompt.
    emuKeyboard(platform->getWindow(), PalKeyCode::F12, true, 0);
    auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    EXPECT_EQ(cpu->getPC(), 0x3D00);
    EXPECT_EQ(cpu->getSP(), 0xFFF6);
    EXPECT_EQ(peek(0xFFF6) | peek(0xFFF7), 0);
    emuKeyboard(platform->getWindow(), PalKeyCode::F12, false, 0);
    run(3.0);
    savePicture("pentagon-trdos.png");
    std::string text = zxScreen();
    EXPECT_NE(text.find("TR-DOS Ver 5.04T"), std::string::npos) << text;
    EXPECT_NE(text.find("A>"), std::string::npos) << text;

    // LIST is K in the keyword mode.
    typeZx("K\n");
    run(3.0);
    savePicture("pentagon-trdos-list.png");
    text = zxScreen();
    EXPECT_EQ(row(0).substr(0, 15), "Title: OVRIXTST") << text;
    EXPECT_NE(text.find("1 File(s)"), std::string::npos) << text;
    EXPECT_NE(text.find("Free Sector 2544"), std::string::npos) << text;
    EXPECT_EQ(row(5), "hello   <B>  1  00010 00010") << text;
}

// TR-DOS's FORMAT writes every track of both sides, tells a double-sided drive by a read
// address on cylinder 0 side 1 (formatted with track number 1 in its IDs), and writes the
// disk type and the free sectors into the system sector; CAT then lists the empty disk.
TEST_F(Zx128Fixture, PentagonTrDosFormatsADoubleSidedDisk)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/pentagon-0.rom");
    OVRIX_REQUIRE_TESTDATA(trdos, "zx/trdos.rom");
    ASSERT_TRUE(startPentagon()) << TestHost::logText();
    run(1.0);
    std::string image = std::string(OVRIX_TEST_OUTPUT_DIR) + "/pentagon-format.trd";
    machine_fixture::writeFile(image, std::string(80 * 2 * 16 * 256, '\0'));
    ASSERT_TRUE(emuSetPropertyValue("zx.pentagon.diskA", "fileName", image)) << TestHost::logText();
    emuKeyboard(platform->getWindow(), PalKeyCode::F12, true, 0);
    emuKeyboard(platform->getWindow(), PalKeyCode::F12, false, 0);
    run(3.0);
    ASSERT_NE(zxScreen().find("A>"), std::string::npos) << zxScreen();

    // FORMAT is Symbol Shift + 0 in the extended mode (both shifts together).
    auto extended = [&](EmuKey key) {
        keyboard()->processKey(EmuKey::Shift, true);
        keyboard()->processKey(EmuKey::Ctrl, true);
        run(0.06);
        keyboard()->processKey(EmuKey::Shift, false);
        keyboard()->processKey(EmuKey::Ctrl, false);
        run(0.12);
        press(key, EmuKey::Ctrl);
    };
    extended(EmuKey::Digit0);
    typeZx("\"blank\"\n");
    run(1.0);
    ASSERT_NE(zxScreen().find("Other key for FORMAT"), std::string::npos) << zxScreen();
    typeZx("N"); // the ordinary format, with its verification
    ASSERT_TRUE(runUntil([&] { return zxScreen().find("Other key for TR-DOS") != std::string::npos; }, 300.0))
        << zxScreen();
    savePicture("pentagon-format.png");
    EXPECT_NE(zxScreen().find("2544/2544"), std::string::npos) << "good sectors / all sectors\n" << zxScreen();
    std::string disk = machine_fixture::readFile(image);
    ASSERT_EQ(disk.size(), size_t(80 * 2 * 16 * 256)) << "the image keeps its size";
    EXPECT_EQ(uint8_t(disk[0x8E3]), 0x16) << "80 tracks, two sides";
    EXPECT_EQ(uint8_t(disk[0x8E5]) | uint8_t(disk[0x8E6]) << 8, 2544);
    typeZx("N");
    run(2.0);

    extended(EmuKey::Digit9); // CAT
    typeZx("\n");
    run(3.0);
    savePicture("pentagon-format-cat.png");
    EXPECT_EQ(row(0), "Title: blank") << zxScreen();
    EXPECT_NE(zxScreen().find("0 File(s)"), std::string::npos) << zxScreen();
    EXPECT_NE(zxScreen().find("2544 Free"), std::string::npos) << zxScreen();

    // LIST (K) gives the same figure.
    typeZx("K\n");
    run(3.0);
    std::string text = zxScreen();
    EXPECT_EQ(row(0).substr(0, 12), "Title: blank") << text;
    EXPECT_NE(text.find("Free Sector 2544"), std::string::npos) << text;
}

} // namespace
