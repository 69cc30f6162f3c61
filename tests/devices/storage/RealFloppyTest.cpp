// Real floppy images of the machines, read through the WD1793 with the machines' geometry
// (80 tracks, 2 sides, 5 sectors of 1024 bytes), write-protected so that nothing can touch
// the test data.

#include <gtest/gtest.h>

#include <memory>

#include "core/ObjectFactory.h"
#include "devices/storage/DiskImage.h"
#include "devices/storage/Fdc1793.h"
#include "tests/support/EmulationFixture.h"
#include "tests/support/TestSupport.h"

namespace {

std::string readSector(Fdc1793& fdc, int track, int head, int sector)
{
    fdc.writeByte(3, uint8_t(track));
    fdc.writeByte(0, 0x10); // seek
    fdc.setHead(head);
    fdc.writeByte(2, uint8_t(sector));
    fdc.writeByte(0, 0x80); // read sector
    std::string bytes;
    while (fdc.getDrq())
        bytes += char(fdc.readByte(3));
    return bytes;
}

struct RealFloppy {
    const char* file;
    int64_t fileSize;
    int track, head, sector; // of the sector checked
    std::vector<std::string> texts;
};

struct RealFloppyFixture : EmulationFixture {
    void check(const RealFloppy& c)
    {
        OVRIX_REQUIRE_TESTDATA(path, c.file);
        EmuValuesList geometry("80", "2", "5");
        geometry.addValue("1024");
        std::unique_ptr<FdImage> img(dynamic_cast<FdImage*>(ObjectFactory::get()->createObject("FdImage", geometry)));
        ASSERT_TRUE(img);
        ASSERT_TRUE(img->setProperty("readOnly", EmuValuesList("yes")));
        ASSERT_TRUE(img->assignFileName(path));
        EXPECT_EQ(img->getSize(), c.fileSize) << c.file;
        Fdc1793 fdc;
        fdc.attachFdImage(0, img.get());
        std::string sector = readSector(fdc, c.track, c.head, c.sector);
        ASSERT_EQ(sector.size(), 1024u) << c.file;
        EXPECT_EQ(fdc.readByte(0), 0x00) << c.file;
        for (const std::string& text : c.texts)
            EXPECT_NE(sector.find(text), std::string::npos) << c.file << ": " << text;
    }
};

} // namespace

TEST_F(RealFloppyFixture, VectorTestDiskDirectoryListsItsPrograms)
{
    // 82 tracks in the file; the drive's 80 are read. The directory follows 4 system tracks.
    check({"vector06c/test.fdd", 839680, 4, 0, 1, {"CPUTEST COM", "8080EXERCOM", "PIP     COM", "ED      DOC"}});
}

TEST_F(RealFloppyFixture, SpecialistMxDiskDirectoryNamesItsFiles)
{
    check({"specimx/bst_mx.odi", 819200, 1, 0, 3, {"Games", "MX_DOS_4 EXE", "System"}});
    check({"specimx/bst_mx.odi", 819200, 0, 0, 1, {"Dos_MX V3.6"}});
}

TEST_F(RealFloppyFixture, KorvetSystemDiskHoldsMicroDosAndAnEmptyDirectory)
{
    // The boot sector's parameter block: 40 records a side-track, 2 KiB blocks, 392 of
    // them, 128 directory entries, 3 reserved side-tracks; so the directory is on
    // track 1, side 1, and this disk has no files on it yet.
    check({"korvet/microdos.kdi", 819200, 0, 0, 1,
           {std::string("\x28\x00\x04\x0F\x00\x87\x01\x7F\x00\xC0\x00\x20\x00\x03\x00", 15)}});
    check({"korvet/microdos.kdi", 819200, 1, 0, 1, {" - Y/N ? $"}});
    check({"korvet/microdos.kdi", 819200, 1, 1, 1, {std::string(1024, '\xE5')}});
}
