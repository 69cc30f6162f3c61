#include <gtest/gtest.h>

#include <string>

#include "devices/io/Ppi8255.h"
#include "host/test/TestHost.h"
#include "machines/rk/RkRomDisk.h"
#include "tests/support/EmulationFixture.h"

namespace {

struct RomDiskFixture : EmulationFixture {
    std::string image;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        TestHost::useTempBasePath();
        // Byte n of the image: n's low byte plus its 32 KiB page number.
        for (int n = 0; n < 0x28000; n++)
            image += char((n & 0xFF) + (n >> 15));
        TestHost::writeFile("disk.rom", image);
    }
    // What the program reads through the 8255 after writing B and then C.
    static int read(RkRomDisk& disk, uint8_t low, uint8_t high)
    {
        disk.setPortB(low);
        disk.setPortC(high);
        return disk.getPortA();
    }
    int at(int n) const { return uint8_t(image[size_t(n)]); }
};

} // namespace

TEST_F(RomDiskFixture, ReadsTheByteAtTheAddressOfPortsCAndB)
{
    RkRomDisk disk("disk.rom");
    EXPECT_EQ(read(disk, 0x34, 0x12), at(0x1234));
    EXPECT_EQ(read(disk, 0xFF, 0xFF), at(0xFFFF));
    EXPECT_EQ(disk.getPortB(), 0xFF);
    EXPECT_EQ(disk.getPortC(), 0xFF);
    // Through the chip, as a program sees it: A input, B and C output.
    Ppi8255 ppi;
    ppi.attachPpi8255Circuit(&disk);
    ppi.writeByte(3, 0x90);
    ppi.writeByte(1, 0x78);
    ppi.writeByte(2, 0x56);
    EXPECT_EQ(ppi.readByte(0), at(0x5678));
}

TEST_F(RomDiskFixture, PastTheEndAndWithoutAnImageReadsFF)
{
    image.resize(0x100);
    TestHost::writeFile("short.rom", image);
    RkRomDisk shortDisk("short.rom");
    EXPECT_EQ(read(shortDisk, 0xFF, 0x00), at(0xFF));
    EXPECT_EQ(read(shortDisk, 0x00, 0x01), 0xFF);
    RkRomDisk missing("missing.rom");
    EXPECT_EQ(missing.getImageSize(), 0);
    EXPECT_EQ(read(missing, 0, 0), 0xFF);
}

TEST_F(RomDiskFixture, ExtendedDiskTakesItsPageFromTheSelector)
{
    ExtRkRomDisk disk("disk.rom");
    disk.setName("romDisk");
    RomDiskPageSelector selector;
    ASSERT_TRUE(selector.setProperty("romDisk", EmuValuesList("romDisk")));
    // Before "bits" every page number selects page 0.
    selector.writeByte(0, 0x01);
    EXPECT_EQ(read(disk, 0x10, 0x00), at(0x10));
    ASSERT_TRUE(selector.setProperty("bits", EmuValuesList("2")));
    selector.writeByte(0, 0xFE); // page 2: only the low two bits count
    EXPECT_EQ(read(disk, 0x10, 0x00), at(0x20010));
    EXPECT_EQ(disk.getAddress(), 0x20010u);
    disk.reset();
    EXPECT_EQ(disk.getAddress(), 0x0010u);
    EXPECT_FALSE(selector.setProperty("romDisk", EmuValuesList("nothing")));
}

TEST_F(RomDiskFixture, ApogeyDiskLatchesItsPageOnARisingStrobe)
{
    ApogeyRomDisk disk("disk.rom");
    EXPECT_EQ(disk.getPageMask(), 15);
    // Page 3: B = 3, then C bit 7 rises.
    disk.setPortB(3);
    disk.setPortC(0x00);
    disk.setPortC(0x80);
    EXPECT_EQ(disk.getAddress(), (3u << 15) | 3);
    // While bit 7 stays high, changing B moves only the byte address, not the page.
    disk.setPortB(0x45);
    disk.setPortC(0x81);
    EXPECT_EQ(disk.getAddress(), (3u << 15) | 0x0145);
    EXPECT_EQ(disk.getPortA(), at((3 << 15) | 0x0145));
    disk.setPortB(4);
    disk.setPortC(0x01);
    disk.setPortC(0x81);
    EXPECT_EQ(disk.getAddress(), (4u << 15) | 0x0104);
    // The page survives a reset.
    disk.reset();
    EXPECT_EQ(disk.getAddress() >> 15, 4u);
}

TEST_F(RomDiskFixture, ApogeyPageMaskFromTheSize)
{
    struct Case { const char* property; int value; int mask; } cases[] = {
        {"sizeMB", 0, 15},  {"sizeMB", -1, 15}, {"sizeMB", 1, 31}, {"sizeMB", 2, 63}, {"sizeMB", 3, 127},
        {"sizeMB", 4, 127}, {"sizeMB", 5, 255}, {"extBits", 3, 7}, {"extBits", 8, 255}, {"extBits", 12, 255},
    };
    for (const Case& c : cases) {
        ApogeyRomDisk disk("disk.rom");
        ASSERT_TRUE(disk.setProperty(c.property, EmuValuesList(std::to_string(c.value))));
        EXPECT_EQ(disk.getPageMask(), c.mask) << c.property << " " << c.value;
    }
    // With 1 MB, page 33 wraps to page 1.
    ApogeyRomDisk disk("disk.rom");
    disk.setProperty("sizeMB", EmuValuesList("1"));
    disk.setPortB(33);
    disk.setPortC(0x80);
    EXPECT_EQ(disk.getAddress() >> 15, 1u);
}
