// The platform finds its disks by label and its disk requests open the file dialog.

#include <gtest/gtest.h>

#include "core/Platform.h"
#include "core/SysReq.h"
#include "devices/storage/DiskImage.h"
#include "host/test/TestHost.h"
#include "tests/devices/storage/StorageTestSupport.h"
#include "tests/support/EmulationFixture.h"

using namespace storagetest;

// Builds a Platform from a small configuration file, looks its disks up by number and sends it
// disk requests as the user interface would. Answers for the file dialog are queued in TestHost
// before a request, which also records each dialog opened. A request with no answer queued counts
// as cancelled, so the order of pushes and requests decides what gets mounted.
TEST_F(EmulationFixture, DisksAreFoundByLabelAndTheirRequestsChooseAFile)
{
    std::string dir = TestHost::makeTempDir();
    TestHost::writeFile(dir + "disks.conf", "FdImage first = 80, 2, 5, 1024\n"
                                            "first.label = A\n"
                                            "FdImage diskA = 80, 2, 5, 1024\n"
                                            "diskA.label = A\n"
                                            "diskA.filter = \"Disk images (*.img)|*.img\"\n"
                                            "FdImage diskB = 40, 1, 9, 512\n"
                                            "diskB.label = B\n"
                                            "DiskImage hdd\n"
                                            "hdd.label = HDD\n"
                                            "FdImage diskE = 80, 2, 5, 1024\n"
                                            "diskE.label = E\n");
    // 40 x 1 x 9 x 512 = 184320 bytes, exactly diskB's geometry, so the image accepts the file
    // when it is chosen.
    putBytes(dir + "b.img", std::vector<uint8_t>(40 * 9 * 512, 0xE5));
    auto* platform = new Platform(dir + "disks.conf", "disks");
    // Numbers 0 to 3 stand for the labels A to D and 4 for HDD, which is why the disk labelled E
    // exists but has no number.
    EXPECT_EQ(platform->getDisk(0), emulation->findObject("disks.diskA")) << "the later of two A disks";
    EXPECT_EQ(platform->getDisk(1), emulation->findObject("disks.diskB"));
    EXPECT_EQ(platform->getDisk(2), nullptr);
    EXPECT_EQ(platform->getDisk(3), nullptr);
    EXPECT_EQ(platform->getDisk(4), emulation->findObject("disks.hdd"));
    EXPECT_NE(emulation->findObject("disks.diskE"), nullptr) << "created, reached by no request";

    // One answer serves one dialog: the DiskB request just below uses it up, and the later
    // requests find none.
    TestHost::pushFileDialogAnswer(dir + "b.img");
    platform->sysReq(SysReq::DiskB);
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_EQ(TestHost::fileDialogRequests()[0].title, "Open floppy disk image file");
    EXPECT_FALSE(TestHost::fileDialogRequests()[0].write);
    EXPECT_EQ(emulation->findObject("disks.diskB")->getPropertyStringValue("fileName"), dir + "b.img");

    platform->sysReq(SysReq::DiskC); // no disk C: no dialog
    EXPECT_EQ(TestHost::fileDialogRequests().size(), 1u);
    // The dialog does open, so the count rises to 2 even though no file comes back.
    platform->sysReq(SysReq::DiskA); // cancelled: nothing changes
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 2u);
    EXPECT_EQ(TestHost::fileDialogRequests()[1].filter, "Disk images (*.img)|*.img");
    platform->sysReq(SysReq::DiskB); // cancelled: the mounted disk stays
    EXPECT_EQ(emulation->findObject("disks.diskB")->getPropertyStringValue("fileName"), dir + "b.img");
    // The test made the platform with new and ends it itself, after the last lookup of its
    // objects.
    delete platform;
}

TEST_F(EmulationFixture, ADiskChosenInItsDialogWithAutoMountIsKeptForTheNextStart)
{
    std::string dir = TestHost::makeTempDir();
    // autoMount is already on before any file is chosen, so it is the later mount that must store
    // the permanent name.
    TestHost::writeFile(dir + "disks.conf", "FdImage diskA = 40, 1, 9, 512\n"
                                            "diskA.label = A\n"
                                            "FdImage diskB = 40, 1, 9, 512\n"
                                            "diskB.label = B\n"
                                            "diskA.autoMount = yes\n");
    putBytes(dir + "a.img", std::vector<uint8_t>(40 * 9 * 512, 0xE5));
    auto* platform = new Platform(dir + "disks.conf", "disks");
    // Both drives get the same file through the same path and differ only in autoMount, so that
    // setting alone explains the different results below.
    for (SysReq request : {SysReq::DiskA, SysReq::DiskB}) {
        TestHost::pushFileDialogAnswer(dir + "a.img");
        platform->sysReq(request);
    }
    EXPECT_EQ(emulation->findObject("disks.diskA")->getPropertyStringValue("permanentFileName"), dir + "a.img");
    EXPECT_EQ(emulation->findObject("disks.diskB")->getPropertyStringValue("permanentFileName"), "")
        << "without auto mount nothing is kept";
    delete platform;
}
