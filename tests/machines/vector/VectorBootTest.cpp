// The Vector-06C with its real boot ROMs and programs: start screens, programs through the
// loader, a floppy booted from drive A.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/FileLoader.h"
#include "core/Cpu.h"
#include "cpu/CpuZ80.h"
#include "machines/vector/Vector.h"
#include "tests/machines/MachineFixture.h"

namespace {

// FNV-1a over the frame's pixels: pins a picture a person has looked at once.
uint32_t frameChecksum(const EmuPixelData& data)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < data.width * data.height; i++) {
        uint32_t p = data.pixelData[i] & 0xFFFFFF;
        for (int k = 0; k < 3; k++) {
            h ^= (p >> (8 * k)) & 0xFF;
            h *= 16777619u;
        }
    }
    return h;
}

// Pixels of the frame that are not the colour of its top left corner.
int drawnPixels(const EmuPixelData& data)
{
    int n = 0;
    for (int i = 0; i < data.width * data.height; i++)
        n += (data.pixelData[i] & 0xFFFFFF) != (data.pixelData[0] & 0xFFFFFF);
    return n;
}

} // namespace

struct VectorBootFixture : MachineFixture {
    void boot(const std::string& romPath, const std::string& platformName = "vector")
    {
        prepare();
        putTestDataFile("vector06c/boot32k.bin", romPath);
        start(platformName);
    }
    EmuPixelData frame() { return platform->getRenderer()->getPixelData(); }
};

TEST_F(VectorBootFixture, Boot32kShowsItsStartScreen)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    boot(rom);
    run(3.0);
    savePicture("vector-boot32k.png");
    EmuPixelData data = frame();
    ASSERT_EQ(data.width, 512);
    ASSERT_EQ(data.height, 256);
    EXPECT_GT(drawnPixels(data), 1000);
    // "ВЕКТОР-06Ц" on blue above the striped field the boot ROM waits on.
    EXPECT_EQ(frameChecksum(data), 0x4ba574d5u);
}

TEST_F(VectorBootFixture, Boots2kShowsItsStartScreen)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boots2k.bin");
    prepare();
    putTestDataFile("vector06c/boots2k.bin", rom);
    std::string conf = machine_fixture::readFile(base + "vector/vector.conf");
    putFile("vector/vector.conf", "@CFG_BOOT_ROM = vector06c/boots2k.bin\n@CFG_BOOT_ROM_SIZE = 0x800\n" + conf);
    start("vector");
    EXPECT_EQ(TestHost::logText().find("boot"), std::string::npos) << TestHost::logText();
    run(3.0);
    savePicture("vector-boots2k.png");
    EXPECT_GT(drawnPixels(frame()), 1000);
    EXPECT_EQ(frameChecksum(frame()), 0xe0d219bdu);
}

TEST_F(VectorBootFixture, LennaAppearsThroughTheLoader)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    OVRIX_REQUIRE_TESTDATA(lenna, "vector06c/lenna.rom");
    boot(rom);
    ASSERT_TRUE(platform->getLoader()->loadFile(lenna, true));
    run(5.0);
    savePicture("vector-lenna.png");
    // The screen memory is cleared: the picture is made by rewriting palette entry 0 every
    // 16 processor clocks along each line, so it stands in columns of 64 pixel ticks.
    EXPECT_EQ(frameChecksum(frame()), 0x05d2f5ddu);
}

TEST_F(VectorBootFixture, BazisRunsThroughTheLoader)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    OVRIX_REQUIRE_TESTDATA(bazis, "vector06c/bazis.rom");
    boot(rom);
    ASSERT_TRUE(platform->getLoader()->loadFile(bazis, true));
    run(5.0);
    savePicture("vector-bazis.png");
    // The program's logo over its moving noise: the logo's rows stay fixed.
    EmuPixelData data = frame();
    EXPECT_GT(drawnPixels(data), 10000);
}

TEST_F(VectorBootFixture, TestFloppyBootsFromDriveA)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    OVRIX_REQUIRE_TESTDATA(fdd, "vector06c/test.fdd");
    boot(rom);
    putTestDataFile("test.fdd", fdd);
    ASSERT_TRUE(platform->getLoader()->loadFile(base + "test.fdd", true));
    run(5.0);
    savePicture("vector-testfdd.png");
    // MicroDOS 3.1's banner and the prompt "A>" (its cursor blinks: a fixed time is pinned).
    // On its way MicroDOS sets the track register to 0 with the head on track 1 and seeks
    // track 4: the head lands on 5, the read finds no record after five turns of the disk,
    // and the DOS recalibrates, as on the real drive.
    EXPECT_EQ(frameChecksum(frame()), 0xe8af68e3u);
}

TEST_F(VectorBootFixture, Z80VariantBootsToTheStartScreen)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    boot(rom, "vector.z80");
    ASSERT_NE(dynamic_cast<CpuZ80*>(platform->getCpu()), nullptr);
    run(3.0);
    savePicture("vector-z80-boot32k.png");
    // The same screen; the boot ROM's busy pattern at the top right runs at the Z80's own
    // pace, so the frame has its own checksum.
    EXPECT_EQ(frameChecksum(frame()), 0x58a04da5u);
}

// The timer test programs of the test data: each reads the 8253 while it counts and prints
// what it read. Their notes give no values to compare with (chkvi53's refers to a photograph
// that is not among them), so the screens, looked at once, are pinned: tst8253 the mode 3
// countdown of 33 by twos with the odd count's extra 21 every other half period, i8253 and
// i8253_bcd their pairs of readings per mode, chkvi53 its tables of on-the-fly and latched
// readings in binary and BCD; brdtestx its bands of yellow.
TEST_F(VectorBootFixture, TimerTestProgramsShowTheirReadings)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    const std::pair<const char*, uint32_t> programs[] = {
        {"tst8253", 0x5ef05945u}, {"i8253", 0x6c2eac25u}, {"i8253_bcd", 0xf13c17a5u},
        {"chkvi53", 0x1704c96du}, {"brdtestx", 0xf6b7fdc5u},
    };
    for (const auto& program : programs) {
        std::string path = testDataFile(std::string("vector06c/tests/") + program.first + ".rom");
        if (path.empty())
            continue;
        boot(rom);
        ASSERT_TRUE(platform->getLoader()->loadFile(path, true)) << program.first;
        run(4.0);
        savePicture(std::string("vector-") + program.first + ".png");
        EXPECT_EQ(frameChecksum(frame()), program.second) << program.first;
        TearDown();
    }
}

// The raster keeps lines from earlier frames wherever they come out the same; the frames
// they make must be the frames of lines all drawn afresh. Each program runs twice from
// power-on, the second time with every kept line thrown away at each frame's start (the
// colour mode switched off and on again): lenna's palette writes along every line in two
// pictures shown in turn, bazis's screen writes and new scroll every frame, BASIC 2.6's
// still screen under its register writes on the invisible lines.
TEST_F(VectorBootFixture, FramesOfKeptLinesEqualFramesDrawnAfresh)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    for (const char* name : {"lenna", "bazis", "bas261"}) {
        std::string path = testDataFile(std::string("vector06c/") + name + ".rom");
        if (path.empty())
            continue;
        std::vector<uint32_t> checksums[2];
        for (int afresh = 0; afresh < 2; afresh++) {
            boot(rom);
            ASSERT_TRUE(emuSetPropertyValue("vector.crtRenderer", "visibleArea", "yes"));
            ASSERT_TRUE(platform->getLoader()->loadFile(path, true)) << name;
            run(3.0);
            auto* renderer = dynamic_cast<VectorRenderer*>(platform->getRenderer());
            ASSERT_NE(renderer, nullptr);
            uint64_t frameTicks = uint64_t(VectorRenderer::c_ticksPerFrame) * renderer->getTick();
            for (int frames = 0; frames < 16; frames++) {
                uint64_t start = renderer->getFrameStart();
                while (renderer->getFrameStart() == start)
                    emulation->exec(frameTicks / 64);
                checksums[afresh].push_back(frameChecksum(frame()));
                if (afresh) {
                    ASSERT_TRUE(emuSetPropertyValue("vector.crtRenderer", "colorMode", "mono"));
                    ASSERT_TRUE(emuSetPropertyValue("vector.crtRenderer", "colorMode", "color"));
                }
            }
            TearDown();
        }
        EXPECT_EQ(checksums[0], checksums[1]) << name;
    }
}

// The scheduler serves the processor in rows of instructions, a halted one jumping to the
// next event of another device at once; one pass per instruction must come to the same
// machine: the same registers at the same clock, the same pictures. Lenna's palette OUTs
// along every line, bazis's waits in HLT, BASIC 2.6 on its keyboard loop.
TEST_F(VectorBootFixture, ProgramsRunAlikeInRowsOfStepsAndOneStepAPass)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    for (const char* name : {"lenna", "bazis", "bas261"}) {
        std::string path = testDataFile(std::string("vector06c/") + name + ".rom");
        if (path.empty())
            continue;
        std::vector<std::string> states[2];
        for (int batching = 0; batching < 2; batching++) {
            boot(rom);
            emulation->setBatching(batching != 0);
            ASSERT_TRUE(platform->getLoader()->loadFile(path, true)) << name;
            auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
            ASSERT_NE(cpu, nullptr);
            for (int slice = 0; slice < 12; slice++) {
                run(0.25 + 0.01 * slice);
                states[batching].push_back(std::to_string(cpu->getClock()) + " PC=" + std::to_string(cpu->getPC()) +
                                           " SP=" + std::to_string(cpu->getSP()) + " AF=" +
                                           std::to_string(cpu->getAF()) + " HL=" + std::to_string(cpu->getHL()) +
                                           " frame=" + std::to_string(frameChecksum(frame())));
            }
            TearDown();
        }
        EXPECT_EQ(states[1], states[0]) << name;
    }
}

// Real programs frame by frame, border and all, from their start (three seconds each,
// fifteen for bazis, which comes to its moving picture after a few): lenna's palette writes
// along every line, bazis's screen writes, scroll and palette cycling every frame, BASIC
// 2.6's still screen, brdtestx's border and palette writes. The checksums were taken from
// the raster before its fast paths for screen and palette writes and for lines kept by
// their pixels: every frame must come out the same.
TEST_F(VectorBootFixture, RealProgramsKeepEveryFramePixelForPixel)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    const struct {
        const char* name;
        int frames;
        uint32_t checksum;
    } programs[] = {
        {"lenna", 150, 0x6d981862u},
        {"bazis", 750, 0x9b7f181cu},
        {"bas261", 150, 0x5c865c72u},
        {"tests/brdtestx", 150, 0xbf240322u},
    };
    for (const auto& program : programs) {
        std::string path = testDataFile(std::string("vector06c/") + program.name + ".rom");
        if (path.empty())
            continue;
        boot(rom);
        ASSERT_TRUE(emuSetPropertyValue("vector.crtRenderer", "visibleArea", "yes"));
        ASSERT_TRUE(platform->getLoader()->loadFile(path, true)) << program.name;
        auto* renderer = dynamic_cast<VectorRenderer*>(platform->getRenderer());
        ASSERT_NE(renderer, nullptr);
        uint64_t frameTicks = uint64_t(VectorRenderer::c_ticksPerFrame) * renderer->getTick();
        uint32_t all = 0;
        std::set<uint32_t> distinct;
        for (int frames = 0; frames < program.frames; frames++) {
            uint64_t start = renderer->getFrameStart();
            while (renderer->getFrameStart() == start)
                emulation->exec(frameTicks / 64);
            EmuPixelData data = frame();
            ASSERT_EQ(data.width, VectorRenderer::c_visibleWidth);
            uint32_t checksum = frameChecksum(data);
            distinct.insert(checksum);
            all = (all ^ checksum) * 16777619u;
        }
        EXPECT_EQ(all, program.checksum) << program.name;
        // Pictures that move: the checksum is not that of a few still frames.
        EXPECT_GT(distinct.size(), 5u) << program.name;
        TearDown();
    }
}
