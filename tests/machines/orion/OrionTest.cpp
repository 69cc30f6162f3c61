// The Orion-128 on its real monitors and ROM disk, and its registers, renderer and
// program loader with small fixtures.

#include "tests/machines/MachineFixture.h"

#include <map>
#include <memory>

#include "core/AddrSpace.h"
#include "core/Memory.h"
#include "core/Cpu.h"
#include "devices/storage/Fdc1793.h"
#include "machines/orion/Orion.h"
#include "tests/support/EmulationFixture.h"

namespace {

// The screen of a running Orion as text. The monitors draw 64 x 25 cells of 6 x 10
// pixels in software, so the text is read by matching each cell against the glyphs the
// monitor itself draws for the codes 20-7F (gathered by having it print them all).
struct OrionScreenReader {
    std::map<std::string, uint8_t> glyphs;

    int xOffset = 0; // a program that draws its own text may place its cells anywhere

    std::string cell(MachineFixture& m, int col, int row, bool inverse = false) const
    {
        Ram* page0 = dynamic_cast<Ram*>(EmuObject::findObj(m.objName + ".page0"));
        OrionRenderer* renderer = dynamic_cast<OrionRenderer*>(m.platform->getRenderer());
        std::string bits;
        for (int y = 0; y < 10; y++)
            for (int x = xOffset + col * 6; x < xOffset + col * 6 + 6; x++) {
                uint8_t b = page0->getDataPtr()[renderer->getScreenBase() + (x / 8) * 256 + row * 10 + y];
                bits += (((b >> (7 - x % 8)) & 1) != inverse) ? '#' : '.';
            }
        return bits;
    }
    // Has the monitor print every code from 20 to 7F on a cleared screen.
    void learn(MachineFixture& m)
    {
        // MVI C,1F; CALL F809 (clear); MVI C,20; loop: CALL F809; INR C; MOV A,C; CPI 80;
        // JNZ loop; JMP $
        const uint8_t prog[] = {0x0E, 0x1F, 0xCD, 0x09, 0xF8, 0x0E, 0x20, 0xCD, 0x09, 0xF8,
                                0x0C, 0x79, 0xFE, 0x80, 0xC2, 0x07, 0x01, 0xC3, 0x11, 0x01};
        for (size_t i = 0; i < sizeof prog; i++)
            m.platform->getCpu()->getAddrSpace()->writeByte(int(0x100 + i), prog[i]);
        dynamic_cast<Cpu8080Compatible*>(m.platform->getCpu())->setPC(0x100);
        m.run(0.5);
        for (int code = 0x20; code < 0x80; code++)
            glyphs.emplace(cell(m, (code - 0x20) % 64, (code - 0x20) / 64), uint8_t(code)); // lookalikes: the first
    }
    std::string text(MachineFixture& m)
    {
        std::string res;
        for (int row = 0; row < 25; row++) {
            std::string line;
            for (int col = 0; col < (384 - xOffset) / 6; col++) {
                auto it = glyphs.find(cell(m, col, row));
                if (it == glyphs.end())
                    it = glyphs.find(cell(m, col, row, true));
                uint32_t u = it == glyphs.end() ? '?' : TextCrtRenderer::defaultUnicodeTable[it->second];
                if (u < 0x80) {
                    line += char(u);
                } else { // two- or three-byte UTF-8
                    if (u < 0x800) {
                        line += char(0xC0 | (u >> 6));
                    } else {
                        line += char(0xE0 | (u >> 12));
                        line += char(0x80 | ((u >> 6) & 0x3F));
                    }
                    line += char(0x80 | (u & 0x3F));
                }
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            res += line + "\n";
        }
        while (res.size() >= 2 && res.substr(res.size() - 2) == "\n\n")
            res.pop_back();
        return res;
    }
};

} // namespace

struct OrionFixture : MachineFixture {
    OrionScreenReader reader;

    // Boots the machine on a monitor (and a ROM disk, when given one).
    void boot(const std::string& monitor, const std::string& romDisk = "")
    {
        prepare();
        putTestDataFile("orion128/m2.rom", monitor);
        if (!romDisk.empty())
            putTestDataFile("orion128/romdisk1.rom", romDisk);
        start("orion");
    }
    // The glyphs of a monitor, from a machine of its own that is then put away.
    void learnFont(const std::string& monitor)
    {
        boot(monitor);
        run(1.0);
        reader.learn(*this);
        restart();
    }
    void restart()
    {
        delete g_emulation;
        g_emulation = nullptr;
        delete cmdLine;
        cmdLine = nullptr;
        TestHost::reset();
        TestPlatformHost::reset();
    }
    void press(PalKeyCode key, unsigned ch = 0)
    {
        emuKeyboard(platform->getWindow(), key, true, ch);
        run(0.1);
        emuKeyboard(platform->getWindow(), key, false, 0);
        run(0.1);
    }
    std::string text() { return reader.text(*this); }
};

TEST_F(OrionFixture, EachMonitorShowsItsPrompt)
{
    struct Case { const char* file; const char* prompt; } cases[] = {
        // Lookalike glyphs read as the Latin letters.
        {"orion128/m1.rom", " OPИOH-128.2\n\n =>"},
        {"orion128/m2.rom", "BBOД?"},
        {"orion128/m31.rom", "BIOS V3.1\n\n>"},
    };
    for (const Case& c : cases) {
        OVRIX_REQUIRE_TESTDATA(rom, c.file);
        learnFont(rom);
        boot(rom);
        run(1.5);
        std::string screen = text();
        EXPECT_EQ(screen.substr(0, std::string(c.prompt).size()), c.prompt) << c.file << "\n" << screen;
        std::string name = std::string(c.file).substr(9);
        savePicture("orion-" + name.substr(0, name.size() - 4) + ".png");
        restart();
    }
}

TEST_F(OrionFixture, RomDiskStartsOrdosWhoseShellListsItsFiles)
{
    OVRIX_REQUIRE_TESTDATA(rom, "orion128/m2.rom");
    OVRIX_REQUIRE_TESTDATA(disk, "orion128/romdisk1.rom");
    // The files of the image: 16-byte headers from 0800 on (name, load address, length),
    // each followed by its program, up to an FF.
    std::string image = machine_fixture::readFile(disk);
    std::vector<std::string> names;
    for (size_t pos = 0x800; pos + 16 <= image.size() && uint8_t(image[pos]) != 0xFF;) {
        std::string name = image.substr(pos, 8);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        for (char& c : name)
            if (c == '$')
                c = '\x01'; // KOI-7 shows a currency sign here
        names.push_back(name);
        pos += 16 + (uint8_t(image[pos + 10]) | uint8_t(image[pos + 11]) << 8);
    }
    ASSERT_GE(names.size(), 10u);

    learnFont(rom);
    boot(rom, disk);
    run(3.0);
    std::string screen = text();
    savePicture("orion-ordos.png");
    for (std::string name : names) {
        size_t at = name.find('\x01');
        if (at != std::string::npos)
            name.replace(at, 1, "\xC2\xA4");
        EXPECT_NE(screen.find(" " + name + " "), std::string::npos) << name << "\n" << screen;
    }
    EXPECT_NE(screen.find("OAD"), std::string::npos);

    // The second file, ATLAS, runs from the shell: its own panel and menu replace the shell's.
    press(PalKeyCode::Down);
    press(PalKeyCode::Down);
    press(PalKeyCode::Enter, 13);
    run(3.0);
    screen = text();
    savePicture("orion-ordos-atlas.png");
    EXPECT_NE(screen.find("FREE:61440"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("OAD"), std::string::npos) << screen;
}

// The disk operating system's loader on the ROM disk (LDOS$, the eleventh file), started
// from ORDOS's shell without a disk in the drive: it resets the WD1793 at F710, selects
// the drive at F714, waits for the drive to become ready and says it is not.
TEST_F(OrionFixture, DosLoaderFindsItsControllerAndReportsTheEmptyDrive)
{
    OVRIX_REQUIRE_TESTDATA(rom, "orion128/m2.rom");
    OVRIX_REQUIRE_TESTDATA(disk, "orion128/romdisk1.rom");
    learnFont(rom);
    boot(rom, disk);
    run(3.0);
    for (int i = 0; i < 11; i++)
        press(PalKeyCode::Down);
    press(PalKeyCode::Enter, 13);
    run(5.0);
    std::string screen = text();
    savePicture("orion-ldos.png");
    EXPECT_NE(screen.find("DRIVE ISN'T READY!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("PRESS A KEY"), std::string::npos) << screen;
}

// With a system disk in drive A the same loader reads its boot sector (track 0, sector 1)
// through the WD1793 into B400, finds the jump and the name it looks for, copies the
// sector to 0000 and starts it.
TEST_F(OrionFixture, DosLoaderReadsAndStartsTheBootSector)
{
    OVRIX_REQUIRE_TESTDATA(rom, "orion128/m2.rom");
    OVRIX_REQUIRE_TESTDATA(disk, "orion128/romdisk1.rom");
    // JMP 0010h; "ATLAS"; at 0010: MVI A,5Ah; STA 8000h; JMP $.
    const char sector[] = "\xC3\x10\x00" "ATLAS";
    std::string image(80 * 2 * 5 * 1024, '\0');
    image.replace(0, sizeof sector - 1, sector, sizeof sector - 1);
    const char code[] = "\x3E\x5A\x32\x00\x80\xC3\x15\x00";
    image.replace(0x10, sizeof code - 1, code, sizeof code - 1);
    learnFont(rom);
    boot(rom, disk);
    putFile("system.odi", image);
    ASSERT_TRUE(emuSetPropertyValue("orion.diskA", "fileName", base + "system.odi"));
    run(3.0);
    for (int i = 0; i < 11; i++)
        press(PalKeyCode::Down);
    press(PalKeyCode::Enter, 13);
    run(5.0);
    auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->getPC(), 0x0015) << text();
    EXPECT_EQ(peek(0x8000), 0x5A);
}

TEST_F(OrionFixture, RamTestRunsInPlaceOfTheMonitor)
{
    OVRIX_REQUIRE_TESTDATA(rom, "orion128/m1.rom");
    OVRIX_REQUIRE_TESTDATA(ramTest, "orion128/RAM_TEST.BIN");
    learnFont(rom);
    // The test is a ROM of its own: it starts at F800 and draws with the monitors' glyphs,
    // its cells 2 pixels right of theirs.
    boot(ramTest);
    reader.xOffset = 2;
    // It tests the RAM first (the screen with it) and draws its title after some 6 s.
    run(8.0);
    std::string screen = text();
    savePicture("orion-ram-test.png");
    EXPECT_NE(screen.find("TEST RAM  565PУ5"), std::string::npos) << screen;
}

// ---- Registers and renderer ----

namespace {

struct OrionParts {
    Ram screen{0xF000};
    Ram color{0xF000};
    OrionRenderer renderer;
    OrionScreenSelector screenSelector;
    OrionColorModeSelector modeSelector;
};

struct OrionPartsFixture : EmulationFixture {
    std::unique_ptr<OrionParts> parts;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        parts.reset(new OrionParts);
        parts->screen.setName("screen");
        parts->color.setName("color");
        parts->renderer.setName("renderer");
        ASSERT_TRUE(parts->renderer.setProperty("screenMemory", EmuValuesList("screen")));
        ASSERT_TRUE(parts->renderer.setProperty("colorMemory", EmuValuesList("color")));
        ASSERT_TRUE(parts->screenSelector.setProperty("crtRenderer", EmuValuesList("renderer")));
        ASSERT_TRUE(parts->modeSelector.setProperty("crtRenderer", EmuValuesList("renderer")));
    }
    void TearDown() override
    {
        parts.reset();
        EmulationFixture::TearDown();
    }
    uint32_t pixel(int x, int y)
    {
        parts->renderer.renderFrame();
        EmuPixelData frame = parts->renderer.getPixelData();
        return frame.pixelData[y * frame.width + x];
    }
};

} // namespace

TEST_F(OrionPartsFixture, ScreenSelectorMovesThePicture)
{
    const int bases[] = {0xC000, 0x8000, 0x4000, 0x0000, 0xC000};
    for (int v = 0; v < 5; v++) {
        parts->screenSelector.writeByte(0x55, uint8_t(v));
        EXPECT_EQ(parts->renderer.getScreenBase(), bases[v]) << v;
    }
    // Column 1, line 3 of the picture at 4000: pixels 8-15 of line 3.
    parts->screenSelector.writeByte(0, 2);
    parts->screen.getDataPtr()[0x4000 + 256 + 3] = 0x80;
    EXPECT_EQ(pixel(8, 3), 0x00C000u);
    EXPECT_EQ(pixel(9, 3), 0x000000u);
    EXPECT_EQ(parts->screenSelector.readByte(0), 0xFF);
}

TEST_F(OrionPartsFixture, ColoursOfEachVideoMode)
{
    uint8_t* s = parts->screen.getDataPtr();
    uint8_t* k = parts->color.getDataPtr();
    s[0xC000] = 0xA0; // pixels 0 and 2 lit, 1 and 3 dark
    k[0xC000] = 0x4C; // 16 colours: lit 0xC, dark 0x4; 4 colours: bits of pixels 1, 4, 5
    struct Case { uint8_t mode; bool color; uint32_t p0, p1, p2; const char* crtMode; } cases[] = {
        {0x00, true, 0x00C000, 0x000000, 0x00C000, "2-color 384×256@50.08Hz"},
        {0x00, false, 0xC0C0C0, 0x000000, 0xC0C0C0, "2-color 384×256@50.08Hz"},
        {0x01, true, 0xC0C000, 0x00C0C0, 0xC0C000, "2-color 384×256@50.08Hz"},
        {0x01, false, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, "2-color 384×256@50.08Hz"},
        {0x02, true, 0x000000, 0x000000, 0x000000, "384×256@50.08Hz"},
        {0x04, true, 0x00C000, 0xC00000, 0x00C000, "4-color 384×256@50.08Hz"},
        {0x04, false, 0xC0C0C0, 0x000000, 0xC0C0C0, "4-color 384×256@50.08Hz"},
        {0x05, true, 0xC0C000, 0xC0C0C0, 0xC0C000, "4-color 384×256@50.08Hz"},
        {0x06, true, 0xFF0000, 0xC00000, 0xFF0000, "16-color 384×256@50.08Hz"},
        {0x06, false, 0x000000, 0x000000, 0x000000, "16-color 384×256@50.08Hz"},
    };
    for (const Case& c : cases) {
        parts->modeSelector.writeByte(0, c.mode);
        ASSERT_TRUE(parts->renderer.setProperty("colorMode", EmuValuesList(c.color ? "color" : "mono")));
        EXPECT_EQ(pixel(0, 0), c.p0) << int(c.mode) << c.color;
        EXPECT_EQ(pixel(1, 0), c.p1) << int(c.mode) << c.color;
        EXPECT_EQ(pixel(2, 0), c.p2) << int(c.mode) << c.color;
        EXPECT_EQ(parts->renderer.getPropertyStringValue("crtMode"), c.crtMode);
    }
}

TEST_F(OrionPartsFixture, VisibleAreaFramesThePicture)
{
    parts->screen.getDataPtr()[0xC000] = 0x80;
    parts->renderer.toggleCropping();
    EXPECT_EQ(parts->renderer.getPropertyStringValue("visibleArea"), "yes");
    EXPECT_EQ(pixel(76, 5), 0x00C000u);
    EmuPixelData frame = parts->renderer.getPixelData();
    EXPECT_EQ(frame.width, 521);
    EXPECT_EQ(frame.height, 288);
    EXPECT_NEAR(frame.aspectRatio, 288.0 * 4 / 3 / 521, 1e-9);
    parts->renderer.toggleCropping();
    EXPECT_EQ(pixel(0, 0), 0x00C000u);
    frame = parts->renderer.getPixelData();
    EXPECT_EQ(frame.width, 384);
    EXPECT_NEAR(frame.aspectRatio, 81.0 / 110.0, 1e-9);
}

TEST_F(OrionPartsFixture, FramePeriodOfTheMasterClockIsNotCutTo32Bits)
{
    // 199680 ticks of 10 MHz at the program's master clock: the product needs 49 bits.
    emulation->setFrequency(1680000000);
    uint64_t before = parts->renderer.getClock();
    parts->renderer.operate();
    EXPECT_EQ(parts->renderer.getClock() - before, 33546240u);
}

TEST_F(OrionPartsFixture, RendererRefusesAMemoryTooSmallForTheScreen)
{
    Ram small(0xEFFF);
    small.setName("small");
    OrionRenderer renderer;
    EXPECT_FALSE(renderer.setProperty("screenMemory", EmuValuesList("small")));
    EXPECT_FALSE(renderer.setProperty("colorMemory", EmuValuesList("small")));
    // Without its memories it draws black rather than reading anything.
    renderer.renderFrame();
    EXPECT_EQ(renderer.getPixelData().pixelData[0], 0x000000u);
}

TEST_F(OrionPartsFixture, PageAndFloppyRegisters)
{
    AddrSpaceMapper mapper(8);
    mapper.setName("mapper");
    OrionMemPageSelector pages;
    ASSERT_TRUE(pages.setProperty("mapper", EmuValuesList("mapper")));
    pages.writeByte(0, 0x07);
    EXPECT_EQ(mapper.getCurPage(), 3);
    ASSERT_TRUE(pages.setProperty("bits", EmuValuesList("3")));
    pages.writeByte(0, 0x0E);
    EXPECT_EQ(mapper.getCurPage(), 6);

    Fdc1793 fdc;
    fdc.setName("fdc");
    OrionFddControlRegister control;
    OrionFddQueryRegister query;
    ASSERT_TRUE(control.setProperty("fdc", EmuValuesList("fdc")));
    ASSERT_TRUE(query.setProperty("fdc", EmuValuesList("fdc")));
    // Nothing is busy: neither DRQ nor INTRQ, both read inverted as 1.
    EXPECT_EQ(query.readByte(0), 0x81);
    struct Case { const char* type; uint8_t value; const char* info; } cases[] = {
        {"standart", 0x01, "D:1 H:1"}, {"standart", 0x10, "D:0 H:0"},
        {"spdos", 0x02, "D:1 H:0"}, {"spdos", 0x01, "D:0 H:1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(control.setProperty("type", EmuValuesList(c.type)));
        control.writeByte(0, c.value);
        EXPECT_NE(fdc.getDebugInfo().find(c.info), std::string::npos) << c.type << int(c.value) << fdc.getDebugInfo();
    }
}

// ---- Program files ----

namespace {

std::string header(const std::string& name, unsigned addr, unsigned length)
{
    std::string h = name;
    h.resize(8, ' ');
    h += char(addr & 0xFF);
    h += char(addr >> 8);
    h += char(length & 0xFF);
    h += char(length >> 8);
    h += std::string(4, '\0');
    return h;
}

} // namespace

TEST(OrionFileFormat, WrappingsAndSizes)
{
    const std::string sig = "Orion-128 file\r\n";
    const std::string prog = "\x3E\x42\x76";
    struct Case { std::string file; int header; } cases[] = {
        {header("BARE", 0x1000, 3) + prog, 0},
        {sig + header("SIGNED", 0x1000, 3) + prog, 16},
        {sig + header("EMPTY", 0x1000, 0), 16},          // exactly 32 bytes
        {std::string(77, '\0') + header("PREFIX", 0x1000, 3) + prog, 77},
        {sig + "short", -1},                              // 16 to 31 bytes with the signature
        {std::string(15, '\1'), -1},
        {header("ZERO", 0x1000, 0) + std::string(40, '\0'), -1}, // no header at 77 either
        // The length counts the bytes after the header: a file that holds fewer is refused
        // rather than read beyond its end.
        {header("LONG", 0x1000, 4) + prog, -1},
        {header("LONG", 0x1000, 19) + prog, -1},
        {sig + header("LONG", 0x1000, 4) + prog, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrionFileLoader::findHeader(reinterpret_cast<const uint8_t*>(c.file.data()), int(c.file.size())),
                  c.header)
            << c.file.size();
}

TEST_F(MachineFixture, OrionLoaderRunsAProgramOrCopiesItToTheRamDisk)
{
    prepare();
    start("orion");
    FileLoader* loader = platform->getLoader();
    ASSERT_NE(loader, nullptr);
    Ram* page1 = dynamic_cast<Ram*>(EmuObject::findObj("orion.page1"));
    ASSERT_NE(page1, nullptr);
    uint8_t* disk = page1->getDataPtr();

    // Without run: header, program and the end mark FF at the RAM disk's start.
    std::string file = header("PROG", 0x2000, 3) + "\x3E\x42\x76";
    putFile("prog.bru", file);
    ASSERT_TRUE(loader->loadFile(base + "prog.bru", false));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(disk), 19), file);
    EXPECT_EQ(disk[19], 0xFF);
    // A file of no program bytes leaves only the end mark.
    putFile("empty.bru", "Orion-128 file\r\n" + header("EMPTY", 0x3000, 0));
    ASSERT_TRUE(loader->loadFile(base + "empty.bru", false));
    EXPECT_EQ(disk[0], 0xFF);
    // One that would not fit with its end mark is refused and writes nothing.
    disk[0] = 0x55;
    putFile("big.bru", header("BIG", 0, 0xEFF0) + std::string(0xEFF0, '\x11'));
    EXPECT_FALSE(loader->loadFile(base + "big.bru", false));
    EXPECT_EQ(disk[0], 0x55);

    // With run the machine restarts and the program starts at its load address: MVI A,42; HLT.
    ASSERT_TRUE(loader->loadFile(base + "prog.bru", true));
    Cpu8080Compatible* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    EXPECT_EQ(cpu->getPC(), 0x2000);
    EXPECT_EQ(peek(0x2000), 0x3E);
    EXPECT_EQ(peek(0x2002), 0x76);
    ASSERT_TRUE(loader->loadFile(base + "empty.bru", true));
    EXPECT_EQ(cpu->getPC(), 0x3000);
    EXPECT_FALSE(loader->loadFile(base + "missing.bru", true));
}
