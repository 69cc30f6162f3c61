// The PK8000 on its own ROM: BASIC comes up, answers PRINT 2+2, and the two tape programs of
// the test data load and start. The screen is read by matching the 6 x 8 cells of the
// picture against the character generator in the machine's ROM.

#include "MachineFixture.h"

#include <map>

#include "Pk8000.h"

namespace {

struct Pk8000Fixture : MachineFixture {
    std::string rom;
    // Where the firmware keeps the font it copies into the character generator.

    void boot()
    {
        prepare();
        putFile("pk8000/hobby.rom", rom);
        start("pk8000");
        run(3.0);
    }
    // The screen read against the ROM's font (the 2 KiB the firmware copies into the
    // character generator area), through the machine's own screen-text reader.
    std::string text() { return screen(); }
};

} // namespace

TEST_F(Pk8000Fixture, BootsToBasicAndPrints)
{
    OVRIX_REQUIRE_TESTDATA(romPath, "pk8000/hobby.rom");
    rom = machine_fixture::readFile(romPath);
    boot();
    savePicture("pk8000-basic.png");
    std::string screen = text();
    EXPECT_NE(screen.find("8000 BASIC  1987"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Bytes free\n Ok"), std::string::npos) << screen;
    EXPECT_NE(screen.find("color   auto   goto   list   run"), std::string::npos) << screen;

    // The smart layout types what the host character is, Shift and all.
    ASSERT_TRUE(emuSetPropertyValue("pk8000.kbdLayout", "layout", "smart"));
    for (char c : std::string("PRINT 2+2\r")) {
        PalKeyCode key = c == '+' ? PalKeyCode::Equals : c == '\r' ? PalKeyCode::Enter : machine_fixture::keyFor(c);
        emuKeyboard(platform->getWindow(), key, true, unsigned(c));
        run(0.08);
        emuKeyboard(platform->getWindow(), key, false, 0);
        run(0.08);
    }
    run(0.5);
    savePicture("pk8000-print.png");
    screen = text();
    EXPECT_NE(screen.find(" PRINT 2+2\n  4\n Ok"), std::string::npos) << screen;
}

TEST_F(Pk8000Fixture, TapeProgramsLoadAndStart)
{
    OVRIX_REQUIRE_TESTDATA(romPath, "pk8000/hobby.rom");
    OVRIX_REQUIRE_TESTDATA(gomoku, "pk8000/GOMOKU.cas");
    OVRIX_REQUIRE_TESTDATA(eric, "pk8000/ERIC.cas");
    rom = machine_fixture::readFile(romPath);
    for (const auto& [name, path] : {std::pair<std::string, std::string>{"gomoku", gomoku}, {"eric", eric}}) {
        boot();
        auto* loader = dynamic_cast<FileLoader*>(EmuObject::findObj("pk8000.loader"));
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(loader->loadFile(path, true)) << name;
        run(4.0);
        savePicture("pk8000-" + name + ".png");
        // Both title screens are in the 256 x 192 graphics mode, drawn by the programs
        // themselves, which run from RAM above the BASIC area.
        uint16_t pc = dynamic_cast<Cpu8080Compatible*>(platform->getCpu())->getPC();
        EXPECT_GE(pc, 0x4000) << name;
        EXPECT_LT(pc, 0xF000) << name;
        EXPECT_EQ(dynamic_cast<Pk8000Renderer*>(platform->getRenderer())->getMode(), 2u) << name;
        EXPECT_EQ(platform->getRenderer()->getPixelData().width, 256) << name;
        delete g_emulation;
        delete cmdLine;
        g_emulation = nullptr;
        cmdLine = nullptr;
    }
}

// ---- Loader, ROM disk and renderer on small inputs ----

namespace {

std::string casHeader() { return std::string("\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74", 8); }

// A machine-code CAS file: the file header (type D0 ten times, a name) and one data block.
std::string casBinary(const std::string& blockBody)
{
    std::string file = casHeader() + std::string(10, '\xD0') + "PROG  " + std::string(8, '\0');
    return file + casHeader() + blockBody;
}

std::string le(int v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

} // namespace

TEST_F(MachineFixture, Pk8000CasLoaderChecksWhatItReads)
{
    prepare();
    putFile("pk8000/hobby.rom", std::string(0x4000, '\0'));
    start("pk8000");
    auto* loader = dynamic_cast<FileLoader*>(EmuObject::findObj("pk8000.loader"));
    ASSERT_NE(loader, nullptr);
    // RAM in every window, as the firmware leaves it.
    platform->getCpu()->getIoAddrSpace()->writeByte(0x83, 0x82);
    platform->getCpu()->getIoAddrSpace()->writeByte(0x80, 0xFF);
    struct Case {
        const char* what;
        std::string file;
        bool result;
        int addr;
        int value;
    };
    std::string shortWrapper = le(0xF6D0) + le(0xF78E) + le(0xF6D0) + std::string(60, '\x11');
    const Case cases[] = {
        {"plain block", casBinary(le(0x9000) + le(0x9003) + le(0x9000) + "\xAA\xBB\xCC"), true, 0x9002, 0xCC},
        {"end equal to begin loads nothing", casBinary(le(0x9100) + le(0x9100) + le(0x9100) + "\x55"), true, 0x9100, 0},
        {"data shorter than the range", casBinary(le(0x9200) + le(0x9210) + le(0x9200) + "\x01"), false, 0x9200, 0},
        {"last block one byte short: what is there", casBinary(le(0x9400) + le(0x9403) + le(0x9400) + "\x01\x02"),
         true, 0x9401, 0x02},
        {"ASCII file answers true", casHeader() + std::string(10, '\xEA') + std::string(40, 'x'), true, 0x9300, 0},
        {"mixed type bytes", casHeader() + std::string(9, '\xD0') + "\xD3" + std::string(40, 'x'), false, 0, 0},
        {"no data block header", casHeader() + std::string(10, '\xD0') + std::string(40, 'x'), false, 0, 0},
        // The wrapper's real begin, length and entry lie 105 bytes into the block: a file that
        // ends before them is refused instead of read past its end.
        {"wrapper cut before its words", casBinary(shortWrapper), false, 0, 0},
    };
    for (const Case& c : cases) {
        putFile("t.cas", c.file);
        EXPECT_EQ(loader->loadFile(base + "t.cas", false), c.result) << c.what;
        if (c.addr)
            EXPECT_EQ(peek(c.addr), c.value) << c.what;
    }
}

TEST(Pk8000RomDisk, PageBeyondTheImageReadsEmpty)
{
    TestHost::reset();
    std::string dir = TestHost::makeTempDir();
    std::string image(0x8000, '\0');
    image[0x4000 + 5] = 0x42;
    machine_fixture::writeFile(dir + "rd.bin", image);
    Pk8000RomDisk disk(dir + "rd.bin", 0x8000);
    disk.setPage(1);
    EXPECT_EQ(disk.readByte(5), 0x42);
    EXPECT_NE(disk.getDataPtr(), nullptr);
    disk.setPage(200);
    EXPECT_EQ(disk.readByte(5), 0xFF);
    EXPECT_EQ(disk.getDataPtr(), nullptr);
    EXPECT_EQ(disk[5], nullptr);
    TestHost::reset();
}

TEST_F(MachineFixture, Pk8000RendererDrawsOnlyBanksItWasGiven)
{
    prepare();
    putFile("pk8000/hobby.rom", std::string(0x4000, '\0'));
    // Bank 0 is never attached; bank 4 does not exist and is taken without effect.
    std::string conf = machine_fixture::readFile(base + "pk8000/pk8000.conf");
    size_t at = conf.find("crtRenderer.screenMemoryBank = 0, &ram0\n");
    ASSERT_NE(at, std::string::npos);
    conf.replace(at, std::string("crtRenderer.screenMemoryBank = 0, &ram0\n").size(),
                 "crtRenderer.screenMemoryBank = 4, &ram0\n");
    putFile("pk8000/pk8000.conf", conf);
    start("pk8000");
    run(0.1);
    EmuPixelData pix = platform->getRenderer()->getPixelData();
    ASSERT_EQ(pix.width, 240);
    EXPECT_EQ(pix.pixelData[0], 0u);
}
