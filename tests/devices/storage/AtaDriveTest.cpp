// The ATA drive at register level and through the 8255 adapter: identify, CHS and LBA
// addressing, multi-sector transfers, and every way a transfer can fall off the image.

#include <gtest/gtest.h>

#include <memory>

#include "core/ObjectFactory.h"
#include "devices/storage/AtaDrive.h"
#include "devices/storage/DiskImage.h"
#include "host/test/TestHost.h"
#include "tests/devices/storage/AdapterHosts.h"
#include "tests/devices/storage/StorageTestSupport.h"
#include "tests/support/EmulationFixture.h"

using namespace storagetest;

namespace {

// Sector n of the test image: every byte says its sector and place.
uint8_t imageByte(int sector, int p)
{
    // The last term tells the halves of a sector apart: p * 5 repeats every 256 bytes, so without
    // it bytes 0 and 256 would be equal. Sector 1 starts with 17, and its byte 256 is 18.
    return uint8_t(sector * 17 + p * 5 + (p >> 8));
}

// Each test gets a fresh 64-sector image (32768 bytes) behind a drive made by the factory. The
// helpers chs() and lba() only load the address registers; the test then starts the transfer by
// writing a command to register 7.
struct AtaFixture : EmulationFixture {
    std::string name;
    std::unique_ptr<DiskImage> disk;
    std::unique_ptr<AtaDrive> drive;
    static constexpr int SECTORS = 64;

    void SetUp() override
    {
        EmulationFixture::SetUp();
        name = TestHost::makeTempDir() + "hdd.img";
        std::vector<uint8_t> bytes;
        for (int s = 0; s < SECTORS; s++)
            for (int p = 0; p < 512; p++)
                bytes.push_back(imageByte(s, p));
        putBytes(name, bytes);
        disk = std::make_unique<DiskImage>();
        drive.reset(dynamic_cast<AtaDrive*>(ObjectFactory::get()->createObject("AtaDrive", EmuValuesList())));
        ASSERT_TRUE(drive);
        // The drive is tied to the image object, not to an open file, so tests can close and
        // reopen the file without attaching again.
        drive->attachDiskImage(disk.get());
        ASSERT_TRUE(disk->assignFileName(name));
    }
    void TearDown() override
    {
        // The drive goes first because it was given a raw pointer to the image object.
        drive.reset();
        disk.reset();
        EmulationFixture::TearDown();
    }
    // The values the tests expect combine the standard ATA bits: 0x50 is ready and idle, 0x58 adds
    // data request (0x08), 0x51 adds error (0x01).
    uint8_t status() { return uint8_t(drive->readReg(7)); }
    // Each read of register 0 moves the transfer on by one word, low byte first; 256 words make a
    // sector.
    std::vector<uint8_t> readWords(int words)
    {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < words; i++) {
            uint16_t w = drive->readReg(0);
            bytes.push_back(uint8_t(w));
            bytes.push_back(uint8_t(w >> 8));
        }
        return bytes;
    }
    static std::vector<uint8_t> sectorBytes(int sector)
    {
        std::vector<uint8_t> bytes;
        for (int p = 0; p < 512; p++)
            bytes.push_back(imageByte(sector, p));
        return bytes;
    }
    // 0xA0 leaves the LBA bit (0x40) clear. Sectors count from 1, cylinders and heads from 0.
    void chs(int cylinder, int head, int sector, int count)
    {
        drive->writeReg(2, uint16_t(count));
        drive->writeReg(3, uint16_t(sector));
        drive->writeReg(4, uint16_t(cylinder & 0xFF));
        drive->writeReg(5, uint16_t(cylinder >> 8));
        drive->writeReg(6, uint16_t(0xA0 | head));
    }
    // The value must fit in 28 bits, since its top part is merged into 0xE0 unmasked: 0x0FFFFFFF
    // gives 0xEF.
    void lba(uint32_t value, int count)
    {
        drive->writeReg(2, uint16_t(count));
        drive->writeReg(3, uint16_t(value & 0xFF));
        drive->writeReg(4, uint16_t((value >> 8) & 0xFF));
        drive->writeReg(5, uint16_t((value >> 16) & 0xFF));
        drive->writeReg(6, uint16_t(0xE0 | (value >> 24)));
    }
};

} // namespace

TEST_F(AtaFixture, IdentifyGivesTheModelInAtaByteOrderAndTheSize)
{
    // 4 cylinders x 2 heads x 8 sectors is 64, exactly the size of the image.
    ASSERT_TRUE(drive->setGeometry(4, 2, 8));
    drive->writeReg(7, 0xEC);
    EXPECT_EQ(status(), 0x58);
    std::vector<uint8_t> id = readWords(256);
    // Reading the last of the 256 words ends the transfer, so data request drops by itself.
    EXPECT_EQ(status(), 0x50);
    // Offsets are in bytes, twice the word number: word 1 holds the cylinders, word 3 the heads,
    // word 6 the sectors per track.
    EXPECT_EQ(le16(id, 2), 4);
    EXPECT_EQ(le16(id, 6), 2);
    EXPECT_EQ(le16(id, 12), 8);
    // Words 27-46, each pair of characters swapped in byte order.
    std::string model(id.begin() + 54, id.begin() + 54 + 28);
    std::string expected = "Ovrix Virtual ATA Controller";
    for (size_t i = 0; i + 1 < expected.size(); i += 2)
        std::swap(expected[i], expected[i + 1]);
    EXPECT_EQ(model, expected);
    // The size spans two words, the low one first.
    EXPECT_EQ(le16(id, 114) | le16(id, 116) << 16, SECTORS);
    EXPECT_EQ(le16(id, 98), 0) << "word 49 outside LBA-only geometry";
}

TEST_F(AtaFixture, ChsAndLbaAddressTheSameSectors)
{
    ASSERT_TRUE(drive->setGeometry(4, 2, 8));
    struct Case {
        const char* what;
        int cylinder, head, sector;
        int imageSector;
    };
    // The image sector is (cylinder * 2 + head) * 8 + sector - 1; the last row gives (3 * 2 + 1) *
    // 8 + 5 - 1 = 60.
    const Case cases[] = {
        {"cylinder 0, head 0, sector 1", 0, 0, 1, 0},
        {"sector 8 of the first track", 0, 0, 8, 7},
        {"head 1", 0, 1, 1, 8},
        {"cylinder 3, head 1, sector 5", 3, 1, 5, 60},
    };
    for (const Case& c : cases) {
        chs(c.cylinder, c.head, c.sector, 1);
        drive->writeReg(7, 0x20);
        EXPECT_EQ(readWords(256), sectorBytes(c.imageSector)) << c.what;
        lba(uint32_t(c.imageSector), 1);
        drive->writeReg(7, 0x20);
        EXPECT_EQ(readWords(256), sectorBytes(c.imageSector)) << c.what << " by LBA";
    }
}

TEST_F(AtaFixture, AddressesOutsideTheDiskOrImageTransferNothingAndSetTheErrorBit)
{
    ASSERT_TRUE(drive->setGeometry(4, 2, 8));
    struct Case {
        const char* what;
        bool useLba;
        int cylinder, head, sector;
        uint32_t lbaValue;
        int count;
    };
    // Each row goes just one step past a limit, except the last: valid are sectors 1 to 8, heads 0
    // and 1, cylinders 0 to 3 and LBA 0 to 63.
    const Case cases[] = {
        {"CHS sector 0", false, 0, 0, 0, 0, 1},
        {"CHS sector past the track", false, 0, 0, 9, 0, 1},
        {"CHS head past the disk", false, 0, 2, 1, 0, 1},
        {"CHS cylinder past the disk", false, 4, 0, 1, 0, 1},
        {"LBA past the image", true, 0, 0, 0, SECTORS, 1},
        {"LBA far past 2 GiB", true, 0, 0, 0, 0x0FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        if (c.useLba)
            lba(c.lbaValue, c.count);
        else
            chs(c.cylinder, c.head, c.sector, c.count);
        drive->writeReg(7, 0x20);
        if (c.useLba) {
            EXPECT_EQ(drive->readReg(0), 0xFFFF) << c.what << ": floating, never stale data";
        }
        EXPECT_EQ(status(), 0x51) << c.what;
        EXPECT_EQ(drive->readReg(1), 0x10) << c.what << ": ID not found";
    }

    // A read that runs off the end: the sectors before it, then the error.
    lba(SECTORS - 1, 2);
    // Sector 63 is still delivered whole; the error appears only when the transfer moves on to
    // sector 64.
    drive->writeReg(7, 0x20);
    EXPECT_EQ(readWords(256), sectorBytes(SECTORS - 1));
    EXPECT_EQ(drive->readReg(0), 0xFFFF);
    // The mask keeps data request and error: the error must be set and no more data offered.
    EXPECT_EQ(status() & 0x09, 0x01);

    // A write past the end never grows the file.
    lba(SECTORS, 1);
    drive->writeReg(7, 0x30);
    for (int i = 0; i < 256; i++)
        drive->writeReg(0, 0x1234);
    EXPECT_EQ(status(), 0x51);
    EXPECT_EQ(getBytes(name).size(), size_t(SECTORS * 512));

    // The next command starts clean.
    lba(0, 1);
    drive->writeReg(7, 0x20);
    // 0x58 has the error bit clear, so the new command wiped the failure of the write before it.
    EXPECT_EQ(status(), 0x58);
}

TEST_F(AtaFixture, WriteSectorsWritesConsecutiveSectorsAndOnlyInAWriteTransfer)
{
    lba(10, 2);
    drive->writeReg(7, 0x30);
    for (int i = 0; i < 512; i++)
        drive->writeReg(0, uint16_t(i < 256 ? 0xA1A1 : 0xB2B2));
    // The drive is idle only after all 512 words, which shows that the count of 2 carried the
    // write on into sector 11.
    EXPECT_EQ(status(), 0x50);
    std::vector<uint8_t> file = getBytes(name);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 10 * 512, file.begin() + 11 * 512), std::vector<uint8_t>(512, 0xA1));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 11 * 512, file.begin() + 12 * 512), std::vector<uint8_t>(512, 0xB2));

    // Data written during a read go nowhere: neither into the buffer nor into the image.
    lba(20, 1);
    drive->writeReg(7, 0x20);
    // This write falls in the middle of a read. The full sector that follows shows that it neither
    // changed the buffer nor used up a word.
    drive->writeReg(0, 0x5555);
    EXPECT_EQ(readWords(256), sectorBytes(20));
    // By now the read is finished, so these words arrive with no transfer open at all.
    for (int i = 0; i < 256; i++)
        drive->writeReg(0, 0x6666);
    EXPECT_EQ(getBytes(name), file);

    // A write-protected image takes the data and drops them.
    disk->setWriteProtection(true);
    lba(30, 1);
    drive->writeReg(7, 0x30);
    for (int i = 0; i < 256; i++)
        drive->writeReg(0, 0x7777);
    // No error is reported, so the host cannot tell from the status that the data were dropped.
    EXPECT_EQ(status(), 0x50);
    EXPECT_EQ(getBytes(name), file);
}

TEST_F(AtaFixture, GeometryWithoutHeadsOrSectorsFallsBackToLba)
{
    struct Case {
        const char* what;
        EmuValuesList values;
        bool handled;
        bool lbaOnly;
    };
    // The order matters: the second row sets a real geometry, so the third shows that a refused
    // one does not leave it standing but switches the drive back to LBA.
    const Case cases[] = {
        {"lba", EmuValuesList("lba"), true, true},
        {"cylinders, heads, sectors", EmuValuesList("4", "2", "8"), true, false},
        {"0,0,0", EmuValuesList("0", "0", "0"), false, true},
        {"no heads", EmuValuesList("100", "0", "8"), false, true},
        {"no sectors", EmuValuesList("100", "2", "0"), false, true},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a message found below belongs to this row.
        TestHost::clearLog();
        EXPECT_EQ(drive->setProperty("geometry", c.values), c.handled) << c.what;
        EXPECT_EQ(drive->isLbaOnly(), c.lbaOnly) << c.what;
        if (!c.handled) {
            EXPECT_NE(TestHost::logText().find("LBA addressing only"), std::string::npos) << c.what;
        }
        // Addressed by LBA only, the sector register is the low byte of the LBA.
        chs(0, 0, 1, 1);
        drive->writeReg(7, 0x20);
        // chs() leaves the LBA bit clear, yet an LBA-only drive still takes register 3 as an LBA:
        // the value 1 means image sector 1 there, but sector 0 under CHS.
        EXPECT_EQ(readWords(256), sectorBytes(c.lbaOnly ? 1 : 0)) << c.what;
    }

    // "vector": the geometry stands at offset 128 of the image; a blank image has none.
    std::vector<uint8_t> bytes = getBytes(name);
    // 8 sectors, 2 heads and 4 cylinders, again 64 sectors in all.
    bytes[128] = 8;
    bytes[129] = 2;
    bytes[130] = 4;
    bytes[131] = 0;
    putBytes(name, bytes);
    disk->assignFileName("");
    // The property is accepted with no file open; the geometry is picked up when the image is
    // opened below.
    ASSERT_TRUE(drive->setProperty("geometry", EmuValuesList("vector")));
    EXPECT_TRUE(drive->isLbaOnly()) << "no image open";
    ASSERT_TRUE(disk->assignFileName(name));
    EXPECT_FALSE(drive->isLbaOnly());
    chs(1, 1, 1, 1);
    drive->writeReg(7, 0x20);
    // Cylinder 1, head 1, sector 1 is (1 * 2 + 1) * 8 = image sector 24.
    EXPECT_EQ(std::vector<uint8_t>(readWords(256)), std::vector<uint8_t>(bytes.begin() + 24 * 512, bytes.begin() + 25 * 512));
    // The cylinder count stays at 4: missing sectors and heads are enough to make the geometry
    // blank. The file is closed and opened again so that the changed bytes are read.
    bytes[128] = 0;
    bytes[129] = 0;
    putBytes(name, bytes);
    disk->assignFileName("");
    ASSERT_TRUE(disk->assignFileName(name));
    EXPECT_TRUE(drive->isLbaOnly()) << "a blank geometry";
}

TEST_F(AtaFixture, StatusOfTheDriveAndThroughThePpi)
{
    EXPECT_EQ(status(), 0x50);
    lba(0, 1);
    drive->writeReg(7, 0x20);
    EXPECT_EQ(status(), 0x58);
    drive->writeReg(6, 0xF0); // drive 1
    EXPECT_EQ(status(), 0x00);
    // Drive 0 has to be selected again, or the status read through the adapter would be 0 as well.
    drive->writeReg(6, 0xE0);

    PpiAtaAdapter ppi;
    ppi.attachAtaDrive(drive.get());
    // 0x4F is chip select (0x08), READ (0x40) and register 7. The 0x58 it brings shows that the
    // pending read survived the switch to drive 1 and back.
    ppi.setPortA(0x4F);
    EXPECT_EQ(ppi.getPortC(), 0x58);
    ppi.setPortA(0x0F);
    AtaPortHost host{ppi};
    // The sector requested earlier was never fetched; the new command replaces that transfer.
    EXPECT_EQ(host.readSectors(3, 1), sectorBytes(3));

    disk->assignFileName("");
    EXPECT_EQ(status(), 0x30) << "no image";
    // 0x30 has no data request bit, so the host's loop stops before its first word.
    EXPECT_EQ(host.readSectors(3, 1), std::vector<uint8_t>()) << "nothing to read";
    EXPECT_EQ(ppi.getPortB(), 0) << "the bus reads 0 without an image";
}

TEST_F(AtaFixture, ImageOffsetsPassTwoGiB)
{
    // A sparse 3 GiB image: the last sector is read and written at its 64-bit place.
    std::string big = TestHost::makeTempDir() + "big.img";
    const int64_t size = int64_t(3) << 30;
    FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Seeking past the end and writing one byte sets the size without filling the gap. Where the
    // file system refuses this, the test is skipped, not failed.
    if (fseeko(f, size - 512, SEEK_SET) != 0 || std::fputc(0x3C, f) == EOF) {
        std::fclose(f);
        GTEST_SKIP() << "no room for a sparse 3 GiB file here";
    }
    for (int i = 1; i < 512; i++)
        std::fputc(0x3C, f);
    std::fclose(f);
    ASSERT_TRUE(disk->assignFileName(big));
    // 3 GiB / 512 - 1 = 6291455, well within the 28 bits that lba() can carry.
    uint32_t last = uint32_t(size / 512 - 1);
    lba(last, 1);
    drive->writeReg(7, 0x20);
    EXPECT_EQ(readWords(256), std::vector<uint8_t>(512, 0x3C));
    lba(last, 1);
    drive->writeReg(7, 0x30);
    for (int i = 0; i < 256; i++)
        drive->writeReg(0, 0x4D4D);
    EXPECT_EQ(status(), 0x50);
    // 0x400000 sectors are 2 GiB, so an offset cut to 31 bits would have put the write exactly
    // here.
    lba(last - 0x400000, 1); // 2 GiB before: still zeros, nothing wrapped there
    drive->writeReg(7, 0x20);
    EXPECT_EQ(readWords(256), std::vector<uint8_t>(512, 0));
    // Closed before the file is opened again with stdio, so that the check sees what reached the
    // file.
    disk->close();
    f = std::fopen(big.c_str(), "rb");
    fseeko(f, size - 512, SEEK_SET);
    EXPECT_EQ(std::fgetc(f), 0x4D);
    std::fclose(f);
    std::remove(big.c_str());
}
