// A program file a machine cannot take, dropped on its window as a user drops it: the user
// is told which file and why in one message box, and the log has it too.

#include <filesystem>

#include "core/FileLoader.h"
#include "tests/machines/MachineFixture.h"

namespace {

std::string le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

struct RomFile {
    const char* testData; // under the test data folder
    const char* slot;     // where the machine's configuration reads it
};

} // namespace

TEST_F(MachineFixture, DroppedFileTheMachineCannotTakeIsNamedWithItsReason)
{
    // The second Specialist monitor in three parts, as the configuration reads it.
    const std::vector<RomFile> specRoms = {{"special/monitor2_1.rom", "special/monitor2_1.rom"},
                                       {"special/monitor2_2.rom", "special/monitor2_2.rom"},
                                       {"special/monitor2_3.rom", "special/monitor2_3.rom"}};
    std::string lvt = "LVOV/2.0/\xD0PROG  " + le16(0x8000) + le16(0x8FFF) + le16(0x8000) + std::string(10, '\0');
    std::string eric = machine_fixture::readFile(testDataFile("pk8000/ERIC.cas"));
    struct Case {
        const char* what;
        const char* machine;
        std::vector<RomFile> roms;
        const char* fileName;
        std::string file;
        bool loaded;
        const char* reason; // part of the message
    };
    const Case cases[] = {
        {"Lvov: program cut short", "lvov", {{"lviv/lviv.bin", "lviv/lviv.bin"}}, "cut.lvt", lvt, false,
         "Damaged Lvov program file"},
        {"Lvov: no header of any Lvov kind", "lvov", {{"lviv/lviv.bin", "lviv/lviv.bin"}}, "text.lvt",
         std::string(40, 'x'), false, "Not a Lvov program file"},
        {"Orion: length beyond the file", "orion", {{"orion128/m2.rom", "orion128/m2.rom"}}, "cut.rko",
         "PROGRAM " + le16(0x0100) + le16(0x4000) + std::string(4, '\0') + std::string(40, '\x55'), false,
         "shorter than its header says"},
        {"PK8000: last block two bytes short", "pk8000", {{"pk8000/hobby.rom", "pk8000/hobby.rom"}}, "cut2.cas",
         eric.substr(0, eric.size() - 2), false, "2 bytes shorter than its header says"},
        {"PK8000: last block one byte short is loaded and said", "pk8000", {{"pk8000/hobby.rom", "pk8000/hobby.rom"}},
         "cut1.cas", eric.substr(0, eric.size() - 1), true, "1 byte shorter than its header says"},
        {"PK8000: not a CAS file", "pk8000", {{"pk8000/hobby.rom", "pk8000/hobby.rom"}}, "text.cas",
         std::string(60, 'x'), false, "Not a CAS tape file"},
        {"Specialist: data beyond the file", "spec", specRoms, "cut.rks",
         le16(0x0000) + le16(0x0FFF) + std::string(10, '\0'), false, "Damaged Specialist program file"},
        {"SP580: CAS image without a data block", "sp580", {{"special/sp580.rom", "special/sp580.rom"}}, "cut.cas",
         std::string("\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74", 8) + std::string(4, '\0'), false,
         "Damaged SP580 tape image"},
        {"Vector-06C: ROM larger than the address space", "vector",
         {{"vector06c/boot32k.bin", "vector06c/boot32k.bin"}}, "big.rom", std::string(0x10001, '\0'), false,
         "File too large"},
        {"Vector-06C: empty ROM file", "vector", {{"vector06c/boot32k.bin", "vector06c/boot32k.bin"}}, "empty.rom",
         "", false, "The file is empty"},
    };
    for (const Case& c : cases) {
        bool present = true;
        for (const RomFile& rom : c.roms)
            present = present && !testDataFile(rom.testData).empty();
        if (!present || eric.empty()) {
            ADD_FAILURE() << c.what << ": test data missing";
            continue;
        }
        prepare();
        for (const RomFile& rom : c.roms)
            putTestDataFile(rom.slot, testDataFile(rom.testData));
        start(c.machine);
        run(0.2);
        ASSERT_TRUE(TestPlatformHost::msgBoxes().empty()) << c.what << ": " << TestPlatformHost::msgBoxes()[0].text;
        putFile(c.fileName, c.file);
        std::string path = base + c.fileName;
        emulation->dropFile(platform->getWindow(), path);
        ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u) << c.what << ": " << TestHost::logText();
        const TestPlatformHost::MsgBox& box = TestPlatformHost::msgBoxes()[0];
        EXPECT_NE(box.text.find(path), std::string::npos) << c.what << ": " << box.text;
        EXPECT_NE(box.text.find(c.reason), std::string::npos) << c.what << ": " << box.text;
        EXPECT_EQ(box.critical, !c.loaded) << c.what;
        EXPECT_NE(TestHost::logText().find(c.reason), std::string::npos) << c.what;
        auto* loader = platform->getLoader();
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->getLastFile(), c.loaded ? path : std::string()) << c.what;
    }
}

// Only the size on disk is looked at: a sparse file of 100 MB named like a program is refused
// before a byte of it is read, on the RK-86 whose loader the others share.
TEST_F(MachineFixture, HugeFileNamedLikeAProgramIsRefusedUnread)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    prepare();
    putTestDataFile("rk86/mon32.bin", rom);
    putTestDataFile("rk86/font.bin", testDataFile("rk86/rk_font.bin"));
    start("rk86");
    std::string path = base + "huge.rk";
    putFile("huge.rk", "");
    std::filesystem::resize_file(path, 100u * 1024 * 1024);
    TestHost::pushFileDialogAnswer(path);
    emulation->sysReq(platform->getWindow(), SysReq::LoadRun);
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u) << TestHost::logText();
    EXPECT_NE(TestPlatformHost::msgBoxes()[0].text.find(path), std::string::npos);
    EXPECT_NE(TestPlatformHost::msgBoxes()[0].text.find("File too large (104857600 bytes"), std::string::npos)
        << TestPlatformHost::msgBoxes()[0].text;
    EXPECT_TRUE(platform->getLoader()->getLastFile().empty());
}

// A ROM set in one file where one ROM is read, and a huge file where the font is: both are
// named in the message the machine starts with, as of the wrong size.
TEST_F(MachineFixture, RomAndFontFilesOfTheWrongSizeAreNamedWhenTheMachineStarts)
{
    OVRIX_REQUIRE_TESTDATA(romSet, "special/sp580.rom");
    prepare();
    putTestDataFile("rk86/mon32.bin", romSet);
    putFile("rk86/font.bin", "");
    std::filesystem::resize_file(base + "rk86/font.bin", 100u * 1024 * 1024);
    start("rk86");
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u) << TestHost::logText();
    const std::string& text = TestPlatformHost::msgBoxes()[0].text;
    EXPECT_NE(text.find(base + "rk86/mon32.bin (2048 bytes, 4096 found: the wrong size)"), std::string::npos) << text;
    EXPECT_NE(text.find(base + "rk86/font.bin (65536 bytes, 104857600 found: the wrong size)"), std::string::npos)
        << text;
    EXPECT_NE(TestHost::logText().find("ROM image of the wrong size: " + base + "rk86/mon32.bin"), std::string::npos);
    // The slot still holds the start of the file, as a board would with the larger chip's first half.
    EXPECT_EQ(peek(0xF800), uint8_t(machine_fixture::readFile(romSet)[0]));
}
