// Disk images: mounting and its notifications, write protection, the floppy layout, and
// accesses that reach past the end of the file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "core/ObjectFactory.h"
#include "devices/storage/DiskImage.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"
#include "tests/devices/storage/StorageTestSupport.h"
#include "tests/support/EmulationFixture.h"

using namespace storagetest;

namespace {

// Runs disk images against real files in a temporary directory that SetUp makes anew for each
// test. A test writes known bytes with putBytes, mounts the file through assignFileName or the
// fileName property, works the image through its public calls, then reads the file back with
// getBytes to see what reached it. Floppy images come from the object factory by way of makeFd,
// plain ones are built directly. NotifiedDrive records the codes an image sends to its drive, and
// TestPlatformHost collects the message boxes shown to the user.
struct DiskImageFixture : EmulationFixture {
    std::string dir;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        dir = TestHost::makeTempDir();
    }
};

// Goes through the factory, so the geometry arrives as text values in the order tracks, heads,
// sectors, bytes per sector. A refused geometry makes createObject return null, the cast keeps it
// null, and the caller gets an empty pointer. Otherwise the caller owns the image.
std::unique_ptr<FdImage> makeFd(int t, int h, int s, int size)
{
    EmuValuesList values(std::to_string(t), std::to_string(h), std::to_string(s));
    values.addValue(std::to_string(size));
    return std::unique_ptr<FdImage>(dynamic_cast<FdImage*>(ObjectFactory::get()->createObject("FdImage", values)));
}

} // namespace

TEST_F(DiskImageFixture, GeometryWithoutTracksHeadsOrSectorsIsRefused)
{
    struct Case {
        const char* what;
        int tracks, heads, sectors, size;
        bool created;
    };
    const Case cases[] = {
        {"the usual 80 x 2 x 5 x 1024", 80, 2, 5, 1024, true},
        {"no tracks", 0, 2, 5, 1024, false},
        {"no heads", 80, 0, 5, 1024, false},
        {"no sectors", 80, 2, 0, 1024, false},
        {"sectors of no bytes", 80, 2, 5, 0, false},
        {"negative sectors", 80, 2, -5, 1024, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FdImage> img = makeFd(c.tracks, c.heads, c.sectors, c.size);
        EXPECT_EQ(img != nullptr, c.created) << c.what;
    }
    // With no values at all the four numbers read as 0, so this meets the same refusal as the zero
    // rows above.
    EXPECT_EQ(ObjectFactory::get()->createObject("FdImage", EmuValuesList()), nullptr) << "missing arguments are 0";
}

TEST_F(DiskImageFixture, SectorsLieTrackByTrackWithTheHeadsInTurn)
{
    const std::string name = dir + "disk.img";
    putBytes(name, patternedImage(80, 2, 5, 1024));
    std::unique_ptr<FdImage> img = makeFd(80, 2, 5, 1024);
    ASSERT_TRUE(img);
    ASSERT_TRUE(img->assignFileName(name));
    // Track and head are chosen first; startSectorAccess then takes a sector number counted from 0
    // and begins at that sector's first byte.
    img->setCurTrack(10);
    img->setCurHead(1);
    ASSERT_TRUE(img->startSectorAccess(2));
    EXPECT_TRUE(img->getReadyStatus());
    // ((10 x 2 + 1) x 5 + 2) x 1024 = 109568
    std::vector<uint8_t> file = getBytes(name);
    // Reading exactly 1024 bytes uses up the sector, and that alone ends the access: the ready
    // status drops without any further call.
    for (int p = 0; p < 1024; p++)
        ASSERT_EQ(img->readNextByte(), file[size_t(109568 + p)]) << p;
    EXPECT_FALSE(img->getReadyStatus());
    EXPECT_EQ(img->readNextByte(), 0) << "no access running";
    // readByte takes a position within the current sector and still answers after the sequential
    // access has ended, here byte 5 of track 10, head 1, sector 2.
    EXPECT_EQ(img->readByte(5), patternByte(10, 1, 2, 5));

    // The next sector passes under the head: 1, 2, 3, 4, 0, 1 after a reset.
    img->reset();
    // Six calls are one more than the five sectors of a track, so the list shows the number
    // wrapping from 4 to 0 and going on.
    std::vector<int> ids;
    for (int i = 0; i < 6; i++)
        ids.push_back(img->readSectorAddress());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 0, 1}));
}

TEST_F(DiskImageFixture, SectorsOutsideTheGeometryOrTheFileAreNotThere)
{
    // Half a disk: tracks 0-39 only.
    const std::string name = dir + "half.img";
    // 40 x 2 x 5 x 1024 = 409600 bytes, whole tracks but half of what the geometry below
    // describes, so the image mounts and tracks 40 to 79 have no data.
    putBytes(name, patternedImage(40, 2, 5, 1024));
    std::unique_ptr<FdImage> img = makeFd(80, 2, 5, 1024);
    ASSERT_TRUE(img->assignFileName(name));
    struct Case {
        const char* what;
        int track, head, sector;
        bool there;
    };
    // The aliases follow from the sector formula: track 0, head 2, sector 0 gives (0 x 2 + 2) x 5
    // + 0 = 10, the same as track 1, head 0, sector 0; sector 5 of head 0 gives 5, the first
    // sector of head 1. Range checks on the final offset alone would let both through.
    const Case cases[] = {
        {"last sector in the file", 39, 1, 4, true},
        {"first sector past the end of the file", 40, 0, 0, false},
        {"track past the geometry", 80, 0, 0, false},
        {"head past the geometry (would alias the next track)", 0, 2, 0, false},
        {"sector past the geometry (would alias the next head)", 0, 0, 5, false},
        {"negative sector", 0, 0, -1, false},
        {"negative track", -1, 0, 0, false},
    };
    // The order of the rows matters. The first leaves an access running after one written byte, so
    // the refused second one must also end it, or the ready status would stay true and the next
    // 0x55 would land in the file.
    for (const Case& c : cases) {
        img->setCurTrack(c.track);
        img->setCurHead(c.head);
        EXPECT_EQ(img->startSectorAccess(c.sector), c.there) << c.what;
        EXPECT_EQ(img->getReadyStatus(), c.there) << c.what;
        img->writeNextByte(0x55); // lands only in a sector that is there
    }
    std::vector<uint8_t> after = getBytes(name);
    EXPECT_EQ(after.size(), size_t(40 * 2 * 5 * 1024)) << "no write grows the file";
    // (79 x 5 + 4) x 1024 = 408576 is the first byte of the last sector in the file, where the
    // first row's write went.
    EXPECT_EQ(after[size_t(((39 * 2 + 1) * 5 + 4) * 1024)], 0x55);
}

TEST_F(DiskImageFixture, BlockReadsAndWritesStayInsideTheFile)
{
    const std::string name = dir + "blocks.img";
    // 1000 is deliberately no multiple of 512: a block read from 512 finds 488 bytes, which fill
    // buf[0] to buf[487], and the remaining 24 must be zeroed.
    putBytes(name, std::vector<uint8_t>(1000, 0xAA));
    DiskImage img;
    ASSERT_TRUE(img.assignFileName(name));
    EXPECT_EQ(img.getSize(), 1000);

    uint8_t buf[512];
    ASSERT_TRUE(img.setCurOffset(512));
    EXPECT_FALSE(img.read(buf, 512)) << "a short read is a failure";
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[487], 0xAA);
    EXPECT_EQ(buf[488], 0) << "never stale contents";
    EXPECT_EQ(buf[511], 0);

    std::vector<uint8_t> block(512, 0x11);
    // The offset is set again before each transfer, because the one before may have moved it.
    ASSERT_TRUE(img.setCurOffset(512));
    EXPECT_FALSE(img.write(block.data(), 512)) << "a write past the end";
    // 488 + 512 = 1000, so this block ends on the last byte and is the highest position at which a
    // full block fits.
    ASSERT_TRUE(img.setCurOffset(488));
    EXPECT_TRUE(img.write(block.data(), 512)) << "a write that ends at the end";
    img.close();
    std::vector<uint8_t> after = getBytes(name);
    ASSERT_EQ(after.size(), 1000u);
    EXPECT_EQ(after[487], 0xAA);
    EXPECT_EQ(after[488], 0x11);
    EXPECT_EQ(after[999], 0x11);
}

TEST_F(DiskImageFixture, MountingNotifiesTheDriveOnceAndAutoMountKeepsTheName)
{
    const std::string a = dir + "a.img", b = dir + "b.img";
    putBytes(a, std::vector<uint8_t>(4096, 1));
    putBytes(b, std::vector<uint8_t>(4096, 2));
    // Declared before the image, so it is destroyed after it and the pointer given to setDrive
    // stays valid for the image's whole life.
    NotifiedDrive drive;
    DiskImage img;
    img.setDrive(&drive);

    EXPECT_TRUE(img.setProperty("fileName", EmuValuesList(a)));
    EXPECT_TRUE(img.assignFileName(a)) << "the same name again";
    EXPECT_EQ(drive.events, (std::vector<int>{1})) << "not reopened, not notified";
    EXPECT_EQ(img.getPropertyStringValue("fileName"), a);

    // Switching autoMount on copies the current name into permanentFileName, each later mount
    // replaces it, and switching it off clears it.
    EXPECT_TRUE(img.setProperty("autoMount", EmuValuesList("yes")));
    EXPECT_EQ(img.getPropertyStringValue("permanentFileName"), a);
    EXPECT_TRUE(img.setProperty("fileName", EmuValuesList(b)));
    EXPECT_EQ(img.getPropertyStringValue("permanentFileName"), b);
    EXPECT_TRUE(img.setProperty("autoMount", EmuValuesList("no")));
    EXPECT_EQ(img.getPropertyStringValue("permanentFileName"), "");

    // A failed mount does not fall back to the disk that was in: b.img is let go, and the name
    // becomes empty.
    EXPECT_FALSE(img.setProperty("fileName", EmuValuesList(dir + "missing.img")));
    EXPECT_EQ(img.getPropertyStringValue("fileName"), "");
    EXPECT_FALSE(img.isOpen());
    // One 1 for a.img, one for b.img, and a 2 when the missing file leaves the drive empty.
    // Changing from a to b sends no 2 in between.
    EXPECT_EQ(drive.events, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(img.read8(), 0);

    // Setting the permanent name mounts the file as well, which is how a saved configuration
    // brings its disk back.
    EXPECT_TRUE(img.setProperty("permanentFileName", EmuValuesList(a)));
    EXPECT_TRUE(img.isOpen());
    EXPECT_TRUE(img.setProperty("label", EmuValuesList("A")));
    EXPECT_EQ(img.getPropertyStringValue("label"), "A");
    EXPECT_FALSE(img.setProperty("readOnly", EmuValuesList("maybe")));
}

TEST_F(DiskImageFixture, WriteProtectionReopensAtTheSamePlaceAndDropsWrites)
{
    const std::string name = dir + "wp.img";
    putBytes(name, patternedImage(2, 1, 2, 256));
    std::unique_ptr<FdImage> img = makeFd(2, 1, 2, 256);
    ASSERT_TRUE(img->assignFileName(name));
    img->setCurTrack(1);
    ASSERT_TRUE(img->startSectorAccess(1));
    // Ten reads leave the file at (1 x 2 + 1) x 256 + 10 = 778, in the middle of a running access.
    for (int p = 0; p < 10; p++)
        img->readNextByte();
    // The file is reopened under the running access, so both its position and the access itself
    // must carry over for the next read to return byte 10.
    EXPECT_TRUE(img->setProperty("readOnly", EmuValuesList("yes")));
    EXPECT_EQ(img->getPropertyStringValue("readOnly"), "yes");
    EXPECT_EQ(img->readNextByte(), patternByte(1, 0, 1, 10)) << "the file position survives the reopening";
    // A single byte is dropped without a report, while the block write below returns false; the
    // file must equal the original pattern after both.
    img->writeNextByte(0x77);
    uint8_t block[4] = {9, 9, 9, 9};
    img->setCurOffset(0);
    EXPECT_FALSE(img->write(block, 4));
    EXPECT_EQ(getBytes(name), patternedImage(2, 1, 2, 256));
    img->setWriteProtection(false);
    EXPECT_FALSE(img->getWriteProtectStatus());
}

TEST_F(DiskImageFixture, FileTheUserMayNotWriteIsMountedReadOnly)
{
    std::string name = dir + "locked.img";
    putBytes(name, std::vector<uint8_t>(512, 0x42));
    chmod(name.c_str(), 0444);
    // Asks the system instead of relying on chmod, since root passes this check even on a file
    // with mode 0444.
    if (access(name.c_str(), W_OK) == 0) {
        // This user may write any file (root): the running test program is a file that no
        // one may open for writing while it runs.
        char self[4096];
        ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (len <= 0)
            GTEST_SKIP() << "no file here that this user may not write";
        // readlink writes no terminating zero, so the length it returned must bound the name.
        name.assign(self, size_t(len));
    }
    int64_t size = int64_t(getBytes(name).size());
    NotifiedDrive drive;
    DiskImage img;
    img.setDrive(&drive);
    EXPECT_TRUE(img.setProperty("fileName", EmuValuesList(name))) << "mounted, not refused";
    EXPECT_EQ(drive.events, (std::vector<int>{1}));
    EXPECT_TRUE(img.getWriteProtectStatus());
    EXPECT_EQ(img.getPropertyStringValue("readOnly"), "yes");
    EXPECT_EQ(img.getSize(), size);
    uint8_t block[2] = {1, 2};
    EXPECT_FALSE(img.write(block, 2));
    // Opening for writing fails again, and the image must fall back to reading instead of ending
    // up closed.
    img.setWriteProtection(false); // the user asks for writing: still only readable
    EXPECT_TRUE(img.isOpen());
    EXPECT_TRUE(img.getWriteProtectStatus());
    ASSERT_FALSE(TestPlatformHost::msgBoxes().empty()) << "the user is told";
    EXPECT_NE(TestPlatformHost::msgBoxes().front().text.find("mounted write-protected"), std::string::npos);
}

TEST_F(DiskImageFixture, OnlyAFileOfWholeTracksThatTheDriveReachesIsMounted)
{
    // A TR-DOS drive: 80 tracks, 2 sides, 16 sectors of 256 bytes; a cylinder is 8 KiB.
    const int64_t cylinder = 2 * 16 * 256;
    struct Case {
        const char* what;
        int64_t size;
        bool mounted;
    };
    // With 8192 bytes to a cylinder, 819200 is exactly 100 of them: whole tracks, yet more than a
    // drive reaches, so a remainder test alone would not refuse it. One sector more leaves a
    // remainder of 256, and the tape file's 6933 bytes do not fill even one cylinder.
    const Case cases[] = {
        {"the whole disk", 80 * cylinder, true},
        {"40 tracks", 40 * cylinder, true},
        {"one track", cylinder, true},
        {"83 tracks, as some drives reach", 83 * cylinder, true},
        {"empty", 0, false},
        {"cut short within a track", 80 * cylinder - 100, false},
        {"one sector more", 80 * cylinder + 256, false},
        {"a Korvet's 800 KiB disk", 819200, false},
        {"a tape file", 6912 + 17 + 4, false},
    };
    for (const Case& c : cases) {
        // Clears the message boxes of the row before, so that the count below belongs to this row
        // alone.
        TestPlatformHost::reset();
        std::string name = dir + "size.img";
        putBytes(name, std::vector<uint8_t>(size_t(c.size), 0xE5));
        std::unique_ptr<FdImage> img = makeFd(80, 2, 16, 256);
        NotifiedDrive drive;
        img->setDrive(&drive);
        EXPECT_EQ(img->setProperty("fileName", EmuValuesList(name)), c.mounted) << c.what;
        EXPECT_EQ(img->isOpen(), c.mounted) << c.what;
        // A refused file also sends exactly one notification, the 2 of an empty drive, although
        // nothing was mounted before.
        EXPECT_EQ(drive.events, (std::vector<int>{c.mounted ? 1 : 2})) << c.what;
        EXPECT_EQ(img->getPropertyStringValue("fileName"), c.mounted ? name : "") << c.what;
        EXPECT_EQ(TestPlatformHost::msgBoxes().size(), c.mounted ? 0u : 1u) << c.what;
        // EXPECT lets the test go on after a failure, so the list is checked again before front()
        // is used on it.
        if (!c.mounted && !TestPlatformHost::msgBoxes().empty()) {
            const std::string& text = TestPlatformHost::msgBoxes().front().text;
            EXPECT_NE(text.find(name), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find("80 tracks, 2 sides, 16 sectors of 256 bytes"), std::string::npos) << text;
        }
        EXPECT_EQ(int64_t(getBytes(name).size()), c.size) << c.what << ": the file is left as it was";
    }
}
