// FAT16 file systems made by Debian's own tools (mkfs.fat, sfdisk, mcopy), read and
// written through the 8255 ATA and SD adapters as a machine's driver does it, and checked
// afterwards with fsck.fat and mtype.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "devices/storage/AtaDrive.h"
#include "devices/storage/DiskImage.h"
#include "devices/storage/SdCard.h"
#include "host/test/TestHost.h"
#include "tests/devices/storage/AdapterHosts.h"
#include "tests/devices/storage/StorageTestSupport.h"
#include "tests/support/EmulationFixture.h"

using namespace storagetest;

namespace {

// Builds FAT16 images with host tools, puts them behind an emulated ATA drive or SD card, and
// compares what the adapter delivers with the bytes of the image file. Each test walks from the
// boot sector to the root directory to the first cluster of HELLO.TXT, overwrites that sector
// through the adapter, and lets the host tools read the result. Both run once on a bare volume and
// once on a partitioned disk, so sector numbers are counted from the start of the disk and include
// the volume's start.
int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Returns what the command printed; its exit status is dropped, so a failing command shows up only
// as short or empty text.
std::string shellOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool haveTools()
{
    // The chain stops at the first tool that is missing and then returns a nonzero status.
    return run("command -v mkfs.fat && command -v sfdisk && command -v mcopy && command -v mtype && "
               "command -v fsck.fat") == 0;
}

// Where the FAT16 volume of a boot sector keeps its root directory and its data area.
struct Fat16Layout {
    // Both sector numbers already include volumeStart, so they can go to the adapter as they are.
    uint32_t rootDirSector = 0;
    uint32_t dataSector = 0;
    int sectorsPerCluster = 0;
    explicit Fat16Layout(const std::vector<uint8_t>& boot, uint32_t volumeStart)
    {
        sectorsPerCluster = boot[13];
        uint32_t reserved = le16(boot, 14);
        uint32_t fats = boot[16];
        uint32_t rootEntries = le16(boot, 17);
        uint32_t sectorsPerFat = le16(boot, 22);
        // The FAT copies follow the reserved sectors, and the root directory follows the last
        // copy.
        rootDirSector = volumeStart + reserved + fats * sectorsPerFat;
        // Directory entries take 32 bytes each, so 512 of them fill 512 x 32 / 512 = 32 sectors
        // before the data begins.
        dataSector = rootDirSector + rootEntries * 32 / 512;
    }
    // Clusters are numbered from 2: with 4 sectors per cluster, cluster 2 lies at dataSector and
    // cluster 5 at dataSector + 12. A number below 2 would wrap the unsigned subtraction, so
    // callers check the cluster first.
    uint32_t clusterSector(uint32_t cluster) const { return dataSector + (cluster - 2) * uint32_t(sectorsPerCluster); }
};

// The first cluster of the directory entry "NAME    EXT" in a directory sector, 0 when absent.
uint32_t findEntry(const std::vector<uint8_t>& dirSector, const std::string& name83)
{
    // Names are stored as 8 + 3 characters padded with spaces and without the dot, so name83 must
    // have exactly 11 characters to match.
    for (size_t at = 0; at + 32 <= dirSector.size(); at += 32)
        if (std::string(dirSector.begin() + long(at), dirSector.begin() + long(at + 11)) == name83)
            return le16(dirSector, at + 26);
    return 0;
}

struct FatImageFixture : EmulationFixture {
    std::string dir;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        // Skipping in SetUp keeps the test body from running, so nothing goes on with an empty
        // dir.
        if (!haveTools())
            GTEST_SKIP() << "dosfstools, fdisk and mtools are needed (scripts/deps.sh installs them)";
        dir = TestHost::makeTempDir();
    }
    // A 16 MiB FAT16 volume holding HELLO.TXT; with partitioned, a 32 MiB disk with one
    // partition from sector 2048 holding the volume. Returns the volume's first sector.
    uint32_t makeImage(const std::string& image, bool partitioned)
    {
        TestHost::writeFile(dir + "hello.txt", "Hello from the host, through the adapter.\r\n");
        if (!partitioned) {
            // The size is in KiB: 16384 makes the 16 MiB file, which -C creates.
            EXPECT_EQ(run("mkfs.fat -C -F 16 -n OVRIX '" + image + "' 16384"), 0);
            EXPECT_EQ(run("mcopy -i '" + image + "' '" + dir + "hello.txt' ::HELLO.TXT"), 0);
            return 0;
        }
        EXPECT_EQ(run("truncate -s 32M '" + image + "'"), 0);
        EXPECT_EQ(run("echo 'start=2048, type=6' | sfdisk '" + image + "'"), 0);
        // The partition starts at 2048 x 512 bytes = 1 MiB, which leaves 31 MiB = 31744 KiB of the
        // 32 MiB disk. mkfs.fat takes the offset in sectors, mcopy below takes it in bytes as
        // @@1M.
        EXPECT_EQ(run("mkfs.fat -F 16 -n OVRIX --offset=2048 '" + image + "' 31744"), 0);
        EXPECT_EQ(run("mcopy -i '" + image + "@@1M' '" + dir + "hello.txt' ::HELLO.TXT"), 0);
        return 2048;
    }
    // fsck.fat -n on the volume (cut out of the disk when it is a partition).
    int fsck(const std::string& image, uint32_t volumeStart)
    {
        // fsck.fat is given a plain volume, so a partition is first copied out to a file of its
        // own; with -n it changes nothing in either case.
        std::string volume = image;
        if (volumeStart) {
            volume = image + ".volume";
            run("dd if='" + image + "' of='" + volume + "' bs=512 skip=" + std::to_string(volumeStart));
        }
        return run("fsck.fat -n '" + volume + "'");
    }
    std::string mtype(const std::string& image, uint32_t volumeStart)
    {
        // mtools wants the offset in bytes: sector 2048 becomes 1048576.
        std::string spec = volumeStart ? image + "@@" + std::to_string(volumeStart * 512) : image;
        return shellOutput("mtype -i '" + spec + "' ::HELLO.TXT 2>/dev/null");
    }
};

// The file must reach to the end of the last sector asked for, as the iterators are not checked
// against its size.
std::vector<uint8_t> fileSectors(const std::vector<uint8_t>& file, uint32_t sector, int count)
{
    return std::vector<uint8_t>(file.begin() + long(sector) * 512, file.begin() + long(sector + uint32_t(count)) * 512);
}

// At 49 characters this is longer than the 43 of the greeting, so newFileSector cuts its end off;
// the tests compare just the first 20 characters that mtype prints.
const char c_newText[] = "Written by the emulated machine, 8255 to image!\r\n";

std::vector<uint8_t> newFileSector()
{
    std::vector<uint8_t> sector(512, 0);
    std::string text = c_newText;
    // Same length as the file's size in its directory entry: the volume stays consistent.
    text.resize(std::string("Hello from the host, through the adapter.\r\n").size(), '.');
    std::copy(text.begin(), text.end(), sector.begin());
    return sector;
}

} // namespace

TEST_F(FatImageFixture, AtaAdapterReadsAndWritesAFat16VolumeByteForByte)
{
    for (bool partitioned : {false, true}) {
        std::string image = dir + (partitioned ? "disk.img" : "volume.img");
        uint32_t volume = makeImage(image, partitioned);
        // The disk is declared before the drive and the drive before the adapter, because each is
        // handed to the next as a bare pointer and destruction runs in reverse.
        auto disk = std::make_unique<DiskImage>();
        auto drive = std::make_unique<AtaDrive>();
        auto ppi = std::make_unique<PpiAtaAdapter>();
        drive->attachDiskImage(disk.get());
        ASSERT_TRUE(disk->assignFileName(image));
        ppi->attachAtaDrive(drive.get());
        AtaPortHost host{*ppi};
        // Taken before the emulated machine writes anything, this copy is the reference for the
        // reads below.
        std::vector<uint8_t> file = getBytes(image);

        std::vector<uint8_t> first = host.readSectors(0, 1);
        ASSERT_EQ(first, fileSectors(file, 0, 1)) << partitioned;
        EXPECT_EQ(first[510], 0x55);
        EXPECT_EQ(first[511], 0xAA);
        // The first partition entry starts at byte 446; its type and start are the values given to
        // sfdisk in makeImage.
        if (partitioned) {
            EXPECT_EQ(first[446 + 4], 0x06) << "partition type";
            EXPECT_EQ(le16(first, 446 + 8), 2048) << "partition start";
        }
        std::vector<uint8_t> boot = host.readSectors(volume, 1);
        ASSERT_EQ(boot, fileSectors(file, volume, 1));
        EXPECT_EQ(std::string(boot.begin() + 54, boot.begin() + 59), "FAT16");
        Fat16Layout layout(boot, volume);

        std::vector<uint8_t> root = host.readSectors(layout.rootDirSector, 2);
        ASSERT_EQ(root, fileSectors(file, layout.rootDirSector, 2)) << "two sectors in one command";
        uint32_t cluster = findEntry(root, "HELLO   TXT");
        ASSERT_GE(cluster, 2u) << "the entry mcopy wrote";

        uint32_t dataSector = layout.clusterSector(cluster);
        // The text fits in the file's first sector, so only data changes: the FAT and the
        // directory entry stay as mcopy left them.
        ASSERT_TRUE(host.writeSectors(dataSector, newFileSector()));
        // Closing comes before the host reads the file again, so that the written sector is in it.
        disk->close();
        file = getBytes(image);
        EXPECT_EQ(fileSectors(file, dataSector, 1), newFileSector());
        // mtype finds the file through the directory on its own, which also confirms that
        // dataSector was worked out correctly.
        EXPECT_EQ(mtype(image, volume).substr(0, 20), std::string(c_newText).substr(0, 20));
        EXPECT_EQ(fsck(image, volume), 0) << "fsck.fat -n finds the volume clean";
    }
}

TEST_F(FatImageFixture, SdAdapterReadsAndWritesAFat16VolumeByteForByte)
{
    for (bool partitioned : {false, true}) {
        std::string image = dir + (partitioned ? "sd-disk.img" : "sd-volume.img");
        uint32_t volume = makeImage(image, partitioned);
        auto card = std::make_unique<SdCard>();
        auto ppi = std::make_unique<PpiSdAdapter>();
        ASSERT_TRUE(card->setProperty("imageFile", EmuValuesList(image)));
        ppi->attachSdCard(card.get());
        SdPortHost host{*ppi};
        std::vector<uint8_t> file = getBytes(image);

        // The start-up order of an SD card: command 0 resets it and is answered 0x01 for idle, 55
        // announces that an application command follows, 41 ends the idle state with 0x00, and 16
        // sets 512-byte blocks.
        EXPECT_EQ(host.command(0, 0), 0x01);
        EXPECT_EQ(host.command(55, 0), 0x01);
        EXPECT_EQ(host.command(41, 0), 0x00);
        EXPECT_EQ(host.command(16, 512), 0x00);

        std::vector<uint8_t> first = host.readBlock(0);
        ASSERT_EQ(first, fileSectors(file, 0, 1)) << partitioned;
        EXPECT_EQ(first[510], 0x55);
        EXPECT_EQ(first[511], 0xAA);
        // The block is addressed by its number, not by a byte offset, so the volume's first sector
        // is passed unchanged.
        std::vector<uint8_t> boot = host.readBlock(volume);
        ASSERT_EQ(boot, fileSectors(file, volume, 1));
        Fat16Layout layout(boot, volume);
        std::vector<uint8_t> root = host.readBlock(layout.rootDirSector);
        ASSERT_EQ(root, fileSectors(file, layout.rootDirSector, 1));
        uint32_t cluster = findEntry(root, "HELLO   TXT");
        ASSERT_GE(cluster, 2u);

        uint32_t dataSector = layout.clusterSector(cluster);
        EXPECT_EQ(host.writeBlock(dataSector, newFileSector()), 0x05) << "data accepted";
        // The file is read while the card still has it mounted, so the block must have reached it
        // without a close, and without changing its size.
        EXPECT_EQ(getBytes(image).size(), file.size());
        EXPECT_EQ(fileSectors(getBytes(image), dataSector, 1), newFileSector()) << "flushed at once";
        card.reset();
        EXPECT_EQ(mtype(image, volume).substr(0, 20), std::string(c_newText).substr(0, 20));
        EXPECT_EQ(fsck(image, volume), 0) << "fsck.fat -n finds the volume clean";
    }
}
