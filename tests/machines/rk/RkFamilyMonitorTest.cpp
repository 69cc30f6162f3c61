// The RK-86's relatives on their real monitors: each shows its title and prompt, and its
// dump command prints the bytes of its own ROM file.

#include "tests/machines/MachineFixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "devices/video/Crt8275.h"


namespace {

std::string inverted(const std::string& bytes)
{
    std::string res = bytes;
    for (char& c : res)
        c = char(~c);
    return res;
}

// The line of a monitor's dump that starts at addr holds the ROM's 16 bytes from there.
void expectDumpLine(const std::string& screen, int addr, const std::string& rom, int romBase)
{
    char label[5];
    snprintf(label, sizeof label, "%04X", addr);
    std::string bytes;
    for (int i = 0; i < 16; i++)
        bytes += (i ? " " : "") + hexByte(uint8_t(rom[size_t(addr - romBase + i)]));
    size_t at = screen.find(std::string(label) + " ");
    ASSERT_NE(at, std::string::npos) << label << "\n" << screen;
    std::string line = screen.substr(at, screen.find('\n', at) - at);
    EXPECT_NE(line.find(bytes), std::string::npos) << line << "\nexpected " << bytes;
}

} // namespace

TEST_F(MachineFixture, Rk86With16KiBShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon16.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    prepare();
    putTestDataFile("rk86/mon16.bin", rom);
    putTestDataFile("rk86/font.bin", font);
    start("rk86.16");
    run(1.0);
    EXPECT_EQ(screen(), "\xD0\xA0\xD0\x90\xD0\x94\xD0\x98\xD0\x9E-86\xD0\xA0\xD0\x9A\n-->\n");
    savePicture("rk86-16-monitor.png");
    // The monitor sets the top of user memory to 35FF and keeps the screen above it; the
    // RAM shows again at 4000.
    EXPECT_EQ(peek(0x3631) | peek(0x3632) << 8, 0x35FF);
    EXPECT_EQ(peek(0x7631), peek(0x3631));
    type("DF800,F81F\n");
    run(0.5);
    std::string romBytes = machine_fixture::readFile(rom);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF800);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF800);
}

TEST_F(MachineFixture, Rk86MonitorReadsTheRomDiskOnTheUserPort)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    OVRIX_REQUIRE_TESTDATA(romDisk, "apogey/romdisk.rom");
    prepare();
    putTestDataFile("rk86/mon32.bin", rom);
    putTestDataFile("rk86/font.bin", font);
    // Any image serves: the first 64 KiB of the Apogey's.
    std::string image = machine_fixture::readFile(romDisk).substr(0, 0x10000);
    putFile("rk86/romdisk.bin", image);
    start("rk86");
    run(1.0);
    type("R1234,1333,3000\n");
    run(0.5);
    int differing = 0;
    for (int i = 0; i < 0x100; i++)
        differing += peek(0x3000 + i) != uint8_t(image[size_t(0x1234 + i)]);
    EXPECT_EQ(differing, 0);
}

// The character ROM as dumped (a 1 bit lit) and stored inverted (a 0 bit lit) give the
// same picture: grey text on black, a few hundred pixels of the title and the prompt lit.
TEST_F(MachineFixture, Mikro80ShowsTheSamePictureWithItsFontAsDumpedOrInverted)
{
    OVRIX_REQUIRE_TESTDATA(rom, "mikro80/mikro80.rom");
    OVRIX_REQUIRE_TESTDATA(font, "mikro80/mikro80.fnt");
    std::string dumped = machine_fixture::readFile(font);
    std::vector<uint32_t> first;
    for (const std::string& copy : {dumped, inverted(dumped)}) {
        prepare();
        putTestDataFile("mikro80/mikro80.rom", rom);
        putFile("mikro80/mikro80.fnt", copy);
        start("mikro80");
        run(1.0);
        EmuPixelData frame = platform->getRenderer()->getPixelData();
        ASSERT_EQ(frame.width, 384);
        std::vector<uint32_t> pixels(frame.pixelData, frame.pixelData + frame.width * frame.height);
        size_t lit = size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; }));
        EXPECT_GT(lit, 100u);
        EXPECT_LT(lit, 2000u) << "the text is lit, not its background";
        if (first.empty())
            first = pixels;
        else
            EXPECT_TRUE(pixels == first) << "the two copies draw different pictures";
    }
}

TEST_F(MachineFixture, Mikro80ShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "mikro80/mikro80.rom");
    OVRIX_REQUIRE_TESTDATA(font, "mikro80/mikro80.fnt");
    prepare();
    putTestDataFile("mikro80/mikro80.rom", rom);
    // The font as users find it, dumped from the ROM.
    putTestDataFile("mikro80/mikro80.fnt", font);
    start("mikro80");
    run(1.0);
    // "*MИКРO/80* MONITOR": the monitor spells the name with Latin M and O.
    EXPECT_EQ(screen(), "*M\xD0\x98\xD0\x9A\xD0\xA0O/80* MONITOR\n>\n");
    savePicture("mikro80-monitor.png");
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    EXPECT_EQ(frame.width, 384);
    EXPECT_EQ(frame.height, 320);
    type("DF800,F81F\n");
    run(0.5);
    std::string romBytes = machine_fixture::readFile(rom);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF800);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF800);
}

struct Ut88Fixture : MachineFixture {
    void startUt88(const std::string& rom, const std::string& font)
    {
        prepare();
        putTestDataFile("ut88/monitorF.bin", rom);
        putTestDataFile("ut88/font.bin", font);
        start("ut88");
        run(1.0);
    }
};

TEST_F(Ut88Fixture, MonitorShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "ut88/monitorF.bin");
    OVRIX_REQUIRE_TESTDATA(font, "ut88/font.bin");
    startUt88(rom, font);
    EXPECT_EQ(screen(), "*\xD0\xAE\xD0\xA2/88*\n =>\n");
    savePicture("ut88-monitor.png");
    EXPECT_EQ(platform->getRenderer()->getPropertyStringValue("crtMode"), "64\xC3\x97" "28\xC3\x97" "10@49.60Hz");
    // Every key clicks for about 135 ms before the monitor looks at the next one.
    type("DF800,F81F\n", 0.2);
    run(0.5);
    std::string romBytes = machine_fixture::readFile(rom);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF800);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF800);
}

TEST_F(Ut88Fixture, TetrisAndKladLoadAndStart)
{
    OVRIX_REQUIRE_TESTDATA(rom, "ut88/monitorF.bin");
    OVRIX_REQUIRE_TESTDATA(font, "ut88/font.bin");
    OVRIX_REQUIRE_TESTDATA(tetris, "ut88/tetris.rku");
    OVRIX_REQUIRE_TESTDATA(klad, "ut88/klad.rku");
    startUt88(rom, font);
    struct Case { std::string file; const char* shows; } cases[] = {
        // Tetris asks for the level beside its empty glass.
        {tetris, "\xD0\x92\xD0\x90\xD0\xA8 \xD0\xA3\xD0\xA0\xD0\x9E\xD0\x92\xD0\x95\xD0\x9D\xD0\xAC(0-7) ?"},
        // Klad shows its title page: "РИГА * 1987".
        {klad, "\xD0\xA0\xD0\x98\xD0\x93\xD0\x90 * 1987"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform->loadFile(c.file, true)) << c.file;
        run(2.0);
        EXPECT_NE(screen().find(c.shows), std::string::npos) << screen();
        EXPECT_EQ(screen().find("*\xD0\xAE\xD0\xA2/88*"), std::string::npos) << screen();
        savePicture(std::filesystem::path(c.file).stem().string() + "-ut88.png");
    }
}

// What the host's audio output receives: the spread of the left channel and how often
// it crosses the middle of that spread.
struct ToneProbe {
    int spread = 0;
    int edges = 0;
    void listen(MachineFixture& machine, double seconds)
    {
        palStart(); // the host takes samples only once it runs
        TestHost::clearSamples();
        machine.run(seconds);
        const std::vector<TestHost::Sample>& samples = TestHost::samples();
        ASSERT_FALSE(samples.empty());
        int lowest = samples[0].left, highest = samples[0].left;
        for (const TestHost::Sample& sample : samples) {
            lowest = std::min(lowest, int(sample.left));
            highest = std::max(highest, int(sample.left));
        }
        spread = highest - lowest;
        edges = 0;
        int middle = (lowest + highest) / 2;
        for (size_t i = 1; i < samples.size(); i++)
            edges += (samples[i - 1].left > middle) != (samples[i].left > middle);
    }
};

struct ApogeyFixture : MachineFixture {
    std::string romBytes;
    void startApogey(const std::string& rom, const std::string& font, const std::string& romDisk)
    {
        prepare();
        putTestDataFile("apogey/apogee.rom", rom);
        putTestDataFile("apogey/apogee.fnt", font);
        putTestDataFile("apogey/romdisk.rom", romDisk);
        romBytes = machine_fixture::readFile(rom);
        start("apogey");
        run(1.0);
    }
};

TEST_F(ApogeyFixture, MonitorShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "apogey/apogee.rom");
    OVRIX_REQUIRE_TESTDATA(font, "apogey/apogee.fnt");
    OVRIX_REQUIRE_TESTDATA(romDisk, "apogey/romdisk.rom");
    startApogey(rom, font, romDisk);
    // " АПОГЕЙ БК-01" in reverse video, then the prompt.
    EXPECT_EQ(screen(), " \xD0\x90\xD0\x9F\xD0\x9E\xD0\x93\xD0\x95\xD0\x99 \xD0\x91\xD0\x9A-01\n==>\n");
    savePicture("apogey-monitor.png");
    type("DF800,F81F\n");
    run(0.5);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF000);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF000);
}

TEST_F(ApogeyFixture, MonitorReadsTheRomDisk)
{
    OVRIX_REQUIRE_TESTDATA(rom, "apogey/apogee.rom");
    OVRIX_REQUIRE_TESTDATA(font, "apogey/apogee.fnt");
    OVRIX_REQUIRE_TESTDATA(romDisk, "apogey/romdisk.rom");
    startApogey(rom, font, romDisk);
    // R start,end,destination copies the ROM disk's bytes into memory through its 8255.
    type("R100,4FF,3000\n");
    run(0.5);
    std::string image = machine_fixture::readFile(romDisk);
    int differing = 0;
    for (int i = 0; i < 0x400; i++)
        differing += peek(0x3000 + i) != uint8_t(image[size_t(0x100 + i)]);
    EXPECT_EQ(differing, 0);
    type("D3000,300F\n");
    run(0.5);
    expectDumpLine(screen(), 0x3000, image, 0x3000 - 0x100);
}

TEST_F(ApogeyFixture, ColourModesRender)
{
    OVRIX_REQUIRE_TESTDATA(rom, "apogey/apogee.rom");
    OVRIX_REQUIRE_TESTDATA(font, "apogey/apogee.fnt");
    OVRIX_REQUIRE_TESTDATA(romDisk, "apogey/romdisk.rom");
    startApogey(rom, font, romDisk);
    // The monitor writes with every attribute bit 0: white in colour and grayscale, light
    // grey in mono.
    struct Case { const char* mode; uint32_t lit; } cases[] = {
        {"color", 0xFFFFFF}, {"mono", 0xC0C0C0}, {"grayscale", 0xFFFFFF},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(emuSetPropertyValue("apogey.crtRenderer", "colorMode", c.mode));
        run(0.1);
        EmuPixelData frame = platform->getRenderer()->getPixelData();
        int lit = 0, other = 0;
        for (int i = 0; i < frame.width * frame.height; i++) {
            uint32_t p = frame.pixelData[i];
            lit += p == c.lit;
            other += p != c.lit && p != 0;
        }
        EXPECT_GT(lit, 500) << c.mode;
        EXPECT_EQ(other, 0) << c.mode;
        EXPECT_EQ(emuGetPropertyValue("apogey.crtRenderer", "colorMode"), c.mode);
    }
}

TEST_F(ApogeyFixture, ToneThroughThe8253ReachesTheSoundSource)
{
    OVRIX_REQUIRE_TESTDATA(rom, "apogey/apogee.rom");
    OVRIX_REQUIRE_TESTDATA(font, "apogey/apogee.fnt");
    OVRIX_REQUIRE_TESTDATA(romDisk, "apogey/romdisk.rom");
    startApogey(rom, font, romDisk);
    // MVI A,36; STA EC03 (counter 0, mode 3); MVI A,F2; STA EC00; MVI A,06; STA EC00
    // (1778: 1 kHz at 16/9 MHz); JMP $
    const uint8_t program[] = {0x3E, 0x36, 0x32, 0x03, 0xEC, 0x3E, 0xF2, 0x32, 0x00, 0xEC,
                               0x3E, 0x06, 0x32, 0x00, 0xEC, 0xC3, 0x0F, 0x30};
    for (size_t i = 0; i < sizeof program; i++)
        platform->getCpu()->getAddrSpace()->writeByte(0x3000 + int(i), program[i]);
    ToneProbe probe;
    run(0.1);
    probe.listen(*this, 0.05);
    EXPECT_EQ(probe.spread, 0) << "silent before the tone";
    type("G3000\n");
    run(0.1);
    probe.listen(*this, 0.05);
    EXPECT_GT(probe.spread, 1000);
    EXPECT_NEAR(probe.edges, 100, 10) << "1 kHz for 50 ms";
}

struct MikroshaFixture : MachineFixture {
    std::string romBytes;
    void startMikrosha(const std::string& rom, const std::string& font)
    {
        prepare();
        putTestDataFile("mikrosha/mikrosha.rom", rom);
        // No Mikrosha character ROM image is known; the RK-86's has the same first set.
        putTestDataFile("mikrosha/font.bin", font);
        romBytes = machine_fixture::readFile(rom);
        start("mikrosha");
        run(1.0);
    }
};

TEST_F(MikroshaFixture, MonitorShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "mikrosha/mikrosha.rom");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    startMikrosha(rom, font);
    EXPECT_EQ(screen(), "- \xD0\x9C\xD0\x98\xD0\x9A\xD0\xA0\xD0\x9E\xD0\xA8\xD0\x90 -\n->\n");
    savePicture("mikrosha-monitor.png");
    type("DF800,F81F\n");
    run(0.5);
    expectDumpLine(screen(), 0xF800, romBytes, 0xF800);
    expectDumpLine(screen(), 0xF810, romBytes, 0xF800);
}

TEST_F(MikroshaFixture, ToneOfCounter2SoundsWhilePortCBit1IsSet)
{
    OVRIX_REQUIRE_TESTDATA(rom, "mikrosha/mikrosha.rom");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    startMikrosha(rom, font);
    // At 3000 and 3100: MVI A,B6; STA D803 (counter 2, mode 3); MVI A,F2; STA D802;
    // MVI A,06; STA D802 (1778: 1 kHz at 16/9 MHz); MVI A,gates; STA C002; JMP $.
    // Port C bit 2 gates counter 2, bit 1 the speaker.
    for (int gates : {0x04, 0x06}) {
        int at = gates == 0x04 ? 0x3000 : 0x3100;
        const uint8_t program[] = {0x3E, 0xB6, 0x32, 0x03, 0xD8, 0x3E, 0xF2, 0x32, 0x02, 0xD8, 0x3E, 0x06,
                                   0x32, 0x02, 0xD8, 0x3E, uint8_t(gates), 0x32, 0x02, 0xC0, 0xC3,
                                   uint8_t((at + 20) & 0xFF), uint8_t(at >> 8)};
        for (size_t i = 0; i < sizeof program; i++)
            platform->getCpu()->getAddrSpace()->writeByte(at + int(i), program[i]);
    }
    ToneProbe probe;
    type("G3000\n");
    run(0.1);
    probe.listen(*this, 0.05);
    EXPECT_EQ(probe.spread, 0) << "speaker gate closed";
    platform->getCpu()->getAddrSpace()->writeByte(0x3014, 0xC3); // JMP 3100
    platform->getCpu()->getAddrSpace()->writeByte(0x3015, 0x00);
    platform->getCpu()->getAddrSpace()->writeByte(0x3016, 0x31);
    run(0.1);
    probe.listen(*this, 0.05);
    EXPECT_GT(probe.spread, 1000);
    EXPECT_NEAR(probe.edges, 100, 10) << "1 kHz for 50 ms";
}

struct PartnerFixture : MachineFixture {
    std::string romBytes;
    std::function<void(std::string&)> editConfiguration; // the machine's file before it starts
    // fontFile: the character generator file the user puts in place; by default eight fonts
    // made of the RK-86's first 1 KiB.
    void startPartner(const std::string& dir, const std::string& font, const std::string& fontFile = "")
    {
        prepare();
        for (const char* name : {"partner.rom", "basic.rom", "fdd.rom", "mcpg.rom"})
            putTestDataFile(std::string("partner/") + name, dir + "/" + name);
        // No image of the Partner's character ROM is known: the RK-86's in all eight fonts.
        std::string rkFont = machine_fixture::readFile(font).substr(0, 1024);
        putFile("partner/font.bin", !fontFile.empty() ? fontFile
                                                       : rkFont + rkFont + rkFont + rkFont + rkFont + rkFont + rkFont +
                                                             rkFont);
        // The memory-map PROM, as data/README.md tells the user to make it.
        std::string command = std::string("python3 ") + OVRIX_DATA_DIR + "/partner/make_prom.py " + base +
                              "partner/partner_prom.bin";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        romBytes = machine_fixture::readFile(dir + "/partner.rom");
        if (editConfiguration) {
            std::string conf = machine_fixture::readFile(base + "partner/partner.conf");
            editConfiguration(conf);
            machine_fixture::writeFile(base + "partner/partner.conf", conf);
        }
        start("partner");
        run(1.0);
    }
};

TEST_F(PartnerFixture, MonitorShowsItsTitlePromptAndRom)
{
    OVRIX_REQUIRE_TESTDATA(rom, "partner/partner.rom");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    startPartner(std::filesystem::path(rom).parent_path().string(), font);
    // "ПАРТНЕР-01.01 (В.03)" in the RK-86 font (attributes GPA0 and GPA1), then the prompt.
    EXPECT_EQ(screen(), "\xD0\x9F\xD0\x90\xD0\xA0\xD0\xA2\xD0\x9D\xD0\x95\xD0\xA0-01.01 (\xD0\x92.03)\n:->\n");
    savePicture("partner-monitor.png");
    type("DF800,F81F\n");
    run(0.5);
    expectDumpLine(screen(), 0xF800, romBytes, 0xE000);
    expectDumpLine(screen(), 0xF810, romBytes, 0xE000);
}

// The RK-86's character generator as users have it (2 KiB) serves as the Partner's font
// file and draws the same picture as eight fonts built from its first 1 KiB.
TEST_F(PartnerFixture, TheRk86FontAsFoundDrawsTheMonitorsText)
{
    OVRIX_REQUIRE_TESTDATA(rom, "partner/partner.rom");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    std::string dir = std::filesystem::path(rom).parent_path().string();
    std::vector<std::vector<uint32_t>> frames;
    for (const std::string& fontFile : {std::string(), machine_fixture::readFile(font)}) {
        startPartner(dir, font, fontFile);
        EmuPixelData frame = platform->getRenderer()->getPixelData();
        ASSERT_GT(frame.width * frame.height, 0);
        frames.emplace_back(frame.pixelData, frame.pixelData + frame.width * frame.height);
        size_t lit = size_t(std::count_if(frames.back().begin(), frames.back().end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
        EXPECT_GT(lit, 100u) << fontFile.size();
    }
    EXPECT_TRUE(frames[0] == frames[1]);
}

// While the beeper is silent the raster steps by rows and tells no line ends; the beeper
// switched on then takes the line counter's phase as the raster stands. A program that
// switches it on and off at ever other points of the frame gives the same sound, picture
// as a machine whose raster tells every line end (its core without the link to the 8275).
TEST_F(PartnerFixture, BeeperSwitchedAtAnyLineSoundsAsWithEveryLineEndTold)
{
    OVRIX_REQUIRE_TESTDATA(rom, "partner/partner.rom");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    // 3000: LXI H,0100
    // 3003: MVI A,00; STA D902 (beeper on); the delay of HL loops; MVI A,02; STA D902 (off);
    //       the same delay; HL += 59, below 0400; JMP 3003.
    const uint8_t program[] = {0x21, 0x00, 0x01, 0x3E, 0x00, 0x32, 0x02, 0xD9, 0x44, 0x4D, 0x0B, 0x78, 0xB1,
                               0xC2, 0x0A, 0x30, 0x3E, 0x02, 0x32, 0x02, 0xD9, 0x44, 0x4D, 0x0B, 0x78, 0xB1,
                               0xC2, 0x17, 0x30, 0x11, 0x3B, 0x00, 0x19, 0x7C, 0xE6, 0x03, 0x67, 0xC3, 0x03, 0x30};
    struct Run {
        std::vector<int32_t> samples;
        std::vector<uint32_t> frame;
        int rowStepChecks = 0;
    } runs[2];
    for (int everyLine = 0; everyLine < 2; everyLine++) {
        editConfiguration = [everyLine](std::string& conf) {
            if (everyLine)
                conf.replace(conf.find("core.crt = &crt\n"), 16, "");
        };
        startPartner(std::filesystem::path(rom).parent_path().string(), font);
        for (size_t i = 0; i < sizeof program; i++)
            platform->getCpu()->getAddrSpace()->writeByte(0x3000 + int(i), program[i]);
        type("G3000\n");
        palStart(); // the host takes samples only once it runs
        TestHost::clearSamples();
        auto* crt = dynamic_cast<Crt8275*>(EmuObject::findObj("partner.crt"));
        ASSERT_NE(crt, nullptr);
        Run& r = runs[everyLine];
        for (int slice = 0; slice < 150; slice++) {
            run(0.0071);
            r.rowStepChecks += crt->isRowStepping();
        }
        for (const TestHost::Sample& sample : TestHost::samples())
            r.samples.push_back(sample.left);
        EmuPixelData pixels = platform->getRenderer()->getPixelData();
        r.frame.assign(pixels.pixelData, pixels.pixelData + pixels.width * pixels.height);
    }
    EXPECT_GT(runs[0].rowStepChecks, 10);
    EXPECT_EQ(runs[1].rowStepChecks, 0);
    auto [lowest, highest] = std::minmax_element(runs[0].samples.begin(), runs[0].samples.end());
    ASSERT_FALSE(runs[0].samples.empty());
    EXPECT_GT(*highest - *lowest, 1000) << "the beeper sounds";
    EXPECT_TRUE(runs[0].samples == runs[1].samples);
    EXPECT_TRUE(runs[0].frame == runs[1].frame);
}
