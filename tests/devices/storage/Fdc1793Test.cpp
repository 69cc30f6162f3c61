// WD1793: the datasheet's command sequences on a patterned 80 x 2 x 5 x 1024 image, by
// programmed I/O and through an 8257, and the ends of every command.

#include <gtest/gtest.h>

#include <memory>

#include "core/ObjectFactory.h"
#include "devices/io/Dma8257.h"
#include "devices/storage/DiskImage.h"
#include "devices/storage/Fdc1793.h"
#include "host/test/TestHost.h"
#include "tests/devices/DeviceTestSupport.h"
#include "tests/devices/storage/StorageTestSupport.h"
#include "tests/support/EmulationFixture.h"

using namespace storagetest;

namespace {

// Drives a floppy controller through its four byte registers and checks the bytes that come back,
// what reaches the image file and how commands end. The fixture writes a patterned file, mounts it
// in an image and attaches that to drive 0; helpers then set track, head and sector, give a
// command and move data through register 3. A status read clears INTRQ, so a test of that line has
// to come before it. Index pulses and failing searches depend on emulated time, which the tests
// advance with exec. A second fixture adds memory and a DMA channel that take the place of the
// byte loops.
enum : uint8_t {
    CMD_RESTORE = 0x00,
    CMD_SEEK = 0x10,
    CMD_STEP = 0x20,
    CMD_STEP_UPDATE = 0x30,
    CMD_STEP_IN = 0x50,
    CMD_STEP_OUT = 0x70,
    CMD_READ = 0x80,
    CMD_READ_MULTI = 0x90,
    CMD_WRITE = 0xA0,
    CMD_WRITE_MULTI = 0xB0,
    CMD_READ_ADDRESS = 0xC0,
    CMD_FORCE_INT = 0xD0,
    CMD_WRITE_TRACK = 0xF0,
};

struct FdcFixture : EmulationFixture {
    // The file is 80 * 2 * 5 * 1024 = 819200 bytes. The controller numbers sectors from 1, while
    // sectorOf and fileSector count them from 0, so a command for sector 3 is checked against
    // index 2.
    static constexpr int TRACKS = 80, HEADS = 2, SECTORS = 5, SIZE = 1024;
    std::string name;
    std::unique_ptr<FdImage> img;
    std::unique_ptr<Fdc1793> fdc;

    void SetUp() override
    {
        EmulationFixture::SetUp();
        name = TestHost::makeTempDir() + "disk.img";
        putBytes(name, patternedImage(TRACKS, HEADS, SECTORS, SIZE));
        img = makeImage(TRACKS, HEADS, SECTORS, SIZE);
        ASSERT_TRUE(img->assignFileName(name));
        // The cast gives null both for a failed creation and for an object of another class, and
        // the assertion below stops the test before the pointer is used.
        fdc.reset(dynamic_cast<Fdc1793*>(ObjectFactory::get()->createObject("Fdc1793", EmuValuesList())));
        ASSERT_TRUE(fdc);
        // The controller gets a plain pointer and the fixture keeps ownership, so the image has to
        // outlive the controller.
        fdc->attachFdImage(0, img.get());
    }
    void TearDown() override
    {
        // The controller goes before the image it points to, and both go before the emulation is
        // torn down.
        fdc.reset();
        img.reset();
        EmulationFixture::TearDown();
    }
    static std::unique_ptr<FdImage> makeImage(int t, int h, int s, int size)
    {
        // The factory takes the values by position: tracks, heads, sectors, then the sector size,
        // which is appended because the list is built here from three values.
        EmuValuesList values(std::to_string(t), std::to_string(h), std::to_string(s));
        values.addValue(std::to_string(size));
        return std::unique_ptr<FdImage>(dynamic_cast<FdImage*>(ObjectFactory::get()->createObject("FdImage", values)));
    }
    static constexpr uint64_t MS = 16000; // master ticks
    uint8_t status() { return fdc->readByte(0); }
    // A command that finds no record is busy until the fifth index pulse, then ends.
    void expectSearchThenNoRecord(const std::string& what)
    {
        // INTRQ is looked at before the status, since the status read would clear it and the check
        // would then prove nothing.
        EXPECT_FALSE(fdc->getIntrq()) << what << ": still searching";
        EXPECT_FALSE(fdc->getDrq()) << what;
        EXPECT_EQ(status(), 0x01) << what << ": busy, nothing found yet";
        // Five turns of 200 ms make 1000 ms, so the fifth index pulse is passed wherever in a turn
        // the search began.
        emulation->exec(1000 * MS);
        EXPECT_TRUE(fdc->getIntrq()) << what;
        EXPECT_EQ(status(), 0x10) << what << ": record not found";
    }
    void seekTo(int track)
    {
        // The target goes into the data register before the command, which takes it from there.
        // The seek raises INTRQ, and the next command or a status read takes it down again.
        fdc->writeByte(3, uint8_t(track));
        fdc->writeByte(0, CMD_SEEK);
    }
    // Seeks, selects the head and the sector, and gives the command.
    void sectorCommand(uint8_t cmd, int track, int head, int sector)
    {
        // The seek comes first because it also sets the track register, which the sector search
        // compares with the ID. The sector number is written as the controller counts it, from 1.
        seekTo(track);
        fdc->setHead(head);
        fdc->writeByte(2, uint8_t(sector));
        fdc->writeByte(0, cmd);
    }
    std::vector<uint8_t> readBytes(int n)
    {
        std::vector<uint8_t> bytes;
        // Each read of register 3 takes the next byte of the running command. DRQ is not polled,
        // so the caller must ask for no more bytes than the command delivers.
        for (int i = 0; i < n; i++)
            bytes.push_back(fdc->readByte(3));
        return bytes;
    }
    static std::vector<uint8_t> sectorOf(int t, int h, int s)
    {
        std::vector<uint8_t> bytes;
        for (int p = 0; p < SIZE; p++)
            bytes.push_back(patternByte(t, h, s, p));
        return bytes;
    }
    std::vector<uint8_t> fileSector(int t, int h, int s)
    {
        // The file is read afresh on each call, so the result is what has reached the host file by
        // now, not what the image object holds.
        std::vector<uint8_t> file = getBytes(name);
        // Tracks are stored with their heads interleaved. Track 7, head 1, index 1 gives ((7 * 2 +
        // 1) * 5 + 1) * 1024 = 77824.
        size_t offset = size_t(((t * HEADS + h) * SECTORS + s) * SIZE);
        return std::vector<uint8_t>(file.begin() + long(offset), file.begin() + long(offset + SIZE));
    }
};

} // namespace

TEST_F(FdcFixture, TypeOneCommandsMoveTheTrackRegisterAndInterrupt)
{
    struct Case {
        const char* what;
        int trackBefore;
        uint8_t data;
        uint8_t cmd;
        int trackAfter;
    };
    const Case cases[] = {
        {"restore", 40, 0, CMD_RESTORE, 0},
        {"seek", 0, 33, CMD_SEEK, 33},
        {"seek past the last track stops at 79", 0, 100, CMD_SEEK, 79},
        {"step in", 10, 0, CMD_STEP_IN, 11},
        {"step in at 79 stays", 79, 0, CMD_STEP_IN, 79},
        {"step out", 10, 0, CMD_STEP_OUT, 9},
        {"step out at 0 stays", 0, 0, CMD_STEP_OUT, 0},
    };
    for (const Case& c : cases) {
        seekTo(c.trackBefore);
        // This read clears the interrupt of the preparing seek, so the INTRQ seen below belongs to
        // the command under test.
        status();
        fdc->writeByte(3, c.data);
        fdc->writeByte(0, c.cmd);
        // No time is run between the command and this check: the head movement is complete and the
        // interrupt raised as soon as the command is written.
        EXPECT_TRUE(fdc->getIntrq()) << c.what;
        EXPECT_EQ(fdc->readByte(1), c.trackAfter) << c.what;
        EXPECT_EQ(status() & 0x01, 0x01) << c.what << ": the first status read shows busy";
        EXPECT_FALSE(fdc->getIntrq()) << c.what << ": reading the status clears INTRQ";
        // The mask 0xFD drops bit 1, the index pulse, which depends on the moment of the read.
        // What remains is 0x20 for the loaded head, plus 0x04 when the head is on track 0.
        EXPECT_EQ(status() & 0xFD, c.trackAfter == 0 ? 0x24 : 0x20) << c.what << ": head loaded, track 0";
    }

    // Step keeps the last direction, with or without the update flag.
    seekTo(20);
    // Step out takes 20 to 19 and the plain step repeats that direction to 18. The second pair
    // goes 18, 19, 20.
    fdc->writeByte(0, CMD_STEP_OUT);
    fdc->writeByte(0, CMD_STEP);
    EXPECT_EQ(fdc->readByte(1), 18);
    fdc->writeByte(0, CMD_STEP_IN);
    fdc->writeByte(0, CMD_STEP_UPDATE);
    EXPECT_EQ(fdc->readByte(1), 20);
}

TEST_F(FdcFixture, IndexPulseIsThreeMillisecondsInEveryTwoHundred)
{
    fdc->writeByte(0, CMD_RESTORE);
    const uint64_t ms = 16000; // master ticks
    emulation->exec(200 * ms + ms / 2);
    EXPECT_EQ(status() & 0x02, 0x02) << "0.5 ms after 200 ms";
    // Another 2.5 ms lead from 200.5 to exactly 203 ms, the first moment at which the pulse is
    // over.
    emulation->exec(ms * 5 / 2);
    EXPECT_EQ(status() & 0x02, 0x00) << "at 203 ms";
}

TEST_F(FdcFixture, ReadSectorGivesTheSectorAndEndsWithAnInterrupt)
{
    sectorCommand(CMD_READ, 10, 1, 3);
    // 0x03 is busy together with the data request: the sector has been found and its first byte is
    // waiting.
    EXPECT_EQ(status(), 0x03);
    EXPECT_TRUE(fdc->getDrq());
    EXPECT_EQ(readBytes(SIZE), sectorOf(10, 1, 2));
    // The 1024th read itself ends the command. Both lines are checked before the status is read,
    // because that would take INTRQ down.
    EXPECT_FALSE(fdc->getDrq());
    EXPECT_TRUE(fdc->getIntrq());
    EXPECT_EQ(status(), 0x00);
}

TEST_F(FdcFixture, ReadMultipleRunsOnToTheLastSectorAndThenFindsNoRecord)
{
    // Starting at sector 4 of 5 leaves two sectors to deliver, after which the search for sector 6
    // must fail.
    sectorCommand(CMD_READ_MULTI, 5, 0, 4);
    EXPECT_EQ(readBytes(SIZE), sectorOf(5, 0, 3));
    // The sector register steps as soon as the last byte of a sector is taken, before the first
    // byte of the next one is asked for.
    EXPECT_EQ(fdc->readByte(2), 5) << "the sector register moved on";
    EXPECT_FALSE(fdc->getIntrq());
    EXPECT_EQ(readBytes(SIZE), sectorOf(5, 0, 4));
    EXPECT_EQ(fdc->readByte(2), 6) << "looking for the sector after the last";
    expectSearchThenNoRecord("past the last sector");

    // A new command after record not found must start afresh, here with a step from sector 1 to 2
    // in the middle of the track.
    sectorCommand(CMD_READ_MULTI, 0, 0, 1);
    readBytes(SIZE);
    EXPECT_EQ(fdc->readByte(2), 2);
    EXPECT_EQ(readBytes(SIZE), sectorOf(0, 0, 1));
}

TEST_F(FdcFixture, NoRecordAndWriteProtectEndWithAnInterrupt)
{
    struct Case {
        const char* what;
        uint8_t cmd;
        // Written straight into register 1, which does not move the head. The value 85 therefore
        // sets the register apart from a head that stays on track 3.
        int trackRegister;
        int head;
        int sector;
        bool writeProtected;
        uint8_t status; // 0x10: after the search
    };
    // CMD_READ | 0x0A turns the side comparison on and asks for side 1 while head 0 is selected,
    // so no ID matches. Write protection, unlike a missing record, is known before any search and
    // is answered at once with 0x40.
    const Case cases[] = {
        {"read sector 0", CMD_READ, 3, 0, 0, false, 0x10},
        {"read sector past the last", CMD_READ, 3, 0, 6, false, 0x10},
        {"read on a head the disk lacks", CMD_READ, 3, 2, 1, false, 0x10},
        {"read with a track register off the head's track", CMD_READ, 85, 0, 1, false, 0x10},
        {"read with the side compared and not matching", CMD_READ | 0x0A, 3, 0, 1, false, 0x10},
        {"write sector 0", CMD_WRITE, 3, 0, 0, false, 0x10},
        {"write on a protected disk", CMD_WRITE, 3, 0, 1, true, 0x40},
        {"write track on a protected disk", CMD_WRITE_TRACK, 3, 0, 1, true, 0x40},
    };
    // One seek serves all the cases, since none of them moves the head.
    seekTo(3);
    for (const Case& c : cases) {
        img->setWriteProtection(c.writeProtected);
        fdc->setHead(c.head);
        fdc->writeByte(1, uint8_t(c.trackRegister));
        fdc->writeByte(2, uint8_t(c.sector));
        fdc->writeByte(0, c.cmd);
        if (c.status == 0x10) {
            expectSearchThenNoRecord(c.what);
        } else {
            EXPECT_TRUE(fdc->getIntrq()) << c.what << ": refused at once";
            EXPECT_FALSE(fdc->getDrq()) << c.what;
            EXPECT_EQ(status(), c.status) << c.what;
        }
        fdc->writeByte(1, 3);
    }
    // Neither the refused writes nor the failed searches may have changed a byte of the file.
    EXPECT_EQ(getBytes(name), patternedImage(TRACKS, HEADS, SECTORS, SIZE));
}

TEST_F(FdcFixture, ShortImageFindsNoRecordPastItsEnd)
{
    putBytes(name, patternedImage(2, HEADS, SECTORS, SIZE)); // two tracks only
    // Taking the name away and giving it again makes a new mount, so the image works with the
    // shortened file.
    img->assignFileName("");
    ASSERT_TRUE(img->assignFileName(name));
    // This is the last sector the file holds: ((1 * 2 + 1) * 5 + 4) = index 19 of 20. The next
    // command asks for index 20, which the geometry allows but the file lacks.
    sectorCommand(CMD_READ, 1, 1, 5);
    EXPECT_EQ(readBytes(SIZE), sectorOf(1, 1, 4));
    sectorCommand(CMD_READ, 2, 0, 1);
    expectSearchThenNoRecord("read past the file");
    sectorCommand(CMD_WRITE, 2, 0, 1);
    expectSearchThenNoRecord("write past the file");
    // The size is still 2 * 2 * 5 * 1024 = 20480 bytes, so the write past the end did not extend
    // the file.
    EXPECT_EQ(getBytes(name).size(), size_t(2 * HEADS * SECTORS * SIZE));
}

TEST_F(FdcFixture, WriteSectorSingleAndMultipleLandInTheImage)
{
    std::vector<uint8_t> one(SIZE), two(2 * SIZE);
    for (int i = 0; i < SIZE; i++)
        one[size_t(i)] = uint8_t(i ^ 0x5A);
    for (int i = 0; i < 2 * SIZE; i++)
        two[size_t(i)] = uint8_t(i * 13);

    sectorCommand(CMD_WRITE, 7, 1, 2);
    for (uint8_t b : one)
        fdc->writeByte(3, b);
    // The 1024th byte completes the write and raises INTRQ with no further command or running
    // time.
    EXPECT_TRUE(fdc->getIntrq());
    EXPECT_EQ(status(), 0x00);

    // The 2048 bytes fill sectors 4 and 5. The command then looks for sector 6 and ends like a
    // multiple read, with record not found.
    sectorCommand(CMD_WRITE_MULTI, 9, 0, 4);
    for (uint8_t b : two)
        fdc->writeByte(3, b);
    expectSearchThenNoRecord("write multiple past the last sector");

    EXPECT_EQ(fileSector(7, 1, 1), one);
    EXPECT_EQ(fileSector(9, 0, 3), std::vector<uint8_t>(two.begin(), two.begin() + SIZE));
    EXPECT_EQ(fileSector(9, 0, 4), std::vector<uint8_t>(two.begin() + SIZE, two.end()));
    EXPECT_EQ(fileSector(7, 1, 2), sectorOf(7, 1, 2)) << "the neighbour is untouched";
}

TEST_F(FdcFixture, ReadAddressGivesTheNextSectorsIdWithTheRealSizeCode)
{
    seekTo(12);
    fdc->setHead(1);
    std::vector<int> sectors;
    // Six reads over five sectors make the sequence wrap from 5 to 1. The clock does not run in
    // between: each command moves on to the following ID by itself.
    for (int i = 0; i < 6; i++) {
        fdc->writeByte(0, CMD_READ_ADDRESS);
        EXPECT_EQ(status() & 0x03, 0x03);
        // The field is track, side, sector number, size code and two CRC bytes. All six are taken,
        // because the command ends and interrupts with the last one.
        std::vector<uint8_t> id = readBytes(6);
        EXPECT_EQ(id[0], 12);
        EXPECT_EQ(id[1], 1);
        EXPECT_EQ(id[3], 3) << "1024-byte sectors";
        sectors.push_back(id[2]);
        EXPECT_TRUE(fdc->getIntrq());
    }
    EXPECT_EQ(sectors, (std::vector<int>{2, 3, 4, 5, 1, 2}));

    struct Case {
        int size;
        int code;
    };
    // The code is the power of two by which 128 is multiplied: 128 << 0, 128 << 1 = 256, 128 << 2
    // = 512, and 128 << 3 = 1024 for the main image above.
    for (Case c : {Case{128, 0}, Case{256, 1}, Case{512, 2}}) {
        std::unique_ptr<FdImage> small = makeImage(2, 1, 9, c.size);
        std::string smallName = name + std::to_string(c.size);
        putBytes(smallName, patternedImage(2, 1, 9, c.size));
        ASSERT_TRUE(small->assignFileName(smallName));
        fdc->attachFdImage(1, small.get());
        fdc->setDrive(1);
        fdc->setHead(0);
        fdc->writeByte(0, CMD_RESTORE);
        fdc->writeByte(0, CMD_READ_ADDRESS);
        EXPECT_EQ(readBytes(6)[3], c.code) << c.size << "-byte sectors";
        fdc->setDrive(0);
    }
}

TEST_F(FdcFixture, WriteTrackWithoutDataEndsWithLostDataAfterARevolution)
{
    const uint64_t ms = 16000; // master ticks
    seekTo(3);
    fdc->writeByte(0, CMD_WRITE_TRACK);
    std::vector<uint8_t> before = fileSector(3, 0, 0);
    // 150 ms stay within the first turn of 200 ms. The next 60 bring the clock to 210 ms, past the
    // index pulse at which the first byte was due.
    emulation->exec(150 * ms);
    fdc->updateState();
    EXPECT_FALSE(fdc->getIntrq()) << "still waiting for the index pulse and the first byte";
    emulation->exec(60 * ms);
    fdc->updateState();
    EXPECT_TRUE(fdc->getIntrq());
    EXPECT_FALSE(fdc->getDrq());
    EXPECT_EQ(status() & 0x05, 0x04) << "lost data, not busy";
    EXPECT_EQ(fileSector(3, 0, 0), before) << "nothing written";
}

TEST_F(FdcFixture, WriteTrackFormatsTheMatchingSectorsAndInterruptsAtTheEnd)
{
    const int track = 3, head = 1;
    seekTo(track);
    fdc->setHead(head);
    fdc->writeByte(0, CMD_WRITE_TRACK);
    EXPECT_FALSE(fdc->getIntrq()) << "not at the start: the format loop waits for the end";
    EXPECT_TRUE(fdc->getDrq());

    // The IBM MFM stream: index gap, then per sector sync, ID, gap, sync, data, gap.
    std::vector<uint8_t> stream;
    auto put = [&](int n, uint8_t v) { stream.insert(stream.end(), size_t(n), v); };
    // The lead-in is 80 + 12 + 3 + 1 + 50 = 146 bytes. In a write track stream 0xF5 and 0xF6 stand
    // for the sync marks A1 and C2, and 0xF7 for the two CRC bytes.
    put(80, 0x4E); put(12, 0x00); put(3, 0xF6); put(1, 0xFC); put(50, 0x4E);
    for (int s = 1; s <= SECTORS; s++) {
        put(12, 0x00); put(3, 0xF5); put(1, 0xFE);
        // Sector 5 claims the other side: its data field is not this track's.
        stream.push_back(uint8_t(track)); stream.push_back(uint8_t(s == 5 ? 0 : head));
        stream.push_back(uint8_t(s)); stream.push_back(3);
        put(1, 0xF7); put(22, 0x4E); put(12, 0x00); put(3, 0xF5); put(1, 0xFB);
        // Each sector gets its own fill, 0xE1 for sector 1 up to 0xE5 for sector 5, so data
        // landing in the wrong place would show.
        put(SIZE, uint8_t(0xE0 + s));
        put(1, 0xF7); put(54, 0x4E);
    }
    int counted = 0;
    for (uint8_t b : stream) {
        fdc->writeByte(3, b);
        // One 0xF7 in the stream puts two CRC bytes on the track, so it counts twice. A sector is
        // 1138 stream bytes but 1140 counted ones, and the whole stream comes to 146 + 5 * 1140 =
        // 5846.
        counted += b == 0xF7 ? 2 : 1;
        ASSERT_FALSE(fdc->getIntrq()) << "the track ends after 6125 counted bytes, not at " << counted;
    }
    // Filler closes the rest of the track, 6125 - 5846 = 279 bytes. The limit of 7000 lets the
    // test fail instead of looping forever if the interrupt does not come.
    while (!fdc->getIntrq() && counted < 7000) {
        fdc->writeByte(3, 0x4E);
        counted++;
    }
    EXPECT_EQ(counted, 6125);
    EXPECT_EQ(status(), 0x00);
    for (int s = 0; s < 4; s++)
        EXPECT_EQ(fileSector(track, head, s), std::vector<uint8_t>(SIZE, uint8_t(0xE1 + s))) << "sector " << s + 1;
    EXPECT_EQ(fileSector(track, head, 4), sectorOf(track, head, 4)) << "the ID of the other side";
    EXPECT_EQ(fileSector(track, 0, 0), sectorOf(track, 0, 0));
}

TEST_F(FdcFixture, ForceInterruptEndsACommandWithAnInterruptOnlyWhenAsked)
{
    sectorCommand(CMD_READ, 1, 0, 1);
    // Ten of 1024 bytes leave the read in mid-sector, with busy and the data request still set
    // when the interrupt is forced.
    readBytes(10);
    fdc->writeByte(0, CMD_FORCE_INT);
    EXPECT_FALSE(fdc->getDrq());
    EXPECT_FALSE(fdc->getIntrq());
    EXPECT_EQ(status(), 0x00) << "the read's status without busy and the data request";
    fdc->writeByte(0, CMD_FORCE_INT | 0x08);
    EXPECT_TRUE(fdc->getIntrq()) << "I3: immediate interrupt";
    EXPECT_EQ(status() & 0xFD, 0x20) << "no command ran: a type I status, head loaded, not busy";
}

// The Specialist MX's loader: a multiple read of the five sectors of a track, then the
// status (busy alone: the chip looks for sector 6) and a force interrupt before any record
// not found, which leaves a clean status.
TEST_F(FdcFixture, ForceInterruptStopsTheSearchPastTheLastSector)
{
    sectorCommand(CMD_READ_MULTI, 0, 0, 1);
    std::vector<uint8_t> track = readBytes(SECTORS * SIZE);
    EXPECT_EQ(std::vector<uint8_t>(track.end() - SIZE, track.end()), sectorOf(0, 0, 4));
    emulation->exec(790 * MS); // the fifth index pulse comes at 1000 ms at the latest, 800 at the earliest
    EXPECT_EQ(status(), 0x01);
    fdc->writeByte(0, CMD_FORCE_INT);
    EXPECT_FALSE(fdc->getIntrq());
    EXPECT_EQ(status(), 0x00);
    // This runs well past the moment at which the abandoned search would have reached its fifth
    // pulse.
    emulation->exec(1000 * MS);
    EXPECT_EQ(status(), 0x00) << "stopped: no record-not-found comes later";

    // Index pulses come every 200 ms: the search ends at the fifth after its start.
    sectorCommand(CMD_READ, 0, 0, 9);
    uint64_t start = emulation->getCurClock();
    // The division gives the number of full turns so far. A start at 1790 ms gives 1790 / 200 = 8,
    // and (8 + 5) * 200 = 2600 ms is the fifth pulse after it.
    uint64_t end = (start / (200 * MS) + 5) * 200 * MS;
    // exec takes a duration, not a point in time, so the start is subtracted: for 2600 and 1790 ms
    // it runs 809 ms.
    emulation->exec(end - MS - start);
    EXPECT_EQ(status(), 0x01) << "a millisecond before the fifth index pulse";
    emulation->exec(2 * MS);
    EXPECT_EQ(status(), 0x10) << "a millisecond after it";
}

TEST_F(FdcFixture, NoDriveOrNoFileIsNotReadyAndDoesNothing)
{
    // Drive 1 is a valid number with no image attached; 4, -1 and 1000 lie outside the drives 0 to
    // 3 and must be handled without touching an image.
    for (int drive : {1, 4, -1, 1000}) {
        fdc->setDrive(drive);
        fdc->writeByte(2, 1);
        fdc->writeByte(0, CMD_READ);
        EXPECT_FALSE(fdc->getDrq()) << drive;
        EXPECT_EQ(status() & 0x80, 0x80) << drive;
        // A data read with no transfer running has no value to check; it just has to return.
        fdc->readByte(3);
    }
    fdc->setDrive(0);
    EXPECT_EQ(status() & 0x80, 0x00);
    // Losing the file takes ready away at once, with no command in between, so bit 7 follows the
    // mount state at the time of the read.
    img->assignFileName("");
    EXPECT_EQ(status() & 0x80, 0x80);
}

TEST_F(FdcFixture, OutputsAndConfigurationProperties)
{
    struct Sink : EmuObject {
        std::vector<unsigned> values;
    };
    Sink sink;
    // The input records each value it is sent, so the test sees the order and number of changes
    // and not just the last level.
    sink.registerInput("in", [&](unsigned v) { sink.values.push_back(v); });
    ASSERT_TRUE(fdc->connect("int", &sink, "in"));
    fdc->writeByte(0, CMD_RESTORE);
    status();
    // The restore raises the line and the status read lowers it. A repeated level or one sent on
    // connecting would make the list longer.
    EXPECT_EQ(sink.values, (std::vector<unsigned>{1, 0}));

    img->setName("fdImage0");
    // The first value is the drive, the second the name under which the image is looked up, which
    // is why it was named first. Drive 4 and an empty list are refused below.
    EXPECT_TRUE(fdc->setProperty("fdImage", EmuValuesList("2", "fdImage0")));
    EXPECT_FALSE(fdc->setProperty("fdImage", EmuValuesList("4", "fdImage0")));
    EXPECT_FALSE(fdc->setProperty("fdImage", EmuValuesList()));
    fdc->getInputByName("drive")->setValue(2u);
    sectorCommand(CMD_READ, 4, 0, 1);
    EXPECT_EQ(readBytes(SIZE), sectorOf(4, 0, 0));
    // Reset puts track 0 and sector 1 in the registers but keeps the selected drive, as the D:2 in
    // the debug text shows.
    fdc->getInputByName("reset")->setValue(1u);
    EXPECT_EQ(fdc->readByte(1), 0);
    EXPECT_EQ(fdc->readByte(2), 1);
    EXPECT_NE(fdc->getDebugInfo().find("D:2 H:0"), std::string::npos);
}

// ---- Through the 8257 ----

namespace {

struct FdcDmaFixture : FdcFixture {
    std::unique_ptr<FlatMemory> memoryObject;
    std::unique_ptr<Dma8257> dmaObject;
    void SetUp() override
    {
        FdcFixture::SetUp();
        memoryObject.reset(new FlatMemory);
        dmaObject.reset(new Dma8257);
        dmaObject->setFrequency(2000000);
        dmaObject->attachAddrSpace(memoryObject.get());
        fdc->attachDMA(dmaObject.get(), 1);
    }
    void TearDown() override
    {
        // The controller points to the DMA chip and that to the memory, so they go in this order.
        // The base class resets the controller again, which does nothing on an empty pointer.
        fdc.reset();
        dmaObject.reset();
        memoryObject.reset();
        FdcFixture::TearDown();
    }
    FlatMemory& memory() { return *memoryObject; }
    // Channel 1, n bytes from or to addr; toMemory: a DMA write cycle (disk to memory).
    void program(uint16_t addr, int n, bool toMemory)
    {
        // Loading the mode register also sets the 8257 back to expecting a low byte, so the pairs
        // of writes below are taken in the right order. Zero keeps the channels off meanwhile.
        dmaObject->writeByte(8, 0x00);
        dmaObject->writeByte(2, uint8_t(addr));
        dmaObject->writeByte(2, uint8_t(addr >> 8));
        // The top two bits give the direction and the lower 14 the count less one. For 1024 bytes
        // to memory that is 0x4000 | 0x3FF = 0x43FF, sent as 0xFF and then 0x43.
        uint16_t count = uint16_t((toMemory ? 0x4000 : 0x8000) | (n - 1));
        dmaObject->writeByte(3, uint8_t(count));
        dmaObject->writeByte(3, uint8_t(count >> 8));
        dmaObject->writeByte(8, 0x42); // TC stop, channel 1
    }
};

} // namespace

TEST_F(FdcDmaFixture, ReadSectorMovesTheWholeSectorOnOneStatusRead)
{
    program(0x4000, SIZE, true);
    sectorCommand(CMD_READ, 20, 1, 5);
    // The clock is not run here, so all 1024 bytes have to be in memory by the time this read
    // returns.
    status();
    EXPECT_EQ(std::vector<uint8_t>(memory().bytes.begin() + 0x4000, memory().bytes.begin() + 0x4000 + SIZE),
              sectorOf(20, 1, 4));
    EXPECT_FALSE(fdc->getDrq());
    EXPECT_EQ(status(), 0x00);
}

TEST_F(FdcDmaFixture, WriteSectorFetchesTheSectorFromMemory)
{
    for (int i = 0; i < SIZE; i++)
        memory().bytes[size_t(0x1000 + i)] = uint8_t(255 - i);
    // False selects the DMA read cycle, memory to disk. The channel is programmed before the
    // command, so it is ready when the controller asks for its first byte.
    program(0x1000, SIZE, false);
    sectorCommand(CMD_WRITE, 30, 0, 1);
    status();
    std::vector<uint8_t> expected(memory().bytes.begin() + 0x1000, memory().bytes.begin() + 0x1000 + SIZE);
    EXPECT_EQ(fileSector(30, 0, 0), expected);
    EXPECT_EQ(status(), 0x00);
}

TEST_F(FdcDmaFixture, ReadAddressAndLostData)
{
    program(0x2000, 6, true);
    seekTo(7);
    fdc->setHead(0);
    fdc->writeByte(0, CMD_READ_ADDRESS);
    status();
    EXPECT_EQ(memory().bytes[0x2000], 7);
    EXPECT_EQ(memory().bytes[0x2003], 3);
    EXPECT_FALSE(fdc->getDrq());

    // The channel runs dry after 100 bytes: lost data, the rest of the transfer goes on.
    program(0x3000, 100, true);
    sectorCommand(CMD_READ, 2, 0, 1);
    status();
    // 0x06 is lost data with the data request still standing. Busy is gone, so the command came to
    // its end although the channel stopped early.
    EXPECT_EQ(status(), 0x06);
    EXPECT_EQ(memory().bytes[0x3000 + 99], patternByte(2, 0, 0, 99));
    // The byte after the programmed count is still zero: nothing was stored past the 100 bytes.
    EXPECT_EQ(memory().bytes[0x3000 + 100], 0);
}

TEST_F(FdcDmaFixture, WriteTrackTakesTheFormatStreamFromMemory)
{
    std::vector<uint8_t> stream;
    auto put = [&](int n, uint8_t v) { stream.insert(stream.end(), size_t(n), v); };
    put(40, 0x4E);
    put(3, 0xF5); put(1, 0xFE);
    // The ID names track 6, side 0, sector 2 and size code 3. It is the one sector in the stream,
    // so sector 1 must keep its old content.
    stream.push_back(6); stream.push_back(0); stream.push_back(2); stream.push_back(3);
    put(1, 0xF7); put(22, 0x4E); put(3, 0xF5); put(1, 0xFB);
    put(SIZE, 0xC7);
    put(1, 0xF7);
    // Padding to 7000 bytes takes the stream past the 6125 a track holds, so the channel cannot
    // run dry before the track ends.
    put(7000 - int(stream.size()), 0x4E);
    for (size_t i = 0; i < stream.size(); i++)
        memory().bytes[0x8000 + i] = stream[i];
    program(0x8000, int(stream.size()), false);
    seekTo(6);
    fdc->setHead(0);
    fdc->writeByte(0, CMD_WRITE_TRACK);
    status();
    EXPECT_EQ(fileSector(6, 0, 1), std::vector<uint8_t>(SIZE, 0xC7));
    EXPECT_EQ(fileSector(6, 0, 0), sectorOf(6, 0, 0));
    EXPECT_FALSE(fdc->getDrq());
    EXPECT_EQ(status(), 0x00);
}

// TR-DOS tells a second side by formatting cylinder 0 side 1 with track number 1 in its
// IDs and reading an address there: read address gives the ID as written, the next one
// to pass the head as the disk turns, and the sector search compares with it.
TEST_F(FdcFixture, ReadAddressGivesTheIdsWriteTrackWroteAsTheDiskTurns)
{
    fdc->writeByte(0, CMD_RESTORE);
    fdc->setHead(1);
    fdc->writeByte(0, CMD_WRITE_TRACK);
    std::vector<uint8_t> stream;
    auto put = [&](int n, uint8_t v) { stream.insert(stream.end(), size_t(n), v); };
    for (int s = 1; s <= SECTORS; s++) {
        put(12, 0x00); put(3, 0xF5); put(1, 0xFE);
        for (uint8_t b : {uint8_t(1), uint8_t(0), uint8_t(s), uint8_t(3)})
            stream.push_back(b);
        put(1, 0xF7); put(22, 0x4E); put(3, 0xF5); put(1, 0xFB); put(SIZE, 0xAA); put(1, 0xF7);
    }
    for (uint8_t b : stream)
        fdc->writeByte(3, b);
    while (!fdc->getIntrq())
        fdc->writeByte(3, 0x4E);

    // Five IDs pass every 200 ms, at 0, 40, 80, 120 and 160 ms of each turn.
    uint64_t turn = 200 * MS;
    // The first part runs to the next index pulse and 50 ms more go past the ID of sector 2 at 40
    // ms, so sector 3 at 80 ms is the next to arrive.
    emulation->exec(turn - emulation->getCurClock() % turn + 50 * MS);
    struct Expected {
        uint8_t sector;
        const char* what;
    };
    const Expected expected[] = {{3, "the ID after 50 ms"}, {4, "then the next"}, {5, "and the next"}, {1, "round again"}};
    for (const Expected& e : expected) {
        fdc->writeByte(0, CMD_READ_ADDRESS);
        std::vector<uint8_t> id = readBytes(6);
        EXPECT_EQ(id[0], 1) << e.what << ": the track number written, not the head's track";
        EXPECT_EQ(id[1], 0) << e.what;
        EXPECT_EQ(id[2], e.sector) << e.what;
        EXPECT_EQ(fdc->readByte(2), 1) << e.what << ": the track of the ID in the sector register";
    }
    // The CRC of the field: CRC-CCITT of A1 A1 A1 FE 01 00 02 03.
    fdc->writeByte(0, CMD_READ_ADDRESS);
    std::vector<uint8_t> id = readBytes(6);
    // The expected CRC holds for sector 2 alone, so a different ID has to stop the test here.
    ASSERT_EQ(id[2], 2);
    EXPECT_EQ(id[4] << 8 | id[5], 0xF9A9);

    // The sector search finds these IDs with the track register at 1 only; the other side
    // still carries the geometry's IDs.
    fdc->writeByte(2, 2);
    // The sector register was set again just before, because read address had left the ID's track
    // number in it.
    fdc->writeByte(0, CMD_READ);
    EXPECT_EQ(status(), 0x01) << "track register 0: no such ID";
    fdc->writeByte(0, CMD_FORCE_INT);
    // Writing the register moves no head: the chip still reads cylinder 0, but now compares with
    // the 1 that the IDs carry.
    fdc->writeByte(1, 1);
    fdc->writeByte(2, 2);
    fdc->writeByte(0, CMD_READ);
    EXPECT_EQ(status(), 0x03);
    fdc->writeByte(0, CMD_FORCE_INT);
    // Head 0 was not formatted in this test, so its ID must still name track 0.
    fdc->setHead(0);
    fdc->writeByte(1, 0);
    fdc->writeByte(0, CMD_READ_ADDRESS);
    EXPECT_EQ(readBytes(6)[0], 0);

    // A fresh mount forgets the format: the geometry's IDs again.
    img->assignFileName("");
    ASSERT_TRUE(img->assignFileName(name));
    fdc->setHead(1);
    fdc->writeByte(0, CMD_READ_ADDRESS);
    EXPECT_EQ(readBytes(6)[0], 0);
}
