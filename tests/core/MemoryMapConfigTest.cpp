/*
 * Writes a small configuration and a ROM image to a temporary folder, lets ConfigReader build the
 * objects under a root Emulation, then finds them by name and checks what the mapped addresses
 * read. The root has to exist before the reader runs, and deleting it frees the configured
 * objects. The base path is shared by the whole process, so it is saved first and put back last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/AddrSpace.h"
#include "core/ConfigReader.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"

// A memory map as a machine's configuration file writes it, read through the factory.
TEST(MemoryMapConfig, MapFromConfigurationLines)
{
    std::string savedBase = palGetBasePath();
    TestHost::reset();
    TestHost::useTempBasePath();
    std::vector<uint8_t> image(0x1000);
    // Each byte holds bits 4-11 of its own offset. The ROM starts at image offset 0x800, so its
    // byte 0x10 is image byte 0x810 and reads 0x81.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i >> 4);
    TestHost::writeFile("mon.bin", image);
    TestHost::writeFile("map.conf",
                        "Ram ram = 0x10000\n"
                        "Rom rom = mon.bin, 0x800, 0x800\n"
                        "AddrSpace as\n"
                        "as.range = &ram, 0, 0xFFFF\n"
                        "as.range = &rom, 0xF000, 0xF7FF   # hides F800-FFFF of the RAM\n"
                        "as.readRange = &rom, 0x0000, 0x07FF # reads: hides 0800-EFFF\n"
                        "AddrSpaceMapper mapper = 2\n"
                        "mapper.page = 0, &ram\n"
                        "mapper.page = 1, &rom\n"
                        "NullSpace ff = 0x1FF\n"
                        "Ram noSize\n");

    auto* emulation = new Emulation;
    emulation->setFrequency(2000000);
    {
        ConfigReader reader("map.conf"); // an object itself: gone before the root
        EXPECT_TRUE(reader.processConfigFile(emulation));
    }

    auto* as = dynamic_cast<AddrSpace*>(EmuObject::findObj("as"));
    auto* mapper = dynamic_cast<AddrSpaceMapper*>(EmuObject::findObj("mapper"));
    auto* ff = dynamic_cast<NullSpace*>(EmuObject::findObj("ff"));
    ASSERT_NE(as, nullptr);
    ASSERT_NE(mapper, nullptr);
    ASSERT_NE(ff, nullptr);
    // A Ram line without a size makes no object, yet processConfigFile still returned true above.
    EXPECT_EQ(EmuObject::findObj("noSize"), nullptr);

    struct Case {
        int addr;
        int expected;
    };
    as->writeByte(0x1234, 0x5A);
    as->writeByte(0x0010, 0x11); // the write table still has the whole RAM at 0
    // 0xF7F0 is ROM byte 0x7F0, image byte 0xFF0, hence 0xFF. 0x1234 reads 0xFF although the RAM
    // now holds 0x5A there, as the mapper shows below.
    for (Case c : {Case{0x0010, 0x81}, Case{0x07FF, 0xFF}, Case{0x1234, 0xFF}, Case{0xF000, 0x80},
                   Case{0xF7F0, 0xFF}, Case{0xF800, 0xFF}}) {
        EXPECT_EQ(as->readByte(c.addr), c.expected) << std::hex << c.addr;
    }
    mapper->setCurPage(0);
    EXPECT_EQ(mapper->readByte(0x0010), 0x11);
    EXPECT_EQ(mapper->readByte(0x1234), 0x5A);
    mapper->setCurPage(1);
    EXPECT_EQ(mapper->readByte(0x0010), 0x81);
    EXPECT_EQ(ff->readByte(0), 0xFF);

    delete emulation; // the main configuration's objects go with the root
    TestHost::setBasePath(savedBase);
}
