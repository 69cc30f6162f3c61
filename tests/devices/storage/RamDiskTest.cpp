// RAM disk files: byte-exact round trips, sizes that do not fit, and the file name that a
// later save writes to.

#include <gtest/gtest.h>

#include <memory>

#include "core/Memory.h"
#include "core/ObjectFactory.h"
#include "core/Platform.h"
#include "core/SysReq.h"
#include "devices/storage/RamDisk.h"
#include "host/test/TestHost.h"
#include "tests/devices/storage/StorageTestSupport.h"
#include "tests/support/EmulationFixture.h"

using namespace storagetest;

namespace {

// A page that is not a Ram: a register file of 256 bytes that counts its accesses.
struct PortPage : AddressableDevice {
    // Zeroed at the start. An address is cut to its low eight bits, so a page of 65536 bytes shows
    // these cells 256 times over.
    uint8_t cells[256] = {};
    void writeByte(int addr, uint8_t value) override { cells[addr & 0xFF] = value; }
    uint8_t readByte(int addr) override { return cells[addr & 0xFF]; }
};

struct RamDiskFixture : EmulationFixture {
    std::string dir;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        dir = TestHost::makeTempDir();
    }
    // Gives null when the factory refuses the sizes. The values are passed as text, number of
    // pages first, then bytes per page.
    static std::unique_ptr<RamDisk> makeDisk(int pages, int pageSize)
    {
        return std::unique_ptr<RamDisk>(dynamic_cast<RamDisk*>(ObjectFactory::get()->createObject(
            "RamDisk", EmuValuesList(std::to_string(pages), std::to_string(pageSize)))));
    }
    static void fill(Ram& ram, int seed)
    {
        // i * 13 alone repeats every 256 bytes, so i >> 8 is added to tell the blocks apart. With
        // seed 1, address 0 holds 71 and address 256 holds 72.
        for (unsigned i = 0; i < ram.getSize(); i++)
            ram.writeByte(int(i), uint8_t(i * 13 + unsigned(seed) * 71 + (i >> 8)));
    }
    static std::vector<uint8_t> contents(Ram& ram)
    {
        // This is a copy, so it keeps the old content when the page is filled or loaded later.
        return std::vector<uint8_t>(ram.getDataPtr(), ram.getDataPtr() + ram.getSize());
    }
};

} // namespace

TEST_F(RamDiskFixture, SaveAndLoadAreByteExactRoundTrips)
{
    std::unique_ptr<RamDisk> disk = makeDisk(4, 65536);
    // A page that fills its slot, one that fills half of it and a device that is no Ram cover the
    // ways a slot is saved; slot 2 is left empty as the fourth.
    Ram full(65536), half(32768);
    PortPage ports;
    fill(full, 1);
    fill(half, 2);
    for (int i = 0; i < 256; i++)
        ports.cells[i] = uint8_t(255 - i);
    ASSERT_TRUE(disk->attachPage(0, &full));
    ASSERT_TRUE(disk->attachPage(1, &half));
    ASSERT_TRUE(disk->attachPage(3, &ports)); // page 2 stays empty
    const std::string name = dir + "edd.bin";
    ASSERT_TRUE(disk->setProperty("permanentFileName", EmuValuesList(name)));
    ASSERT_TRUE(disk->saveToFile());

    std::vector<uint8_t> file = getBytes(name);
    ASSERT_EQ(file.size(), 262144u);
    std::vector<uint8_t> expected = contents(full);
    std::vector<uint8_t> halfBytes = contents(half);
    expected.insert(expected.end(), halfBytes.begin(), halfBytes.end());
    // Page 1 supplies 32768 bytes and its slot is filled up with zeros, followed by 65536 zeros
    // for the empty slot. The ports therefore start at 196608.
    expected.resize(65536 * 3, 0); // the rest of the small page and the empty page: zeros
    for (int i = 0; i < 65536; i++)
        expected.push_back(ports.readByte(i));
    EXPECT_EQ(file, expected);

    std::vector<uint8_t> fullBefore = contents(full), halfBefore = contents(half);
    // The pages get other contents first, otherwise a load that did nothing would pass as well.
    fill(full, 7);
    fill(half, 8);
    ports.cells[0] = 0;
    ASSERT_TRUE(disk->loadFromFile());
    EXPECT_EQ(contents(full), fullBefore);
    EXPECT_EQ(contents(half), halfBefore);
    EXPECT_EQ(ports.cells[0], 0xFF) << "the last of the page's 65536 writes at address 0xFF00";
}

TEST_F(RamDiskFixture, FileOfTheWrongSizeIsRefusedAndLeavesThePages)
{
    std::unique_ptr<RamDisk> disk = makeDisk(4, 65536);
    Ram rams[4] = {Ram(65536), Ram(65536), Ram(65536), Ram(65536)};
    for (int i = 0; i < 4; i++) {
        fill(rams[i], i);
        disk->attachPage(unsigned(i), &rams[i]);
    }
    std::vector<uint8_t> before = contents(rams[0]);
    struct Case {
        const char* what;
        size_t size;
    };
    // The one size accepted is 4 * 65536 = 262144. A byte either way and an empty file show that
    // the sizes have to be equal.
    for (Case c : {Case{"one byte short", 262143}, Case{"one byte over", 262145}, Case{"empty", 0}}) {
        const std::string name = dir + "wrong" + std::to_string(c.size) + ".bin";
        putBytes(name, std::vector<uint8_t>(c.size, 0x11));
        // The log is emptied in each round because the whole text is compared below, not searched.
        TestHost::clearLog();
        EXPECT_FALSE(disk->setProperty("fileName", EmuValuesList(name))) << c.what;
        EXPECT_EQ(TestHost::logText(), "Invalid file size: " + name + "\n") << c.what;
        // The refusal must come before any byte is copied, or page 0 would hold 0x11 at its start.
        EXPECT_EQ(contents(rams[0]), before) << c.what;
        EXPECT_EQ(disk->getFileName(), "") << c.what << ": never the name of the file that was refused";
    }
}

// Sizes beyond 1 GiB in all are refused, also those whose product overflows 64 bits (a
// configuration the fuzzer wrote).
TEST_F(RamDiskFixture, SizesBeyondTheLimitAreRefused)
{
    // The numbers are text so that values beyond the int range reach the factory as a
    // configuration gives them. 16384 * 65536 is exactly 1 GiB and passes, while one page more
    // does not.
    struct Case {
        const char* pages;
        const char* pageSize;
        bool made;
    } cases[] = {
        {"4", "65536", true},
        {"16384", "65536", true},
        {"16385", "65536", false},
        {"9223372036854775807", "262144", false},
        {"262144", "9223372036854775807", false},
        {"-1", "1024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pages) + " x " + c.pageSize);
        std::unique_ptr<EmuObject> disk(
            ObjectFactory::get()->createObject("RamDisk", EmuValuesList(c.pages, c.pageSize)));
        EXPECT_EQ(disk != nullptr, c.made);
    }
}

TEST_F(RamDiskFixture, PagesThatDoNotFitAreRefused)
{
    std::unique_ptr<RamDisk> disk = makeDisk(2, 4096);
    Ram big(8192), fits(4096);
    // A page may be smaller than its slot, as the round trip shows, but not larger: 8192 bytes
    // would run into the next slot of the file.
    EXPECT_FALSE(disk->attachPage(0, &big)) << "larger than a page";
    EXPECT_FALSE(disk->attachPage(2, &fits)) << "past the last page";
    fits.setName("ramPage");
    // The property goes by slot number and object name, so the Ram was named first. Slot 5 is
    // refused although the name is known.
    EXPECT_FALSE(disk->setProperty("page", EmuValuesList("5", "ramPage")));
    EXPECT_FALSE(disk->setProperty("page", EmuValuesList()));
    EXPECT_TRUE(disk->setProperty("page", EmuValuesList("1", "ramPage")));
}

TEST_F(RamDiskFixture, NameChangesOnlyWithASaveOrLoadThatSucceeded)
{
    std::unique_ptr<RamDisk> disk = makeDisk(1, 1024);
    Ram ram(1024);
    fill(ram, 3);
    disk->attachPage(0, &ram);
    const std::string good = dir + "good.bin", other = dir + "other.bin";
    // 100 bytes cannot fit a disk of 1024, so opening this file must fail.
    putBytes(other, std::vector<uint8_t>(100, 0x42)); // someone else's file
    ASSERT_TRUE(disk->setProperty("fileName", EmuValuesList(good))) << "a file not there yet: the first save makes it";
    ASSERT_TRUE(disk->saveToFile());

    // Answers are queued ahead, and the next file dialog takes this one.
    TestHost::pushFileDialogAnswer(other);
    EXPECT_FALSE(disk->openFile());
    EXPECT_EQ(disk->getFileName(), good);
    TestHost::pushFileDialogAnswer(dir + "no/such/folder/x.bin");
    TestHost::clearLog();
    EXPECT_FALSE(disk->saveFileAs());
    EXPECT_NE(TestHost::logText().find("Can't open file for writing: " + dir + "no/such/folder/x.bin"),
              std::string::npos)
        << "a failed save is reported";
    EXPECT_EQ(disk->getFileName(), good);
    // The queued answers are used up, so this dialog counts as cancelled and the name must stay.
    EXPECT_FALSE(disk->saveFileAs()) << "cancelled";
    EXPECT_EQ(disk->getFileName(), good);

    // New contents make the following save tell: had either failed attempt changed the name, the
    // good file would still hold the old fill.
    fill(ram, 4);
    ASSERT_TRUE(disk->saveToFile());
    EXPECT_EQ(getBytes(other), std::vector<uint8_t>(100, 0x42)) << "the refused file is never overwritten";
    EXPECT_EQ(getBytes(good), contents(ram));

    const std::string copy = dir + "copy.bin";
    TestHost::pushFileDialogAnswer(copy);
    ASSERT_TRUE(disk->saveFileAs());
    EXPECT_EQ(disk->getFileName(), copy);
    EXPECT_EQ(TestHost::fileDialogRequests().back().title, "Save RAM disk file");
    EXPECT_TRUE(TestHost::fileDialogRequests().back().write);
}

TEST_F(RamDiskFixture, AutoLoadAndAutoSave)
{
    std::unique_ptr<RamDisk> disk = makeDisk(1, 512);
    Ram ram(512);
    disk->attachPage(0, &ram);
    ASSERT_TRUE(disk->setProperty("autoSave", EmuValuesList("yes")));
    // Auto-save runs at shutdown, and needs a name. Without one it must stay silent, since a
    // dialog would hold up the exit.
    disk->shutdown();
    EXPECT_TRUE(TestHost::fileDialogRequests().empty()) << "no file name: nothing saved, no dialog";

    const std::string name = dir + "auto.bin";
    disk->setProperty("permanentFileName", EmuValuesList(name));
    // The name is stored all the same, as the shutdown below saves to it; the property just reads
    // as empty until auto-load is turned on.
    EXPECT_EQ(disk->getPropertyStringValue("permanentFileName"), "") << "auto-load is off";
    fill(ram, 5);
    disk->shutdown();
    EXPECT_EQ(getBytes(name), contents(ram));

    std::vector<uint8_t> saved = contents(ram);
    fill(ram, 6);
    ASSERT_TRUE(disk->setProperty("autoLoad", EmuValuesList("yes")));
    EXPECT_EQ(disk->getPropertyStringValue("permanentFileName"), name);
    // init does the automatic load. The page was refilled after the save, so the old contents can
    // only have come from the file.
    disk->init();
    EXPECT_EQ(contents(ram), saved);
    EXPECT_FALSE(disk->setProperty("autoLoad", EmuValuesList("sometimes")));
    // A refused value leaves the setting as it was.
    EXPECT_EQ(disk->getPropertyStringValue("autoLoad"), "yes");
}

TEST_F(RamDiskFixture, PlatformRequestsReachTheDiskOfTheirLabel)
{
    // Two disks with a page each, so a request that reached the wrong one would save the other
    // contents. Only the second has a label set.
    TestHost::writeFile(dir + "edd.conf", "Ram page1 = 1024\n"
                                          "Ram page2 = 1024\n"
                                          "RamDisk ramDisk = 1, 1024\n"
                                          "ramDisk.page = 0, &page1\n"
                                          "RamDisk ramDisk2 = 1, 1024\n"
                                          "ramDisk2.label = EDD2\n"
                                          "ramDisk2.page = 0, &page2\n");
    auto* platform = new Platform(dir + "edd.conf", "edd");
    EXPECT_EQ(platform->getRamDisk(), emulation->findObject("edd.ramDisk"));
    EXPECT_EQ(platform->getRamDisk2(), emulation->findObject("edd.ramDisk2"));
    auto* page2 = dynamic_cast<Ram*>(emulation->findObject("edd.page2"));
    ASSERT_NE(page2, nullptr);
    fill(*page2, 9);
    TestHost::pushFileDialogAnswer(dir + "second.bin");
    // The request must go to the labelled disk, which takes the queued file name; the page filled
    // above is the one expected in the file.
    platform->sysReq(SysReq::Edd2SaveAs);
    EXPECT_EQ(getBytes(dir + "second.bin"), contents(*page2));
    // One dialog so far, so the first disk did not react to the request as well.
    EXPECT_EQ(TestHost::fileDialogRequests().size(), 1u);
    platform->sysReq(SysReq::EddLoad); // no file name: asks, cancelled
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 2u);
    EXPECT_EQ(TestHost::fileDialogRequests()[1].title, "Load RAM disk file");
    delete platform;
}
