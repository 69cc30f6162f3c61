#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "devices/storage/DiskImage.h"
#include "machines/rk/RkFdd.h"
#include "tests/core/ConfigTestSupport.h"

namespace {

const int TRACK = RkFddController::TRACK_BYTES;
const int TRACK_FILE_BYTES = TRACK * 2; // two sides a track

// Byte i of the image: different on every track and side.
std::string testImage()
{
    std::string image(size_t(80 * TRACK_FILE_BYTES), '\0');
    for (size_t i = 0; i < image.size(); i++)
        image[i] = char((i * 7 + i / TRACK * 101) & 0xFF);
    return image;
}

// A drive on an 8255 at 8000 (A, B, C, control) with its data register at 9000, 32 KiB of
// RAM, and an 8080 at 2 MHz.
const char* const MACHINE =
    "Ram ram = 0x8000\n"
    "Ppi8255 ppi\n"
    "RkFddController fdc\n"
    "RkFddRegister fddRegister\n"
    "FdImage diskA = 80, 2, 1, 3125\n"
    "diskA.fileName = disk.img\n"
    "fdc.fddRegister = &fddRegister\n"
    "fdc.fdImage = 0, &diskA\n"
    "ppi.circuit = &fdc\n"
    "AddrSpace as\n"
    "as.range = &ram, 0x0000, 0x7FFF\n"
    "as.range = &ppi, 0x8000, 0x8003\n"
    "as.range = &fddRegister, 0x9000, 0x9000\n"
    "Cpu8080 cpu\n"
    "cpu.frequency = 2000000\n"
    "cpu.addrSpace = &as\n";

struct RkFddFixture : configtest::ConfigFileFixture {
    std::string image = testImage();
    RkFddController* fdc = nullptr;
    FdImage* disk = nullptr;
    void SetUp() override
    {
        ConfigFileFixture::SetUp();
        writeFile("disk.img", image);
        ASSERT_TRUE(readConfig(MACHINE)) << TestHost::logText();
        fdc = find<RkFddController>("fdc");
        disk = find<FdImage>("diskA");
        ASSERT_NE(fdc, nullptr);
        ASSERT_TRUE(disk && disk->isOpen()) << TestHost::logText();
    }
    // Moves emulated time on by this many byte times (64 us each).
    void wait(double bytes) { emulation->exec(uint64_t(bytes * 1024)); }
    static bool newByte(int status) { return status & 0x80; }
};

} // namespace

TEST_F(RkFddFixture, StatusShowsEachNewByteOnce)
{
    wait(10.5);
    EXPECT_TRUE(newByte(fdc->getPortB()));
    EXPECT_FALSE(newByte(fdc->getPortB())) << "polled again within the same byte";
    wait(1);
    EXPECT_TRUE(newByte(fdc->getPortB()));
    wait(1);
    fdc->readData();
    EXPECT_FALSE(newByte(fdc->getPortB())) << "the data access took the byte";
}

TEST_F(RkFddFixture, IndexDuringTheFirst47BytesOfATurn)
{
    struct Case { double at; bool index; } cases[] = {
        {0.5, true}, {46.5, true}, {47.5, false}, {3124.5, false}, {3125.5, true}, {3125 + 47.5, false},
    };
    double now = 0;
    for (const Case& c : cases) {
        wait(c.at - now);
        now = c.at;
        EXPECT_EQ((fdc->getPortB() & 0x40) == 0, c.index) << c.at;
        EXPECT_EQ(fdc->getPosition(), int(c.at) % TRACK);
    }
}

TEST_F(RkFddFixture, StepsOnceAFallOfBit4WithinTheTracks)
{
    // Drive 0 (bit 3), write gate off (bit 0); bit 1 picks the direction.
    const uint8_t up = 0x09, down = 0x0B;
    fdc->setPortC(down | 0x10);
    fdc->setPortC(down);
    EXPECT_EQ(fdc->getTrack(), 0) << "no step below track 0";
    EXPECT_EQ(fdc->getPortB() & 0x20, 0) << "track 0";
    fdc->setPortC(up);
    EXPECT_EQ(fdc->getTrack(), 0) << "bit 4 held low: no new fall";
    fdc->setPortC(up | 0x10);
    fdc->setPortC(up);
    EXPECT_EQ(fdc->getTrack(), 1);
    EXPECT_EQ(fdc->getPortB() & 0x20, 0x20);
    for (int i = 0; i < 100; i++) {
        fdc->setPortC(up | 0x10);
        fdc->setPortC(up);
    }
    EXPECT_EQ(fdc->getTrack(), 79);
    fdc->setPortC(down | 0x10);
    fdc->setPortC(down);
    EXPECT_EQ(fdc->getTrack(), 78);
}

TEST_F(RkFddFixture, FirstControlWriteWithBit4LowSteps)
{
    fdc->setPortC(0x09);
    EXPECT_EQ(fdc->getTrack(), 1);
}

TEST_F(RkFddFixture, WritesOnlyWithTheGateOnAndTheDiskWritable)
{
    fdc->setPortC(0x19); // gate off, drive 0, side 0, track 0
    wait(100.5);
    fdc->getPortB();
    int position = fdc->getPosition();
    fdc->setPortA(0xAA);
    EXPECT_EQ(uint8_t(TestHost::readFile(dir + "/disk.img")[size_t(position)]), uint8_t(image[size_t(position)]));
    fdc->setPortC(0x18); // gate on
    fdc->setPortA(0xAA);
    EXPECT_EQ(uint8_t(TestHost::readFile(dir + "/disk.img")[size_t(position)]), 0xAA);
    EXPECT_EQ(fdc->readData(), 0xAA);
    // A write-protected disk shows in bit 3 and keeps its bytes.
    EXPECT_EQ(fdc->getPortB() & 0x08, 0x08);
    disk->setWriteProtection(true);
    EXPECT_EQ(fdc->getPortB() & 0x08, 0);
    wait(1);
    fdc->setPortA(0x55);
    EXPECT_NE(uint8_t(TestHost::readFile(dir + "/disk.img")[size_t(fdc->getPosition())]), 0x55);
}

TEST_F(RkFddFixture, AProgramReadsAndWritesAWholeTrack)
{
    // Steps to track 2, reads a whole turn into 1000, then writes the turn from 2000 and
    // halts. Each byte: wait for status bit 7, then take it (128 processor clocks a byte).
    // The mode word clears port C, and so steps the head once itself.
    const uint8_t program[] = {
        0x31, 0x00, 0x70,       // LXI SP,7000
        0x3E, 0x82, 0x32, 0x03, 0x80, // A out, B in, C out
        0x3E, 0x19, 0x32, 0x02, 0x80, // drive 0, side 0, gate off, step line high
        0x3E, 0x09, 0x32, 0x02, 0x80, // step up
        0x3E, 0x19, 0x32, 0x02, 0x80,
        0x21, 0x00, 0x10,       // LXI H,1000
        0x01, 0x35, 0x0C,       // LXI B,3125
        0x3A, 0x01, 0x80,       // r: LDA 8001
        0xE6, 0x80, 0xCA, 0x1D, 0x00, // ANI 80; JZ r
        0x3A, 0x00, 0x90,       // LDA 9000
        0x77, 0x23, 0x0B, 0x78, 0xB1, // MOV M,A; INX H; DCX B; MOV A,B; ORA C
        0xC2, 0x1D, 0x00,       // JNZ r
        0x21, 0x00, 0x20,       // LXI H,2000
        0x01, 0x35, 0x0C,       // LXI B,3125
        0x3E, 0x18, 0x32, 0x02, 0x80, // gate on
        0x3A, 0x01, 0x80,       // w: LDA 8001
        0xE6, 0x80, 0xCA, 0x3B, 0x00, // ANI 80; JZ w
        0x7E, 0x32, 0x00, 0x80, // MOV A,M; STA 8000
        0x23, 0x0B, 0x78, 0xB1, // INX H; DCX B; MOV A,B; ORA C
        0xC2, 0x3B, 0x00,       // JNZ w
        0x3E, 0x19, 0x32, 0x02, 0x80, // gate off
        0x76,                   // HLT
    };
    ASSERT_EQ(program[0x1D], 0x3A);
    ASSERT_EQ(program[0x3B], 0x3A);
    Ram* ram = find<Ram>("ram");
    for (size_t i = 0; i < sizeof program; i++)
        ram->writeByte(int(i), program[i]);
    std::string pattern(size_t(TRACK), '\0');
    for (int i = 0; i < TRACK; i++) {
        pattern[size_t(i)] = char(0xFF - (i % 251));
        ram->writeByte(0x2000 + i, uint8_t(pattern[size_t(i)]));
    }
    find<Cpu8080>("cpu")->reset();
    wait(3 * TRACK);
    EXPECT_EQ(fdc->getTrack(), 2);
    const int trackStart = 2 * TRACK_FILE_BYTES;

    // What was read is track 2, side 0 of the image from some point of the turn on.
    const std::string track = image.substr(size_t(trackStart), size_t(TRACK));
    std::string read;
    for (int i = 0; i < TRACK; i++)
        read += char(ram->readByte(0x1000 + i));
    size_t start = (track + track).find(read.substr(0, 32));
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(read, (track + track).substr(start, size_t(TRACK)));

    // What was written is the pattern from some point of the turn on, on that track only.
    std::string after = TestHost::readFile(dir + "/disk.img");
    const std::string written = after.substr(size_t(trackStart), size_t(TRACK));
    size_t at = (written + written).find(pattern.substr(0, 32));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(pattern, (written + written).substr(at, size_t(TRACK)));
    EXPECT_EQ(after.substr(0, size_t(trackStart)), image.substr(0, size_t(trackStart)));
    EXPECT_EQ(after.substr(size_t(trackStart + TRACK)), image.substr(size_t(trackStart + TRACK)));
}

TEST_F(RkFddFixture, NoDiskReadsFF)
{
    disk->close();
    EXPECT_EQ(fdc->readData(), 0xFF);
    fdc->setPortC(0x11); // drive 1: nothing attached
    EXPECT_EQ(fdc->readData(), 0xFF);
    EXPECT_EQ(fdc->getPortB() & 0x08, 0x08);
}
