// The Korvet on its own system ROMs: the screen is read by matching the 8 x 16 cells of
// the picture against the machine's font.

#include "tests/machines/MachineFixture.h"

#include <map>

#include "core/Cpu.h"
#include "machines/korvet/Korvet.h"

namespace {

struct KorvetBootFixture : MachineFixture {
    std::string font;
    // The platform options (the option panel's keys) the next boot hands to the configuration.
    std::map<std::string, std::string> options;

    void boot(const std::string& name, const std::string& romFile, const std::string& romPath,
              const std::string& fontPath)
    {
        prepare();
        if (!options.empty())
            TestHost::setPlatformDefines("korvet", options);
        putTestDataFile("korvet/" + romFile, romPath);
        putTestDataFile("korvet/korvet2.fnt", fontPath);
        font = machine_fixture::readFile(fontPath);
        putTestDataFile("korvet/korvet_map.bin", OVRIX_KORVET_MAP); // the one the build writes
        start(name);
    }
    // Cells whose pixels equal a glyph of either character set, by the colour of the cell's
    // first pixel as the background.
    std::string text()
    {
        EmuPixelData pix = platform->getRenderer()->getPixelData();
        if (pix.width != 512 || pix.height != 256)
            return "";
        std::map<std::string, char> glyphs;
        for (int set = 1; set >= 0; set--)
            for (int code = 0x7E; code >= 0x20; code--)
                glyphs[font.substr(size_t(set * 4096 + code * 16), 16)] = char(code);
        return matchCells(pix, 64, 16, 8, 16, glyphs);
    }
};

} // namespace

// The AY behind the third PPI is there by default and gone with CFG_PPI3 = NONE: a
// register select and a write through the PPI's ports reach the chip.
TEST_F(KorvetBootFixture, PlatformOptionPutsTheAyOnTheThirdPpi)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet20.rom");
    OVRIX_REQUIRE_TESTDATA(fnt, "korvet/korvet2.fnt");
    for (const char* value : {"", "AY", "NONE"}) {
        SCOPED_TRACE(value);
        options.clear();
        if (*value)
            options = {{"CFG_PPI3", value}};
        boot("korvet", "korvet20.rom", rom, fnt);
        auto* psg = dynamic_cast<AddressableDevice*>(EmuObject::findObj("korvet.psg"));
        EXPECT_EQ(psg != nullptr, std::string(value) != "NONE");
        EXPECT_EQ(TestHost::logText().find("rror"), std::string::npos) << TestHost::logText();
        auto* ppi3 = dynamic_cast<AddressableDevice*>(EmuObject::findObj("korvet.ppi3"));
        ASSERT_NE(ppi3, nullptr);
        ppi3->writeByte(3, 0x80); // mode 0, every port an output
        // Port C's tape output is there with the chip or without it.
        EXPECT_NE(platform->getTapeOutRedirector(), nullptr);
        for (uint8_t c : {0x03, 0x00}) {
            ppi3->writeByte(2, c);
            EXPECT_EQ(platform->getCore()->getTapeOut(), c != 0);
        }
        if (!psg)
            continue;
        const uint8_t writes[][2] = {{0, 0x07}, {1, 0xC0}, {1, 0x00}, {0, 0x3E}, {1, 0x80}, {1, 0x00}};
        for (const auto& w : writes)
            ppi3->writeByte(w[0], w[1]);
        EXPECT_EQ(psg->readByte(0), 0x3E);
    }
}

TEST_F(KorvetBootFixture, Rom20ShowsItsPrompt)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet20.rom");
    OVRIX_REQUIRE_TESTDATA(fnt, "korvet/korvet2.fnt");
    boot("korvet", "korvet20.rom", rom, fnt);
    // The memory tests take most of the time.
    run(20.0);
    savePicture("korvet20-prompt.png");
    // The font gives the Latin-shaped letters and the digits, the text copy the rest; the
    // cursor block is no character.
    std::string cells = text();
    EXPECT_EQ(cells.substr(0, cells.find("\n\n\n")), "?e?c?? KOPBET ?.2.0\nMoc??a 1988\n\nOk\n?") << cells;
    EXPECT_EQ(screen().substr(0, screen().find("Ok")), "Бейсик КОРВЕТ в.2.0\nМосква 1988\n\n");
}

TEST_F(KorvetBootFixture, Rom11ShowsItsPrompt)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet11.rom");
    OVRIX_REQUIRE_TESTDATA(fnt, "korvet/korvet2.fnt");
    boot("korvet.11", "korvet11.rom", rom, fnt);
    run(20.0);
    savePicture("korvet11-prompt.png");
    std::string cells = text();
    EXPECT_EQ(cells.substr(0, cells.find("\n\n\n")), "?e?c??  KOPBET  ?1.1\nMoc??a  1986\n\nOk\n?") << cells;
    EXPECT_EQ(screen().substr(0, screen().find("Ok")), "Бейсик  КОРВЕТ  в1.1\nМосква  1986\n\n");
}

TEST_F(KorvetBootFixture, MicroDosStartsFromDriveA)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet20.rom");
    OVRIX_REQUIRE_TESTDATA(fnt, "korvet/korvet2.fnt");
    OVRIX_REQUIRE_TESTDATA(disk, "korvet/microdos.kdi");
    boot("korvet", "korvet20.rom", rom, fnt);
    putTestDataFile("microdos.kdi", disk);
    ASSERT_TRUE(emuSetPropertyValue("korvet.diskA", "fileName", base + "microdos.kdi"));
    platform->reset();
    run(25.0);
    savePicture("korvet-microdos.png");
    // The ROM finds the disk and starts the system from it: MicroDOS's title.
    std::string cells = text();
    EXPECT_NE(cells.find("KOPBET ?K8020\nH??C?ETMA? 01.05.90\n + EXTROM PATCH BY ESL 16 Oct 2014\n48K M??po?OC ?ep. 2.6"),
              std::string::npos) << cells;
    EXPECT_NE(screen().find("48K МикроДОС вер. 2.6"), std::string::npos) << screen();
    // This build of MicroDOS carries the EXTROM patch: its BIOS sends every sector request
    // through the printer 8255 (FE08-FE0B in its own map mode, where the unpatched part of
    // the BIOS finds the WD1793 at FE18) to a board on the printer port. Without the board
    // the 8255 never reports a byte taken, and the BIOS waits there after the title.
    EXPECT_EQ(screen().find("ОШИБКА"), std::string::npos) << screen();
    auto* space = dynamic_cast<KorvetAddrSpace*>(EmuObject::findObj("korvet.addrSpace"));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->getMapMode(), 0x5C >> 2);
    auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    for (int i = 0; i < 4; i++) {
        run(0.001);
        EXPECT_TRUE(cpu->getPC() >= 0xFA69 && cpu->getPC() <= 0xFA6C) << std::hex << cpu->getPC();
    }
}

// A CP/M program as the games on the Korvet's CP/M disks run: started from 0100 in the
// all-RAM mode of the system (0x1C), it switches to mode 0x6C (RAM from 0000, the graphics
// at C000-FFFF, the system registers at BF00), keeps running from low RAM, paints and reads
// back a byte of the graphics, and leaves through the mode register at BF7F.
TEST_F(KorvetBootFixture, CpmProgramSwitchesToTheGraphicsModeAndBack)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet20.rom");
    OVRIX_REQUIRE_TESTDATA(fnt, "korvet/korvet2.fnt");
    boot("korvet", "korvet20.rom", rom, fnt);
    run(0.5);
    const uint8_t program[] = {
        0xF3,             // DI
        0x31, 0x00, 0x80, // LXI SP,8000h
        0x3E, 0x6C,       // MVI A,6Ch
        0x32, 0x7F, 0xFA, // STA FA7Fh: the graphics mode
        0x3E, 0x00,       // MVI A,00h: plane write, no plane protected, clear
        0x32, 0xBF, 0xBF, // STA BFBFh: the colour register
        0x3E, 0xFF,       // MVI A,FFh
        0x32, 0x00, 0xC0, // STA C000h: the byte cleared in all planes
        0x3E, 0x8E,       // MVI A,8Eh: colour write, colour 7
        0x32, 0xBF, 0xBF, // STA BFBFh
        0x3E, 0x3C,       // MVI A,3Ch
        0x32, 0x00, 0xC0, // STA C000h: the four middle pixels white
        0x3E, 0x70,       // MVI A,70h: read the OR of the three planes
        0x32, 0xBF, 0xBF, // STA BFBFh
        0x3A, 0x00, 0xC0, // LDA C000h
        0x32, 0x00, 0x02, // STA 0200h: low RAM in this mode
        0x3E, 0x1C,       // MVI A,1Ch
        0x32, 0x7F, 0xBF, // STA BF7Fh: back to the all-RAM mode
        0x3E, 0x5A,       // MVI A,5Ah
        0x32, 0x00, 0xC0, // STA C000h: RAM again
        0xC3, 0x32, 0x01, // JMP $
    };
    auto* ram = dynamic_cast<AddressableDevice*>(EmuObject::findObj("korvet.ram"));
    auto* modeRegister = dynamic_cast<AddressableDevice*>(EmuObject::findObj("korvet.modeRegister"));
    ASSERT_TRUE(ram && modeRegister);
    for (size_t i = 0; i < sizeof program; i++)
        ram->writeByte(int(0x0100 + i), program[i]);
    ram->writeByte(0x0200, 0x00);
    ram->writeByte(0xC000, 0x00);
    modeRegister->writeByte(0xFA7F, 0x1C);
    auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    ASSERT_NE(cpu, nullptr);
    cpu->setPC(0x0100);
    run(0.01);
    EXPECT_EQ(cpu->getPC(), 0x0132);
    EXPECT_EQ(ram->readByte(0x0200), 0x3C);
    EXPECT_EQ(ram->readByte(0xC000), 0x5A);
    EXPECT_EQ(peek(0xC000), 0x5A);
}

// Started with its ROM but without the mapping table and the font, the machine says which
// two files it misses, in the one message every missing ROM goes to.
TEST_F(KorvetBootFixture, MissingTableAndFontAreShownToTheUser)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet20.rom");
    prepare();
    putTestDataFile("korvet/korvet20.rom", rom);
    start("korvet");
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    const std::string& text = TestPlatformHost::msgBoxes()[0].text;
    EXPECT_NE(text.find(base + "korvet/korvet_map.bin (8192 bytes)"), std::string::npos) << text;
    EXPECT_NE(text.find(base + "korvet/korvet2.fnt (8192 bytes)"), std::string::npos) << text;
    EXPECT_EQ(peek(0x0000), 0xFF); // no memory map: no memory
}

// The CP/M system ROM (16 KiB) in the ROM socket: it switches to its own map mode (0x18:
// the ROM's first 16 KiB, RAM above, the registers at F800), puts its BIOS into RAM, shows
// its title and reads drive A through the WD1793 at FB18 in the all-RAM mode.
TEST_F(KorvetBootFixture, CpmRomStartsItsBiosAndReadsDriveA)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/cpm.rom");
    OVRIX_REQUIRE_TESTDATA(fnt, "korvet/korvet2.fnt");
    OVRIX_REQUIRE_TESTDATA(disk, "korvet/microdos.kdi");
    boot("korvet", "korvet20.rom", rom, fnt);
    putTestDataFile("microdos.kdi", disk);
    ASSERT_TRUE(emuSetPropertyValue("korvet.diskA", "fileName", base + "microdos.kdi"));
    platform->reset();
    run(3.0);
    savePicture("korvet-cpm.png");
    EXPECT_EQ(screen().find("CP/M-80  v. 2.2\nSHCOMP BIOS Ver. 1.0   1991\n"), 0u) << screen();
    // Its disk driver at work: read commands on track 0 of drive A.
    auto* fdc = dynamic_cast<EmuObject*>(EmuObject::findObj("korvet.fdc"));
    ASSERT_NE(fdc, nullptr);
    bool reading = false;
    for (int i = 0; i < 200 && !reading; i++) {
        run(0.01);
        std::string info = fdc->getDebugInfo();
        reading = info.find("D:0") != std::string::npos && info.find("T:0") != std::string::npos &&
                  (info.find("CMD:Read") != std::string::npos || info.find("CMD:Rd.addr") != std::string::npos);
    }
    EXPECT_TRUE(reading) << fdc->getDebugInfo();
}
