/*
 * Checks RAM, ROM, constant and paged memories in two ways: built directly with constructors, and
 * built from configuration arguments through their static create functions. The create tests are
 * tables in which each row gives the arguments, whether an object is expected and, in some, one
 * address to read back. A refused object is a null pointer plus, for sizes out of range, a line in
 * the captured log, so the log is cleared before such a row. The fixture gives each test a root
 * Emulation and a temporary folder for image files.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/AddrSpace.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"

namespace {

// Owns the root Emulation and the saved base path. The root is made before a test creates any
// memory object and deleted after the test body, so objects a test makes with new are deleted by
// the test itself.
struct MemoryFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    std::string savedBase;
    void SetUp() override
    {
        savedBase = palGetBasePath();
        emulation = new Emulation;
        emulation->setFrequency(16000000);
        TestHost::useTempBasePath();
    }
    void TearDown() override
    {
        delete emulation;
        // The base path outlives the fixture, so without this later tests would look for files in
        // this test's temporary folder.
        TestHost::setBasePath(savedBase);
    }
    // Builds the argument list as a configuration line would give it, with each text becoming one
    // value; a number such as "0x800" is still text here and is converted by the create function.
    static EmuValuesList values(std::initializer_list<std::string> texts)
    {
        EmuValuesList list;
        for (const std::string& text : texts)
            list.addValue(text);
        return list;
    }
    // A file whose byte i is (i + seed) & 0xFF.
    static void writeImage(const std::string& name, size_t size, int seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i + size_t(seed));
        TestHost::writeFile(name, bytes);
    }
};

} // namespace

// Addresses outside the size read 0xFF and drop writes unless addrMask folds them back into range.
// The tag is reported even for an access that hits no cell.
TEST_F(MemoryFixture, RamMaskBoundsAndTag)
{
    Ram ram(0x4000);
    ram.writeByte(0x0123, 0x77);
    EXPECT_EQ(ram.readByte(0xC123), 0xFF); // no mask: outside the size
    int tag = -1;
    ram.writeByteEx(0x4000, 0x11, tag); // dropped, still tagged
    EXPECT_EQ(tag, 0);
    EXPECT_TRUE(ram.setProperty("tag", values({"2"})));
    EXPECT_EQ(ram.readByteEx(0x4000, tag), 0xFF);
    EXPECT_EQ(tag, 2);
    // A negative address counts as outside too and does not index before the buffer.
    EXPECT_EQ(ram.readByte(-1), 0xFF);

    // 0xC123 & 0x3FFF is 0x0123, the cell written at the start. The mask changes addressing only,
    // and the size stays 0x4000.
    EXPECT_TRUE(ram.setProperty("addrMask", values({"0x3FFF"})));
    EXPECT_EQ(ram.readByte(0xC123), 0x77);
    EXPECT_EQ(ram.getSize(), 0x4000u);
}

// A Ram given a buffer works on it in place: the old contents are readable at once, writes land in
// it, and the vector is still usable after the Ram is gone.
TEST_F(MemoryFixture, RamOnCallersBufferIsNeitherClearedNorFreed)
{
    std::vector<uint8_t> buffer(16, 0xEE);
    {
        Ram ram(buffer.data(), unsigned(buffer.size()));
        EXPECT_EQ(ram.readByte(3), 0xEE);
        ram.writeByte(3, 0x01);
    }
    EXPECT_EQ(buffer[3], 0x01);
}

TEST_F(MemoryFixture, RomLoading)
{
    writeImage("rom2k.bin", 2048, 1);
    writeImage("rom4k.bin", 4096, 0x40);
    struct Case {
        const char* what;
        EmuValuesList args;
        int addr;
        int expected; // -1: no object
    };
    // Arguments are file, size and offset. With offset 0xC00 the 4 KiB file has 0x400 bytes left,
    // so address 0x400 is the first without data and reads 0xFF. In rom2k.bin byte 0x7FF is (0x7FF
    // + 1) & 0xFF = 0x00, which tells image data from the 0xFF filling.
    const Case cases[] = {
        {"file shorter than the size: image first", values({"rom2k.bin", "4096"}), 0x7FF, 0x00},
        {"file shorter than the size: 0xFF above", values({"rom2k.bin", "4096"}), 0x800, 0xFF},
        {"offset reads the second 2 KiB", values({"rom4k.bin", "0x800", "0x800"}), 0x000, (0x800 + 0x40) & 0xFF},
        {"offset with a short tail", values({"rom4k.bin", "0x800", "0xC00"}), 0x400, 0xFF},
        {"offset past the end: no image", values({"rom4k.bin", "0x800", "0x2000"}), 0x000, 0xFF},
        {"size limits the image", values({"rom4k.bin", "0x100"}), 0x100, 0xFF},
        {"missing file", values({"nothing.bin", "0x100"}), 0x000, 0xFF},
        {"no size: no object", values({"rom4k.bin"}), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmuObject* obj = Rom::create(c.args);
        if (c.expected < 0) {
            EXPECT_EQ(obj, nullptr);
            continue;
        }
        auto* rom = dynamic_cast<Rom*>(obj);
        ASSERT_NE(rom, nullptr);
        EXPECT_EQ(rom->readByte(c.addr), c.expected);
        delete rom;
    }
}

TEST_F(MemoryFixture, RomWithoutImage)
{
    // A Rom whose file is missing still exists, but has no data pointer and reads 0xFF.
    Rom missing(0x100, "nothing.bin", 0);
    EXPECT_EQ(missing.getDataPtr(), nullptr);
    EXPECT_EQ(missing.readByte(0), 0xFF);

    writeImage("rom.bin", 0x100, 1);
    Rom rom(0x100, palGetBasePath() + "rom.bin", 0); // a full name works as well
    ASSERT_NE(rom.getDataPtr(), nullptr);
    rom.writeByte(0, 0x00); // ignored
    EXPECT_EQ(rom.readByte(0), 0x01);
    EXPECT_EQ(*rom[0x10], 0x11);
    int tag = -1;
    rom.readByteEx(0, tag);
    EXPECT_EQ(tag, 0);
}

TEST_F(MemoryFixture, CreateFunctions)
{
    struct Case {
        const char* what;
        EmuObject* (*create)(const EmuValuesList&);
        EmuValuesList args;
        bool created;
        int readAt;
        int expected;
    };
    // "abc" is present but reads as the integer 0, so it is refused for its size, not for being
    // absent. 0x1FF & 0xFF gives the 0xFF that NullSpace returns at any address.
    const Case cases[] = {
        {"RAM of 16 KiB", Ram::create, values({"0x4000"}), true, 0x3FFF, 0x00},
        {"RAM without a size", Ram::create, EmuValuesList(), false, 0, 0},
        {"RAM sized by a word (size 0) is refused", Ram::create, values({"abc"}), false, 0, 0},
        {"NullSpace keeps the low 8 bits", NullSpace::create, values({"0x1FF"}), true, 0x1234, 0xFF},
        {"NullSpace of 0", NullSpace::create, values({"0"}), true, 7, 0x00},
        {"NullSpace without a value", NullSpace::create, EmuValuesList(), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmuObject* obj = c.create(c.args);
        ASSERT_EQ(obj != nullptr, c.created);
        if (!obj)
            continue;
        auto* device = dynamic_cast<AddressableDevice*>(obj);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->readByte(c.readAt), c.expected);
        delete obj;
    }
}

TEST_F(MemoryFixture, SizesBeyondAnyMachineAreRefusedAndLogged)
{
    writeImage("rom.bin", 0x100, 1);
    struct Case {
        const char* what;
        EmuObject* (*create)(const EmuValuesList&);
        EmuValuesList args;
        bool created;
    };
    // 0x10000001 is one byte more than 256 MiB (268435456), the largest size a single memory may
    // have. A mapper is limited in pages instead, with 256 still accepted.
    const Case cases[] = {
        {"Ram of one byte", Ram::create, values({"1"}), true},
        {"Ram of 0 bytes", Ram::create, values({"0"}), false},
        {"Ram of -1 bytes", Ram::create, values({"-1"}), false},
        {"Ram of 2000000000 bytes", Ram::create, values({"2000000000"}), false},
        {"Ram just above 256 MiB", Ram::create, values({"0x10000001"}), false},
        {"Rom of 0x100 bytes", Rom::create, values({"rom.bin", "0x100"}), true},
        {"Rom of -1 bytes", Rom::create, values({"rom.bin", "-1"}), false},
        {"Rom of 0 bytes", Rom::create, values({"rom.bin", "0"}), false},
        {"Rom of 0x80000000 bytes", Rom::create, values({"rom.bin", "0x80000000"}), false},
        {"mapper of 256 pages", AddrSpaceMapper::create, values({"256"}), true},
        {"mapper of 0 pages", AddrSpaceMapper::create, values({"0"}), false},
        {"mapper of 2000000000 pages", AddrSpaceMapper::create, values({"2000000000"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHost::clearLog();
        EmuObject* obj = c.create(c.args);
        EXPECT_EQ(obj != nullptr, c.created);
        // All refusals share this wording, which goes on with the upper limit of the class
        // concerned.
        if (!c.created)
            EXPECT_NE(TestHost::logText().find("refused, 1 to "), std::string::npos) << TestHost::logText();
        delete obj;
    }
}

// Each object's own bound let a configuration of many large memories take gigabytes: a
// machine's memories together stay within one bound, and an object past it is not made.
TEST_F(MemoryFixture, MemoriesOfOneConfigurationShareOneBound)
{
    writeImage("rom.bin", 0x100, 1);
    // Starts the shared byte count. Memories made until endConfigAllocation add to one total,
    // whatever their class.
    startConfigAllocation();
    struct Case {
        const char* what;
        EmuObject* (*create)(const EmuValuesList&);
        EmuValuesList args;
        bool created;
    };
    // The rows depend on their order. 0x8000000 + 0x7FFFF00 is 268435200, which leaves 256 bytes:
    // 257 are refused and take nothing from the total, so the next 256 still fit exactly and one
    // byte more does not.
    const Case cases[] = {
        {"Ram of 128 MiB", Ram::create, values({"0x8000000"}), true},
        {"Rom of 128 MiB less 256 bytes", Rom::create, values({"rom.bin", "0x7FFFF00"}), true},
        {"Ram of 257 bytes passes the total", Ram::create, values({"257"}), false},
        {"Ram of 256 bytes fills it", Ram::create, values({"256"}), true},
        {"Rom of one byte more", Rom::create, values({"rom.bin", "1"}), false},
    };
    std::vector<EmuObject*> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHost::clearLog();
        EmuObject* obj = c.create(c.args);
        EXPECT_EQ(obj != nullptr, c.created);
        if (!c.created)
            EXPECT_NE(TestHost::logText().find("bytes refused, the machine's memories would take more than 268435456"),
                      std::string::npos)
                << TestHost::logText();
        // Refused rows add a null pointer, which delete accepts. The objects are kept until the
        // end so that they are all alive while the total is tested.
        made.push_back(obj);
    }
    endConfigAllocation();
    EmuObject* outside = Ram::create(values({"256"}));
    EXPECT_NE(outside, nullptr) << "objects made outside a configuration are not counted";
    made.push_back(outside);
    for (EmuObject* obj : made)
        delete obj;
}
