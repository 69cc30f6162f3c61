// The Specialist on its real monitors, and its programs through the loader. The screen is
// a bitmap: the tests read it as text by matching every character cell of the video RAM
// against the glyphs of the monitor's own font, wherever the monitor keeps it.

#include "tests/machines/MachineFixture.h"

#include <map>

#include "core/Emulation.h"
#include "devices/sound/SoundMixer.h"

namespace {

// Pixel (x, y) of the Specialist screen from its video RAM (column-ordered, bit 7 left).
bool pixelAt(MachineFixture& m, int x, int y)
{
    return (m.peek(0x9000 + (x / 8) * 256 + y) >> (7 - x % 8)) & 1;
}

// The monitors draw characters of 6 x 8 pixels from a font table, in cells 6 pixels wide
// and 10 lines high, the glyph from the second line of its cell. The table holds count
// glyphs from code first on; a cell that matches none reads '?', an inverted cell reads
// as its glyph. The MX keeps its Cyrillic letters at 80-BF in the order of KOI-8's C0-FF;
// the Specialist's monitors write Russian in KOI-7, as Latin lower case.
std::string screenText(MachineFixture& m, int fontAddr, int first, int count)
{
    static const char* const KOI8_C0[64] = {
        "ю", "а", "б", "ц", "д", "е", "ф", "г", "х", "и", "й", "к", "л", "м", "н", "о",
        "п", "я", "р", "с", "т", "у", "ж", "в", "ь", "ы", "з", "ш", "э", "щ", "ч", "ъ",
        "Ю", "А", "Б", "Ц", "Д", "Е", "Ф", "Г", "Х", "И", "Й", "К", "Л", "М", "Н", "О",
        "П", "Я", "Р", "С", "Т", "У", "Ж", "В", "Ь", "Ы", "З", "Ш", "Э", "Щ", "Ч", "Ъ"};
    std::map<uint64_t, int> glyphs;
    for (int ch = first; ch < first + count; ch++) {
        uint64_t key = 0;
        for (int line = 0; line < 8; line++)
            key = (key << 6) | (m.peek(fontAddr + (ch - first) * 8 + line) & 0x3F);
        // The blank wins over the other empty glyphs, else the lower code.
        if (!glyphs.count(key) || ch == ' ')
            glyphs[key] = ch;
        // Inverse video: the same glyph with every pixel flipped.
        uint64_t inverse = ~key & ((uint64_t(1) << 48) - 1);
        if (!glyphs.count(inverse) || ch == ' ')
            glyphs[inverse] = ch;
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
            int ch = it == glyphs.end() ? '?' : it->second;
            if (ch >= 0x80 && ch < 0xC0)
                line += KOI8_C0[ch - 0x80];
            else if (ch >= 0x20 && ch < 0x80)
                line += char(ch);
            else
                line += '?';
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
        text.pop_back();
    return text;
}

// The Specialist's monitors keep the address of their font over eight at 8FE7; its first
// glyph is the blank.
std::string screenText(MachineFixture& m)
{
    return screenText(m, (m.peek(0x8FE7) | (m.peek(0x8FE8) << 8)) * 8, 0x20, 0x60);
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

// Text typed as the host sends it (the configurations' smart layout, each character with
// its case) reaches the monitor as the user reads it on the keys: these machines type
// capitals without Shift, and their monitors take Shift with a letter for something else
// (the SP580 a control code, monitor 2 a key to ignore). Monitor 2 first waits for a tape
// and notices only a key of the function-key row: F1, then Enter, is the user's way in.
TEST_F(MachineFixture, SpecialistMonitorsEchoTextTypedThroughTheSmartLayout)
{
    struct Case {
        const char* platform;
        std::vector<const char*> roms;
        bool functionKeyFirst;
        int firstGlyph, glyphs;
        const char* prompt; // the line of the screen the typing goes to, before it
    } cases[] = {
        {"spec", {"monitor2_1.rom", "monitor2_2.rom", "monitor2_3.rom"}, true, 0x20, 0x60, "* MoHitoP ? "},
        {"sp580", {"sp580.rom"}, false, 0, 128, ">"},
    };
    // Within the SP580's line of 17 characters.
    const std::string typed = "Quick FOX 012345";
    const std::string shown = "QUICK FOX 012345";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        if (testDataFile(std::string("special/") + c.roms[0]).empty())
            GTEST_SKIP() << "special/" << c.roms[0] << " not found under " << OVRIX_TESTDATA_DIR;
        prepare();
        for (const char* name : c.roms)
            putTestDataFile(std::string("special/") + name, testDataFile(std::string("special/") + name));
        start(c.platform);
        ASSERT_TRUE(emuSetPropertyValue(objName + ".kbdLayout", "layout", "smart"));
        run(1.0);
        if (c.functionKeyFirst) {
            for (PalKeyCode key : {PalKeyCode::F1, PalKeyCode::Enter}) {
                emuKeyboard(platform->getWindow(), key, true, key == PalKeyCode::Enter ? '\r' : 0);
                run(0.2);
                emuKeyboard(platform->getWindow(), key, false, key == PalKeyCode::Enter ? '\r' : 0);
                run(0.5);
            }
        }
        for (char ch : typed) {
            PalKeyCode key = machine_fixture::keyFor(char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch));
            emuKeyboard(platform->getWindow(), key, true, unsigned(uint8_t(ch)));
            run(0.1);
            emuKeyboard(platform->getWindow(), key, false, unsigned(uint8_t(ch)));
            run(0.1);
        }
        int fontAddr = (peek(0x8FE7) | (peek(0x8FE8) << 8)) * 8;
        std::string text = screenText(*this, fontAddr, c.firstGlyph, c.glyphs);
        EXPECT_NE(text.find(std::string(c.prompt) + shown + "\n"), std::string::npos) << text;
        TearDown();
    }
}

// The frame interrupt is off by default; CFG_INTS on gives an RST 7 every frame, which a
// handler at 0038 counts while the program loops with interrupts enabled.
TEST_F(MachineFixture, SpecialistFrameInterruptFollowsThePlatformOption)
{
    OVRIX_REQUIRE_TESTDATA(rom1, "special/monitor2_1.rom");
    for (const char* value : {"", "OFF", "ON"}) {
        SCOPED_TRACE(value);
        prepare();
        if (*value)
            TestHost::setPlatformDefines("spec", {{"CFG_INTS", value}});
        for (const char* name : {"monitor2_1.rom", "monitor2_2.rom", "monitor2_3.rom"})
            putTestDataFile(std::string("special/") + name, testDataFile(std::string("special/") + name));
        start("spec");
        run(0.5);
        AddressableDevice* mem = platform->getCpu()->getAddrSpace();
        // 0038: INR M at 8000, EI, RET; 0100: EI, JMP 0101.
        const uint8_t handler[] = {0x21, 0x00, 0x80, 0x34, 0xFB, 0xC9};
        const uint8_t loop[] = {0xFB, 0xC3, 0x01, 0x01};
        for (size_t i = 0; i < sizeof handler; i++)
            mem->writeByte(uint16_t(0x38 + i), handler[i]);
        for (size_t i = 0; i < sizeof loop; i++)
            mem->writeByte(uint16_t(0x100 + i), loop[i]);
        mem->writeByte(0x8000, 0);
        auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
        cpu->setSP(0x7F00);
        cpu->setPC(0x100);
        run(0.2);
        if (std::string(value) == "ON")
            EXPECT_NEAR(peek(0x8000), 10, 1);
        else
            EXPECT_EQ(peek(0x8000), 0);
        EXPECT_EQ(TestHost::logText().find("rror"), std::string::npos) << TestHost::logText();
    }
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

TEST_F(MachineFixture, SpecialistMxBootsFromItsRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "specimx/specimx.rom");
    prepare();
    putTestDataFile("specimx/specimx.rom", rom);
    start("spec.mx");
    run(2.0);
    savePicture("specmx-monitor.png");
    // The monitor unpacks its font (256 glyphs) to C000 in the RAM page.
    EXPECT_EQ(screenText(*this, 0xC000, 0, 256), "V3.1/дата:\n");
}


TEST_F(MachineFixture, SpecialistMxRunsXonixAndKlad)
{
    OVRIX_REQUIRE_TESTDATA(rom, "specimx/specimx.rom");
    OVRIX_REQUIRE_TESTDATA(xonix, "specimx/xonix.cpu");
    OVRIX_REQUIRE_TESTDATA(klad, "specimx/klad.cpu");
    prepare();
    putTestDataFile("specimx/specimx.rom", rom);
    // Xonix's descriptor names the MX ROM as its monitor file ("SPMX.ROM", no load address
    // in its name): it is read, not written, and the program starts from the ROM's boot.
    putTestDataFile("specmx/SPMX.ROM", rom);
    start("spec.mx");
    run(1.0);
    ASSERT_TRUE(emuSetPropertyValue("spec.mx.loader", "loadRunFile", xonix)) << TestHost::logText();
    run(3.0);
    savePicture("specmx-xonix.png");
    auto lit = [&] {
        int n = 0;
        for (int i = 0; i < 0x3000; i++)
            n += __builtin_popcount(peek(0x9000 + i));
        return n;
    };
    // Its title is a framed box on a patterned border.
    EXPECT_GT(lit(), 20000);

    // Klad's names monitor 2 for the MX at D400 (m2_d400.mon), a file the test data does
    // not have: the load fails and says so, to the user.
    TestHost::reset();
    TestPlatformHost::reset();
    EXPECT_FALSE(emuSetPropertyValue("spec.mx.loader", "loadRunFile", klad));
    EXPECT_NE(TestHost::logText().find("the monitor file m2_d400.mon"), std::string::npos) << TestHost::logText();
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_NE(TestPlatformHost::msgBoxes()[0].text.find("the monitor file m2_d400.mon it needs is not in "),
              std::string::npos)
        << TestPlatformHost::msgBoxes()[0].text;
    EXPECT_TRUE(TestPlatformHost::msgBoxes()[0].critical);
    // The same program with a descriptor that names no monitor runs on the ROM's own.
    putFile("klad.cpu", "0 0\n");
    putTestDataFile("klad.i80", testDataFile("specimx/klad.i80"));
    ASSERT_TRUE(emuSetPropertyValue("spec.mx.loader", "loadRunFile", base + "klad.cpu")) << TestHost::logText();
    run(3.0);
    savePicture("specmx-klad.png");
    EXPECT_EQ(screenText(*this, 0xC000, 0, 256).find("V3.1"), std::string::npos);
    EXPECT_GT(lit(), 5000);

    // Xonix with its monitor named in lowercase, as other programs name it, finds the
    // SPMX.ROM that the README asks for.
    putFile("xonix2.cpu", "5000 5000 spmx.rom\n");
    putTestDataFile("xonix2.i80", testDataFile("specimx/xonix.i80"));
    TestPlatformHost::reset();
    ASSERT_TRUE(emuSetPropertyValue("spec.mx.loader", "loadRunFile", base + "xonix2.cpu")) << TestHost::logText();
    EXPECT_TRUE(TestPlatformHost::msgBoxes().empty());
    run(3.0);
    EXPECT_GT(lit(), 20000);
}

// A small program on the machine reads the directory sector of the floppy (track 1,
// side 0, sector 3) through the MX's registers, as the ROM's own loader does.
TEST_F(MachineFixture, SpecialistMxReadsTheDirectoryOfItsFloppy)
{
    OVRIX_REQUIRE_TESTDATA(rom, "specimx/specimx.rom");
    OVRIX_REQUIRE_TESTDATA(disk, "specimx/bst_mx.odi");
    prepare();
    putTestDataFile("specimx/specimx.rom", rom);
    start("spec.mx");
    run(1.0);
    ASSERT_TRUE(emuSetPropertyValue("spec.mx.diskA", "readOnly", "yes"));
    ASSERT_TRUE(emuSetPropertyValue("spec.mx.diskA", "fileName", disk));
    EXPECT_EQ(emuGetPropertyValue("spec.mx.diskA", "fileName"), disk);
    const uint8_t program[] = {
        0x3E, 0x00, 0x32, 0xF3, 0xFF, // drive 0
        0x3E, 0x00, 0x32, 0xF2, 0xFF, // side 0
        0x3E, 0x01, 0x32, 0xEB, 0xFF, // seek to track 1
        0x3E, 0x10, 0x32, 0xE8, 0xFF,
        0x3E, 0x03, 0x32, 0xEA, 0xFF, // read sector 3
        0x3E, 0x80, 0x32, 0xE8, 0xFF,
        0x21, 0x00, 0x20,             // into 2000
        0x01, 0x00, 0x04,             // 1024 bytes
        0x32, 0xF0, 0xFF,             // wait for the byte
        0x3A, 0xEB, 0xFF, 0x77, 0x23, 0x0B, 0x78, 0xB1, 0xC2, 0x24, 0x10,
        0xC3, 0x33, 0x10,             // done: loop here
    };
    AddressableDevice* as = platform->getCpu()->getAddrSpace();
    as->writeByte(0xFFFC, 0); // the RAM page
    for (size_t i = 0; i < sizeof program; i++)
        as->writeByte(0x1000 + int(i), program[i]);
    static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0x1000);
    run(0.2);
    std::string sector;
    for (int i = 0; i < 1024; i++)
        sector += char(peek(0x2000 + i));
    for (const char* name : {"Games", "MX_DOS_4 EXE", "System"})
        EXPECT_NE(sector.find(name), std::string::npos) << name;
}

TEST_F(MachineFixture, Sp580BootsItsMonitor)
{
    OVRIX_REQUIRE_TESTDATA(rom, "special/sp580.rom");
    prepare();
    putTestDataFile("special/sp580.rom", rom);
    start("sp580");
    run(1.0);
    savePicture("sp580-monitor.png");
    // The SP580's table starts at code 0 (its first 32 glyphs are graphics).
    int fontAddr = (peek(0x8FE7) | (peek(0x8FE8) << 8)) * 8;
    // Its title bar, in inverse video on the bottom line.
    EXPECT_EQ(screenText(*this, fontAddr, 0, 128), std::string(24, '\n') + std::string(25, ' ') + "DDT.SP580\n");
}

// The MX's own DOS (F6 at the monitor) reads the floppy's directory with a multiple-sector
// read that it ends with a force interrupt once it holds the five sectors of the track.
TEST_F(MachineFixture, SpecialistMxDosListsItsFloppy)
{
    OVRIX_REQUIRE_TESTDATA(rom, "specimx/specimx.rom");
    OVRIX_REQUIRE_TESTDATA(disk, "specimx/bst_mx.odi");
    prepare();
    putTestDataFile("specimx/specimx.rom", rom);
    start("spec.mx");
    ASSERT_TRUE(emuSetPropertyValue("spec.mx.diskA", "readOnly", "yes"));
    ASSERT_TRUE(emuSetPropertyValue("spec.mx.diskA", "fileName", disk));
    run(2.0);
    auto press = [&](PalKeyCode key) {
        emuKeyboard(platform->getWindow(), key, true, 0);
        run(0.3);
        emuKeyboard(platform->getWindow(), key, false, 0);
        run(0.1);
    };
    press(PalKeyCode::Enter);
    run(1.0);
    press(PalKeyCode::F6);
    run(4.0);
    savePicture("specmx-dos.png");
    std::string text = screenText(*this, 0xC000, 0, 256);
    for (const char* name : {"Dos_MX V3.6", "Games", "MX_DOS_4 EXE", "System"})
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.find("ошибка"), std::string::npos) << text;
}

// The renderer takes a line of the screen when the processor is about to change it after
// the beam passed it, or at the end of the visible lines, instead of one event a line.
// Programs writing all over the screen at every phase of the beam (each write one line,
// or 75 lines, past the last: the first overtakes the beam every frame) draw the frames,
// and play the sound, that the renderer drew when it took every line as the beam passed
// it: the checksums below are that renderer's.
TEST_F(MachineFixture, SpecialistFramesOfWritesAtEveryBeamPhaseAreAsTheBeamTookThem)
{
    OVRIX_REQUIRE_TESTDATA(rom1, "special/monitor2_1.rom");
    struct Case {
        uint8_t lineStep;
        uint64_t frames, sound;
        size_t samples;
    } cases[] = {
        {0x01, 0x267edd424f8d5625ull, 0xb9b0fa46a3aebf25ull, 75456},
        {0x4B, 0xb295e6bbb41b50a5ull, 0xb9b0fa46a3aebf25ull, 75456},
    };
    for (const Case& c : cases) {
        prepare();
        for (const char* name : {"monitor2_1.rom", "monitor2_2.rom", "monitor2_3.rom"})
            putTestDataFile(std::string("special/") + name, testDataFile(std::string("special/") + name));
        start("spec");
        // The hashes were taken with the mixer served event by event, whose runs end at a
        // sample: the program below is started between runs, so it starts where they end.
        auto* mixer = dynamic_cast<SoundMixer*>(emulation->getSoundMixer());
        ASSERT_NE(mixer, nullptr);
        mixer->setLazy(false);
        mixer->setTakingSteadySamples(false);
        run(0.5);
        // 4000: LXI H,9000; MVI B,0
        // 4005: MOV M,B; INR B; L += step; on a carry H += 1, from C000 back to 4000; JMP 4005
        const uint8_t program[] = {0x21, 0x00, 0x90, 0x06, 0x00, 0x70, 0x04, 0x7D, 0xC6, c.lineStep, 0x6F, 0xD2,
                                   0x05, 0x40, 0x24, 0x7C, 0xFE, 0xC0, 0xDA, 0x05, 0x40, 0xC3, 0x00, 0x40};
        for (size_t i = 0; i < sizeof program; i++)
            platform->getCpu()->getAddrSpace()->writeByte(0x4000 + int(i), program[i]);
        dynamic_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0x4000);
        palStart(); // the host takes samples only once it runs
        TestHost::clearSamples();
        uint64_t frames = 14695981039346656037ull;
        auto mix = [](uint64_t& hash, uint32_t value) {
            for (int i = 0; i < 4; i++, value >>= 8)
                hash = (hash ^ (value & 0xFF)) * 1099511628211ull;
        };
        for (int slice = 0; slice < 120; slice++) {
            run(0.0131);
            EmuPixelData frame = platform->getRenderer()->getPixelData();
            for (int i = 0; i < frame.width * frame.height; i++)
                mix(frames, frame.pixelData[i]);
        }
        uint64_t sound = 14695981039346656037ull;
        for (const TestHost::Sample& sample : TestHost::samples())
            mix(sound, uint32_t(uint16_t(sample.left)) | uint32_t(uint16_t(sample.right)) << 16);
        EXPECT_EQ(frames, c.frames) << int(c.lineStep);
        EXPECT_EQ(sound, c.sound) << int(c.lineStep);
        EXPECT_EQ(TestHost::samples().size(), c.samples) << int(c.lineStep);
    }
}
