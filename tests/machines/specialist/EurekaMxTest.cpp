// The Eureka (no firmware known: small programs of the test's own) and the Specialist MX
// classes on their own: registers, timer sound, ROM disk and the MX program loader.

#include "tests/machines/MachineFixture.h"

#include <memory>

#include "core/AddrSpace.h"
#include "core/Memory.h"
#include "devices/io/Pit8253.h"
#include "machines/specialist/Eureka.h"
#include "machines/specialist/SpecialistMx.h"
#include "tests/support/EmulationFixture.h"

namespace {

// The Eureka's ROM: programs the 8255 (A out, B in, C out), draws a byte in column 1 of
// line 0, switches the four-colour mode on (port C bit 6, ROM disk off), reads port B
// with the ROM disk on at address 0012 into 8000, and stops.
std::string eurekaRom()
{
    const uint8_t code[] = {
        0x3E, 0x82, 0x32, 0x03, 0xF8,  // control word: A out, B in, C out
        0x3E, 0xE4, 0x32, 0x00, 0x91,  // 9100: column 1, line 0
        0x3E, 0x12, 0x32, 0x00, 0xF8,  // port A: address low byte 12
        0x3E, 0x80, 0x32, 0x02, 0xF8,  // port C: ROM disk on, address high byte 0
        0x3A, 0x01, 0xF8, 0x32, 0x00, 0x80, // port B to 8000
        0x3E, 0x40, 0x32, 0x02, 0xF8,  // colour mode, ROM disk off
        0x3A, 0x01, 0xF8, 0x32, 0x01, 0x80, // port B to 8001
        0xC3, 0x25, 0xC0,              // stop here
    };
    return std::string(reinterpret_cast<const char*>(code), sizeof code);
}

} // namespace

TEST_F(MachineFixture, EurekaRunsASmallProgramWithItsRomDisk)
{
    prepare();
    putFile("eureka/eureka.rom", eurekaRom());
    std::string romDisk(0x8000, char(0xFF));
    romDisk[0x12] = 0x00;
    putFile("eureka/romdisk.bin", romDisk);
    start("eureka");
    EXPECT_EQ(emuGetPropertyValue("eureka.crtRenderer", "crtMode"), "Mono 384\xC3\x97" "256@50.08Hz");
    run(0.1);
    savePicture("eureka-program.png");
    EXPECT_EQ(peek(0x8000), 0x00) << "a ROM byte of 00 forces port B to 0";
    EXPECT_EQ(peek(0x8001) & 0xFC, 0xFC) << "with the ROM disk off port B reads the keyboard";
    EXPECT_EQ(emuGetPropertyValue("eureka.crtRenderer", "crtMode"), "Color 384\xC3\x97" "256@50.08Hz");
    // E4 = 11 10 01 00: green, red, blue, black, two pixels each, from x = 8.
    EmuPixelData frame = platform->getRenderer()->getPixelData();
    ASSERT_EQ(frame.width, 384);
    const uint32_t expected[8] = {0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(frame.pixelData[8 + i], expected[i]) << i;
}

TEST_F(EmulationFixture, EurekaRomDiskSpansOnly32KiB)
{
    TestHost::useTempBasePath();
    std::string image(0x10000, char(0xFF));
    image[0x0034] = 0x0F;
    image[0x8034] = 0x00;
    TestHost::writeFile("rd.bin", image);
    EurekaPpi8255Circuit circuit("rd.bin");
    circuit.setPortA(0x34);
    // Bit 7 only switches the disk onto port B: the address is 0034, not 8034.
    circuit.setPortC(0x80);
    EXPECT_EQ(circuit.getPortB(), 0x0F);
    circuit.setPortC(0x00);
    EXPECT_EQ(circuit.getPortB(), 0xFF) << "the disk off";
}

TEST_F(EmulationFixture, SpecMxPageSelectorAndRegisters)
{
    Ram pages[10] = {Ram(16), Ram(16), Ram(16), Ram(16), Ram(16), Ram(16), Ram(16), Ram(16), Ram(16), Ram(16)};
    AddrSpaceMapper mapper(10);
    mapper.setName("mapper");
    for (int i = 0; i < 10; i++)
        mapper.attachPage(i, &pages[i]);
    SpecMxMemPageSelector selector;
    ASSERT_TRUE(selector.setProperty("mapper", EmuValuesList("mapper")));
    struct Case {
        const char* mode;
        int offset, value, page;
    } cases[] = {
        {"8banks", 0, 0, 1}, {"8banks", 1, 0x0F, 9}, {"8banks", 1, 0x03, 5}, {"8banks", 2, 0, 0},
        {"8banks", 3, 0, 0}, {"1bank", 1, 0x0F, 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(selector.setProperty("mode", EmuValuesList(c.mode)));
        selector.writeByte(c.offset, uint8_t(c.value));
        EXPECT_EQ(mapper.getCurPage(), c.page) << c.mode << " " << c.offset << " " << c.value;
    }
    selector.reset();
    EXPECT_EQ(mapper.getCurPage(), 0);
    EXPECT_EQ(selector.readByte(0), 0xFF);

    SpecVideoRam videoRam(0x3000);
    videoRam.setName("vram");
    SpecMxColorRegister color;
    ASSERT_TRUE(color.setProperty("videoRam", EmuValuesList("vram")));
    color.writeByte(3, 0x1E);
    videoRam.writeByte(5, 0xAA);
    EXPECT_EQ(videoRam.getColorPtr()[5], 0x1E);
}

TEST_F(EmulationFixture, SpecMxTimerIsSilentWhileGated)
{
    Pit8253 pit;
    pit.setName("pit");
    pit.setFrequency(2000000);
    SpecMxPit8253SoundSource sound;
    ASSERT_TRUE(sound.setProperty("pit", EmuValuesList("pit")));
    // Counter 0 as a square wave of 100 clocks.
    pit.writeByte(3, 0x36);
    pit.writeByte(0, 100);
    pit.writeByte(0, 0);
    sound.setGate(true);
    g_emulation->exec(uint64_t(g_emulation->getFrequency()) / 100);
    EXPECT_EQ(sound.calcValue(), 0);
    sound.setGate(false);
    g_emulation->exec(uint64_t(g_emulation->getFrequency()) / 100);
    int value = sound.calcValue();
    EXPECT_GT(value, 0x3FFF / 4);
    EXPECT_LT(value, 0x3FFF * 3 / 4);
}

TEST_F(EmulationFixture, SpecRomDiskReadsFFBeyondItsImage)
{
    TestHost::useTempBasePath();
    TestHost::writeFile("short.bin", std::string("\x11\x22", 2));
    SpecRomDisk disk("short.bin");
    disk.setPortA(0x01);
    disk.setPortC(0x00);
    EXPECT_EQ(disk.getPortB(), 0x22);
    disk.setPortA(0x02);
    EXPECT_EQ(disk.getPortB(), 0xFF);
    SpecRomDisk none;
    EXPECT_EQ(none.getPortB(), 0xFF);
}

// The MX loader on a small machine: a RAM page, a "ROM" page and a RAM disk.
struct MxLoaderFixture : MachineFixture {
    void SetUp() override
    {
        prepare();
        putFile("mx/mx.conf", "Ram ram = 0x10000\n"
                              "Ram ramDisk0 = 0x10000\n"
                              "AddrSpaceMapper pageMapper = 3\n"
                              "pageMapper.page = 0, &ram\n"
                              "pageMapper.page = 1, &ram\n"
                              "pageMapper.page = 2, &ramDisk0\n"
                              "Cpu8080 cpu\n"
                              "cpu.frequency = 2000000\n"
                              "cpu.addrSpace = &pageMapper\n"
                              "EmuWindow window\n"
                              "SpecCore core\n"
                              "core.window = &window\n"
                              "cpu.core = &core\n"
                              "SpecMxFileLoader loader\n"
                              "loader.addrSpace = &pageMapper\n"
                              "loader.ramDiskAddrSpace = &ramDisk0\n"
                              "loader.pageMapper = &pageMapper\n"
                              "SpecKbdLayout kbdLayout\n");
        std::string conf = machine_fixture::readFile(base + "ovrix.conf");
        putFile("ovrix.conf", conf + "config.addPlatform = \"MX test\", mx/mx.conf, mxtest, mxtest\n");
        start("mxtest");
    }
    bool load(const std::string& descriptor, const std::string& data, bool run)
    {
        putFile("prog.cpu", descriptor);
        putFile("prog.i80", data);
        return emuSetPropertyValue("mxtest.loader", run ? "loadRunFile" : "loadFile", base + "prog.cpu");
    }
    uint8_t ramDisk(int addr) { return static_cast<Ram*>(EmuObject::findObj("mxtest.ramDisk0"))->readByte(addr); }
};

TEST_F(MxLoaderFixture, WritesTheRamDiskRecordWithItsChecksum)
{
    ASSERT_TRUE(load("1000 1000\n", "\x01\x02\x03", false)) << TestHost::logText();
    const char header[] = "\xD3\xD3\xD3PROGRAM  EXE\x8C\x01\x01";
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(ramDisk(i), uint8_t(header[i])) << i;
    EXPECT_EQ(ramDisk(24) | (ramDisk(25) << 8), 0x1000);
    EXPECT_EQ(ramDisk(26) | (ramDisk(27) << 8), 0x1002);
    // S = (1 + 2) x 257 = 0x0303; low = (S + 3) & FF = 06, high = 03.
    EXPECT_EQ(ramDisk(28), 0x06);
    EXPECT_EQ(ramDisk(29), 0x03);
    EXPECT_EQ(ramDisk(30), 0x01);
    EXPECT_EQ(ramDisk(32), 0x03);
    EXPECT_EQ(ramDisk(33) | (ramDisk(34) << 8), 0x1000);
}

TEST_F(MxLoaderFixture, MonitorNamesAreBareNamesOfAFileThatIsThere)
{
    putFile("mx/m2_e000.mon", std::string(16, char(0x76)));
    putFile("secret_e000.mon", std::string(16, char(0x76)));
    struct Case {
        const char* descriptor;
        bool loads;
        const char* log;
    } cases[] = {
        {"100 100 ../secret_e000.mon", false, "not a plain file name"},
        {"100 100 /etc/passwd", false, "not a plain file name"},
        {"100 100 sub\\m2_e000.mon", false, "not a plain file name"},
        {"100 100 abc", false, "the monitor file abc it needs is not in"},
        {"100 100 m2_e000.mon", true, ""},
    };
    for (const Case& c : cases) {
        TestHost::reset();
        EXPECT_EQ(load(c.descriptor, "\x00", true), c.loads) << c.descriptor << "\n" << TestHost::logText();
        EXPECT_NE(TestHost::logText().find(c.log), std::string::npos) << c.descriptor << "\n" << TestHost::logText();
    }
    // The monitor went to E000 (its name's characters 3 to 6).
    EXPECT_EQ(peek(0xE000), 0x76);
    // A three-character name is read, then refused as a monitor name.
    putFile("mx/abc", "x");
    TestHost::reset();
    EXPECT_FALSE(load("100 100 abc", "\x00", true));
    EXPECT_NE(TestHost::logText().find("abc is invalid Monitor name"), std::string::npos) << TestHost::logText();
}

TEST_F(MxLoaderFixture, TheDataFileIsFoundByTheLastExtensionOfTheName)
{
    putFile("dir.v2/prog.cpu", "2000 2000\n");
    putFile("dir.v2/prog.i80", "\xC3\x00\x20");
    ASSERT_TRUE(emuSetPropertyValue("mxtest.loader", "loadRunFile", base + "dir.v2/prog.cpu")) << TestHost::logText();
    EXPECT_EQ(peek(0x2000), 0xC3);
    EXPECT_EQ(static_cast<Cpu8080Compatible*>(platform->getCpu())->getPC(), 0x2000);
    putFile("dir.v2/noext", "2000 2000\n");
    EXPECT_FALSE(emuSetPropertyValue("mxtest.loader", "loadFile", base + "dir.v2/noext"));
}
