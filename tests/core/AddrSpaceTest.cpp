#include <gtest/gtest.h>

#include <vector>

#include "core/AddrSpace.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "host/test/TestHost.h"

namespace {

// Answers every read with the low byte of the address it was given (and a marker in the
// high nibble), records every write.
struct Probe : AddressableDevice {
    explicit Probe(uint8_t marker = 0) : marker(marker) {}
    uint8_t readByte(int addr) override
    {
        reads.push_back(addr);
        return uint8_t(marker | (addr & 0x0F));
    }
    void writeByte(int addr, uint8_t value) override { writes.push_back({addr, value}); }
    uint8_t marker;
    std::vector<int> reads;
    std::vector<std::pair<int, uint8_t>> writes;
};

// Remembers the order of writes across several devices.
struct OrderedSink : AddressableDevice {
    OrderedSink(std::vector<int>& log, int id) : log(log), id(id) {}
    void writeByte(int, uint8_t) override { log.push_back(id); }
    uint8_t readByte(int) override { return uint8_t(id); }
    std::vector<int>& log;
    int id;
};

struct AddrSpaceFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        emulation = new Emulation;
        emulation->setFrequency(16000000);
    }
    void TearDown() override { delete emulation; }

    template <class T> T* named(T* obj, const char* name)
    {
        obj->setName(name);
        return obj;
    }
    static EmuValuesList values(std::initializer_list<std::string> texts)
    {
        EmuValuesList list;
        for (const std::string& text : texts)
            list.addValue(text);
        return list;
    }
};

} // namespace

// The decoding must come out the same through the page table and the range search: every
// case is tried at addresses inside the 64 KiB page table and, shifted, above it.
TEST_F(AddrSpaceFixture, RangeChosenByStartAddressAlone)
{
    for (int base : {0, 0x10000}) {
        SCOPED_TRACE(base);
        Ram ram(0x10000);
        Probe rom(0xA0);
        AddrSpace as;
        as.addRange(base + 0, base + 0xFFFF, &ram, 0);
        as.addRange(base + 0xF000, base + 0xF7FF, &rom, 0);
        ram.writeByte(0x1234, 0x55);

        EXPECT_EQ(as.readByte(base + 0x1234), 0x55);          // the RAM below the ROM's start
        EXPECT_EQ(as.readByte(base + 0xF10C), 0xAC);          // the ROM at offset 0x10C
        EXPECT_EQ(rom.reads.back(), 0x10C);
        for (int addr : {0xF800, 0xFA00, 0xFFFF})              // hidden: unmapped, not RAM
            EXPECT_EQ(as.readByte(base + addr), 0xFF) << std::hex << addr;
        as.writeByte(base + 0xF900, 0x11);
        EXPECT_EQ(ram.readByte(0xF900), 0x00);
        as.writeByte(base + 0x2000, 0x22);
        EXPECT_EQ(ram.readByte(0x2000), 0x22);
    }
}

TEST_F(AddrSpaceFixture, DecodingCases)
{
    enum Served { None, First, Second };
    struct Case {
        const char* name;
        int first, last, offset; // the second range (the first is 0..0xFFF, offset 0)
        int addr;
        Served served;
        int deviceAddr;
    };
    const Case cases[] = {
        {"offset added to the distance from the start", 0x1800, 0x1FFF, 0x800, 0x1801, Second, 0x801},
        {"below every start is unmapped", 0x1800, 0x1FFF, 0, -5, None, 0},
        {"far negative address", 0x1800, 0x1FFF, 0, -0x10000, None, 0},
        {"inside the first range", 0x1800, 0x1FFF, 0, 0x0FF7, First, 0xFF7},
        {"gap between ranges", 0x1800, 0x1FFF, 0, 0x1000, None, 0},
        {"last below first covers nothing", 0x0800, 0x07FF, 0, 0x0800, None, 0},
        {"and still hides the earlier range", 0x0800, 0x07FF, 0, 0x0900, None, 0},
        {"the earlier range still serves below it", 0x0800, 0x07FF, 0, 0x07FF, First, 0x7FF},
        {"same start: the later one wins", 0x0000, 0x00FF, 0x300, 0x0010, Second, 0x310},
        {"same start: the rest of the earlier one is unmapped", 0x0000, 0x00FF, 0x300, 0x0100, None, 0},
        {"range starting mid-page", 0x1080, 0x10BF, 0, 0x10BF, Second, 0x3F},
        {"address just past it", 0x1080, 0x10BF, 0, 0x10C0, None, 0},
        {"range inside the first one hides its tail", 0x0400, 0x04FF, 0, 0x0600, None, 0},
    };
    for (const Case& c : cases) {
        for (int shift : {0, 0x100000}) {
            SCOPED_TRACE(std::string(c.name) + (shift ? " (above 64 KiB)" : ""));
            Probe first(0x10), second(0x20);
            AddrSpace as;
            as.addRange(shift + 0, shift + 0xFFF, &first, 0);
            as.addRange(shift + c.first, shift + c.last, &second, c.offset);
            int addr = c.addr + shift;
            uint8_t value = as.readByte(addr);
            as.writeByte(addr, 0x99);
            Probe* served = c.served == First ? &first : c.served == Second ? &second : nullptr;
            Probe* other = c.served == First ? &second : &first;
            EXPECT_TRUE(other->reads.empty() && other->writes.empty());
            if (!served) {
                EXPECT_EQ(value, 0xFF);
                EXPECT_TRUE(second.reads.empty() && second.writes.empty());
                continue;
            }
            ASSERT_EQ(served->reads.size(), 1u);
            EXPECT_EQ(served->reads[0], c.deviceAddr);
            ASSERT_EQ(served->writes.size(), 1u);
            EXPECT_EQ(served->writes[0].first, c.deviceAddr);
        }
    }
}

TEST_F(AddrSpaceFixture, SeparateReadAndWriteTables)
{
    Rom rom;
    Ram ram(0x800);
    Probe reader(0x30);
    AddrSpace as;
    as.addReadRange(0, 0x7FF, &reader, 0);
    as.addWriteRange(0, 0x7FF, &ram, 0);
    as.writeByte(0x123, 0x42);
    EXPECT_EQ(ram.readByte(0x123), 0x42);
    EXPECT_EQ(as.readByte(0x123), 0x33);
    EXPECT_TRUE(reader.writes.empty());
}

TEST_F(AddrSpaceFixture, OwnMaskAppliedBeforeDecoding)
{
    Ram ram(0x8000);
    AddrSpace* as = named(new AddrSpace, "as");
    ram.writeByte(0, 0x5A);
    as->addRange(0, 0x7FFF, &ram, 0);
    EXPECT_TRUE(as->setProperty("addrMask", values({"0x7FFF"})));
    EXPECT_EQ(as->readByte(0x8000), 0x5A);
    delete as;
}

TEST_F(AddrSpaceFixture, RangePropertiesFromConfiguration)
{
    Ram* ram = named(new Ram(0x10000), "p.ram");
    Probe* rom = named(new Probe(0x40), "p.rom");
    AddrSpace* as = named(new AddrSpace, "p.as");
    EXPECT_TRUE(as->setProperty("range", values({"p.ram", "0", "0xFFFF"})));
    EXPECT_TRUE(as->setProperty("readRange", values({"p.rom", "0xF800", "0xFFFF", "0x800"})));
    EXPECT_FALSE(as->setProperty("range", values({"p.ram", "0"})));              // no last address
    EXPECT_FALSE(as->setProperty("writeRange", values({"p.none", "0", "0xFF"}))); // no such device

    EXPECT_EQ(as->readByte(0xF801), 0x41);
    EXPECT_EQ(rom->reads.back(), 0x801); // the ROM sees 0x800 for 0xF800
    as->writeByte(0xF801, 0x77);         // writes still reach the RAM
    EXPECT_EQ(ram->readByte(0xF801), 0x77);
    EXPECT_EQ(as->readByte(0x0100), 0x00);
    delete as;
    delete rom;
    delete ram;
}

TEST_F(AddrSpaceFixture, InPlaceMemoryFollowsLaterMaskAndTag)
{
    // A RAM read in place must still honour properties set after the range line.
    Ram* ram = named(new Ram(0x4000), "ram");
    AddrSpace as;
    as.addRange(0, 0xFFFF, ram, 0);
    ram->writeByte(0x0123, 0x12);
    EXPECT_EQ(as.readByte(0xC123), 0xFF); // beyond the RAM's size, no mask yet
    int tag = -1;
    as.readByteEx(0x0123, tag);
    EXPECT_EQ(tag, 0);

    EXPECT_TRUE(ram->setProperty("addrMask", values({"0x3FFF"})));
    EXPECT_TRUE(ram->setProperty("tag", values({"2"})));
    EXPECT_EQ(as.readByteEx(0xC123, tag), 0x12);
    EXPECT_EQ(tag, 2);
    as.writeByteEx(0x4001, 0x34, tag);
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(ram->readByte(0x0001), 0x34);
    delete ram;
}

TEST_F(AddrSpaceFixture, TagsReportTheDeviceThatServed)
{
    Ram* ram = named(new Ram(0x100), "ram");
    ram->setProperty("tag", values({"2"}));
    Rom rom;
    AddrSpace as;
    as.addRange(0, 0xFF, ram, 0);
    as.addRange(0x100, 0x1FF, &rom, 0);
    int tag = -1;
    as.readByteEx(0x10, tag);
    EXPECT_EQ(tag, 2);
    as.readByteEx(0x110, tag);
    EXPECT_EQ(tag, 0);
    as.readByteEx(0x5000, tag); // unmapped
    EXPECT_EQ(tag, 0);
    delete ram;
}

TEST_F(AddrSpaceFixture, MapperSwitchesWholePages)
{
    Probe page0(0x10), page1(0x20);
    AddrSpaceMapper* mapper = named(new AddrSpaceMapper(4), "mapper");
    mapper->initConnections();
    mapper->attachPage(0, &page0);
    mapper->attachPage(1, &page1);
    mapper->attachPage(4, &page1); // outside the table: nothing

    EXPECT_EQ(mapper->readByte(0x1235), 0x15);
    EXPECT_EQ(page0.reads.back(), 0x1235); // address unchanged
    mapper->setCurPage(1);
    EXPECT_EQ(mapper->readByte(3), 0x23);
    mapper->setCurPage(2);
    EXPECT_EQ(mapper->readByte(3), 0xFF);
    mapper->writeByte(3, 1); // dropped
    for (int page : {4, -1}) {
        mapper->setCurPage(page);
        EXPECT_EQ(mapper->getCurPage(), 2);
    }
    mapper->getInputByName("page")->setValue(1u);
    EXPECT_EQ(mapper->getCurPage(), 1);
    mapper->getInputByName("page")->setValue(9u);
    EXPECT_EQ(mapper->getCurPage(), 1);
    mapper->reset();
    EXPECT_EQ(mapper->getCurPage(), 0);
    mapper->writeByte(7, 0x66);
    ASSERT_EQ(page0.writes.size(), 1u);
    EXPECT_EQ(page0.writes[0], std::make_pair(7, uint8_t(0x66)));
    EXPECT_TRUE(page1.writes.empty());

    // The "page" property: index and device; an index outside the table or a name that
    // is no device is refused with a log line.
    Probe* page3 = named(new Probe(0x30), "page3");
    EXPECT_TRUE(mapper->setProperty("page", values({"3", "page3"})));
    TestHost::clearLog();
    EXPECT_FALSE(mapper->setProperty("page", values({"7", "page3"})));
    EXPECT_NE(TestHost::logText().find("Page 7 refused, 0 to 3 expected"), std::string::npos) << TestHost::logText();
    EXPECT_FALSE(mapper->setProperty("page", values({"2", "nosuch"})));
    EXPECT_NE(TestHost::logText().find("Object nosuch not found, expected AddressableDevice"), std::string::npos);
    EXPECT_FALSE(mapper->setProperty("page", EmuValuesList()));
    mapper->setCurPage(3);
    EXPECT_EQ(mapper->readByte(1), 0x31);
    // Its own mask is accepted and ignored.
    EXPECT_TRUE(mapper->setProperty("addrMask", values({"0xFF"})));
    EXPECT_EQ(mapper->readByte(0x101), 0x31);
    EXPECT_EQ(page3->reads.back(), 0x101);
    delete mapper;
    delete page3;
}

TEST_F(AddrSpaceFixture, ShifterInverterAndWriteSplitter)
{
    Probe target(0x50);
    AddrSpaceShifter shifter(&target, 1);
    shifter.readByte(0x8001);
    EXPECT_EQ(target.reads.back(), 0x4000);
    shifter.writeByte(-4, 0);
    EXPECT_EQ(target.writes.back().first, -2); // arithmetic shift
    AddrSpaceShifter wrapped(&target, 33);      // the count is taken modulo 32
    wrapped.readByte(0x10);
    EXPECT_EQ(target.reads.back(), 0x8);

    // An inverter in front of a 16 KiB RAM with a mask maps 0 to its last byte.
    Ram* ram = named(new Ram(0x4000), "ram16");
    ram->setProperty("addrMask", values({"0x3FFF"}));
    AddrSpaceInverter inverter(ram);
    inverter.writeByte(0, 0xAB);
    EXPECT_EQ(ram->readByte(0x3FFF), 0xAB);
    EXPECT_EQ(inverter.readByte(0x3FFF), ram->readByte(0));
    Ram unmasked(0x4000);
    AddrSpaceInverter negative(&unmasked);
    EXPECT_EQ(negative.readByte(0), 0xFF); // ~0 is -1: outside the RAM

    std::vector<int> order;
    OrderedSink first(order, 1), second(order, 2);
    AddrSpaceWriteSplitter splitter(&first, &second);
    splitter.writeByte(5, 9);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(splitter.readByte(5), 1);
    EXPECT_EQ(order.size(), 2u); // reads never reach either sink's write side
    delete ram;
}

TEST_F(AddrSpaceFixture, CreateFunctionsReadTheirArguments)
{
    Probe* dev = named(new Probe, "dev");
    struct Case {
        const char* what;
        EmuObject* (*create)(const EmuValuesList&);
        EmuValuesList args;
        bool created;
    };
    const Case cases[] = {
        {"AddrSpace without arguments", AddrSpace::create, EmuValuesList(), true},
        {"mapper with a page count", AddrSpaceMapper::create, values({"4"}), true},
        {"mapper without a page count", AddrSpaceMapper::create, EmuValuesList(), false},
        {"mapper with a negative page count", AddrSpaceMapper::create, values({"-2"}), false},
        {"shifter", AddrSpaceShifter::create, values({"dev", "2"}), true},
        {"shifter without a shift", AddrSpaceShifter::create, values({"dev"}), false},
        {"shifter naming nothing", AddrSpaceShifter::create, values({"nothing", "2"}), false},
        {"inverter", AddrSpaceInverter::create, values({"dev"}), true},
        {"inverter naming nothing", AddrSpaceInverter::create, values({"nothing"}), false},
        {"write splitter", AddrSpaceWriteSplitter::create, values({"dev", "dev"}), true},
        {"write splitter with one device", AddrSpaceWriteSplitter::create, values({"dev"}), false},
    };
    for (const Case& c : cases) {
        EmuObject* obj = c.create(c.args);
        EXPECT_EQ(obj != nullptr, c.created) << c.what;
        delete obj;
    }
    auto* as = static_cast<AddrSpace*>(AddrSpace::create(EmuValuesList()));
    EXPECT_EQ(as->readByte(0x1234), 0xFF);
    delete as;
    delete dev;
}

// Whatever shortcut the address space takes, it must decode exactly as the ordered range
// search does. Random tables of RAMs (masked or not, some on odd offsets) and plain devices,
// compared at every address against a direct reading of the rules.
TEST_F(AddrSpaceFixture, RandomTablesDecodeAsTheRangeSearch)
{
    struct Range {
        int first, last, offset;
        AddressableDevice* device;
    };
    uint32_t seed = 12345;
    auto random = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<Ram*> rams;
        std::vector<Range> table; // in the order the rules keep it
        AddrSpace as;
        Probe probe(0x70);
        int nRanges = 1 + random(8);
        for (int r = 0; r < nRanges; ++r) {
            AddressableDevice* device = &probe;
            if (random(3) != 0) {
                Ram* ram = new Ram(unsigned(0x100 << random(9)));
                for (unsigned i = 0; i < ram->getSize(); ++i)
                    ram->writeByte(int(i), uint8_t(i * 7 + unsigned(r)));
                if (random(2))
                    ram->setProperty("addrMask", values({std::to_string(ram->getSize() - 1)}));
                if (random(2))
                    ram->setProperty("tag", values({std::to_string(1 + r)}));
                rams.push_back(ram);
                device = ram;
            }
            // Starts and ends on, or a byte or two beside, page boundaries, where the
            // shortcuts have their edges; now and then anywhere.
            static const int c_edges[] = {0, 0, 1, 2, -1, -2};
            int first = random(5) == 0 ? random(0x10000) : random(0x100) * 0x100 + c_edges[random(6)];
            int last = first + random(0x40) * 0x100 + 0xFF + c_edges[random(6)];
            if (random(8) == 0)
                last = first - 1 - random(0x200); // covers nothing, hides what follows
            int offset = random(3) == 0 ? random(0x1000) : 0;
            as.addRange(first, last, device, offset);
            size_t pos = 0;
            while (pos < table.size() && table[pos].first <= first)
                ++pos;
            table.insert(table.begin() + long(pos), Range{first, last, offset, device});
        }
        auto reference = [&](int a, int& tag) -> int {
            size_t i = 0;
            while (i < table.size() && table[i].first <= a)
                ++i;
            tag = 0;
            if (i == 0)
                return 0xFF;
            const Range& r = table[i - 1];
            if (a - r.first >= r.last - r.first + 1)
                return 0xFF;
            return r.device->readByteEx(a - r.first + r.offset, tag);
        };
        int mismatches = 0;
        for (int a = -2; a < 0x10100 && mismatches < 5; ++a) {
            int expectedTag = 0, tag = -1;
            int expected = reference(a, expectedTag);
            int got = as.readByteEx(a, tag);
            if (got != expected || tag != expectedTag) {
                ++mismatches;
                ADD_FAILURE() << std::hex << "address " << a << ": read " << got << " tag " << tag
                              << ", expected " << expected << " tag " << expectedTag;
            }
        }
        // Writes land where the search says: write through the space, read back directly.
        for (int k = 0; k < 2000; ++k) {
            int a = random(0x10000);
            uint8_t value = uint8_t(random(256));
            as.writeByte(a, value);
            size_t i = 0;
            while (i < table.size() && table[i].first <= a)
                ++i;
            if (i == 0 || a - table[i - 1].first > table[i - 1].last - table[i - 1].first)
                continue;
            const Range& r = table[i - 1];
            if (r.device == &probe)
                continue;
            auto* ram = static_cast<Ram*>(r.device);
            int deviceAddr = a - r.first + r.offset;
            int p = ram->getAddrMask() ? int(unsigned(deviceAddr) & ram->getAddrMask()) : deviceAddr;
            if (unsigned(p) < ram->getSize()) {
                EXPECT_EQ(ram->getDataPtr()[p], value) << std::hex << a;
            }
        }
        for (Ram* ram : rams)
            delete ram;
    }
}

// A selector seen through: the space reaches the selected memory in place (the processor's
// pages too), through a plain space behind it as well, and follows every new selection.
TEST_F(AddrSpaceFixture, SeenThroughSelectorFollowsItsSelection)
{
    Ram ram0(0x4000), ram1(0x4000);
    ram0.getDataPtr()[0x123] = 0x11;
    ram1.getDataPtr()[0x123] = 0x22;
    AddrSpace readRam0WriteRam1;
    readRam0WriteRam1.addReadRange(0x0000, 0x3FFF, &ram0, 0);
    readRam0WriteRam1.addWriteRange(0x0000, 0x3FFF, &ram1, 0);
    AddrSpaceMapper mapper(3);
    mapper.attachPage(0, &ram0);
    mapper.attachPage(1, &ram1);
    mapper.attachPage(2, &readRam0WriteRam1);
    mapper.setSeenThrough(true);
    AddrSpace space;
    space.addRange(0x8000, 0xBFFF, &mapper, 0);

    EXPECT_EQ(space.readByte(0x8123), 0x11);
    EXPECT_EQ(space.getDirectReadPages()[0x81], ram0.getDataPtr() + 0x100);
    mapper.setCurPage(1);
    EXPECT_EQ(space.getDirectReadPages()[0x81], nullptr); // waits for the rebuild
    EXPECT_EQ(space.readByte(0x8123), 0x22);
    EXPECT_EQ(space.getDirectReadPages()[0x81], ram1.getDataPtr() + 0x100);
    mapper.setCurPage(2);
    EXPECT_EQ(space.readByte(0x8123), 0x11);
    space.writeByte(0x8124, 0x33);
    EXPECT_EQ(ram1.getDataPtr()[0x124], 0x33);
    EXPECT_EQ(ram0.getDataPtr()[0x124], 0x00);
    EXPECT_EQ(space.getDirectWritePages()[0x81], ram1.getDataPtr() + 0x100);

    // Not seen through, the selector is asked on every access.
    AddrSpaceMapper plainMapper(2);
    plainMapper.setSeenThrough(false);
    plainMapper.attachPage(0, &ram0);
    AddrSpace space2;
    space2.addRange(0x0000, 0x3FFF, &plainMapper, 0);
    EXPECT_EQ(space2.readByte(0x0123), 0x11);
    EXPECT_EQ(space2.getDirectReadPages()[0x01], nullptr);
}

TEST_F(AddrSpaceFixture, TwoSelectorsSeenThroughKeepTheirSelectionsApart)
{
    Ram ram0(0x4000), ram1(0x4000), ram2(0x4000), ram3(0x4000);
    Ram* rams[] = {&ram0, &ram1, &ram2, &ram3};
    for (int i = 0; i < 4; i++)
        rams[i]->getDataPtr()[0x10] = uint8_t(0xA0 + i);
    // Page 2 of the first selector is page 0's memory again: a switch between them changes
    // the page but not what is seen.
    AddrSpaceMapper low(3), high(2);
    low.attachPage(0, &ram0);
    low.attachPage(1, &ram1);
    low.attachPage(2, &ram0);
    high.attachPage(0, &ram2);
    high.attachPage(1, &ram3);
    AddrSpace space;
    space.addRange(0x0000, 0x3FFF, &low, 0);
    space.addRange(0x4000, 0x7FFF, &high, 0);
    struct Case { int lowPage, highPage; Ram* lowRam; Ram* highRam; } cases[] = {
        {0, 0, &ram0, &ram2}, {2, 0, &ram0, &ram2}, {1, 0, &ram1, &ram2}, {1, 1, &ram1, &ram3},
        {2, 1, &ram0, &ram3}, {0, 1, &ram0, &ram3}, {1, 0, &ram1, &ram2}, {2, 0, &ram0, &ram2},
        {2, 1, &ram0, &ram3}, {1, 1, &ram1, &ram3},
    };
    for (const Case& c : cases) {
        low.setCurPage(c.lowPage);
        high.setCurPage(c.highPage);
        EXPECT_EQ(space.readByte(0x0010), c.lowRam->getDataPtr()[0x10]) << c.lowPage << c.highPage;
        EXPECT_EQ(space.readByte(0x4010), c.highRam->getDataPtr()[0x10]) << c.lowPage << c.highPage;
        EXPECT_EQ(space.getDirectReadPages()[0x00], c.lowRam->getDataPtr()) << c.lowPage << c.highPage;
        EXPECT_EQ(space.getDirectReadPages()[0x40], c.highRam->getDataPtr()) << c.lowPage << c.highPage;
    }
}

// A page shared by memory and registers: its memory bytes are offered for reading in place,
// byte by byte and through the selector's current page, its register bytes never.
TEST_F(AddrSpaceFixture, SplitPageOffersItsMemoryBytesAlone)
{
    Ram ram0(0x100), ram1(0x100);
    ram0.getDataPtr()[0x10] = 0x11;
    ram1.getDataPtr()[0x10] = 0x22;
    Probe registers(0xA0);
    AddrSpaceMapper mapper(2);
    mapper.attachPage(0, &ram0);
    mapper.attachPage(1, &ram1);
    AddrSpace space;
    space.addRange(0xFF00, 0xFFDF, &mapper, 0);
    space.addRange(0xFFE0, 0xFFFF, &registers, 0);
    EXPECT_EQ(space.getSplitReadByte(0xFF10), nullptr); // waits for the first build

    EXPECT_EQ(space.readByte(0xFF10), 0x11);
    EXPECT_EQ(space.getDirectReadPages()[0xFF], nullptr);
    EXPECT_EQ(space.getSplitReadByte(0xFF10), ram0.getDataPtr() + 0x10);
    EXPECT_EQ(space.getSplitReadByte(0xFFDF), ram0.getDataPtr() + 0xDF);
    EXPECT_EQ(space.getSplitReadByte(0xFFE0), nullptr);
    EXPECT_EQ(space.getSplitReadByte(0xFE10), nullptr); // a page not split
    mapper.setCurPage(1);
    EXPECT_EQ(space.readByte(0xFF10), 0x22);
    EXPECT_EQ(space.getSplitReadByte(0xFF10), ram1.getDataPtr() + 0x10);
    EXPECT_EQ(space.readByte(0xFFE1), 0xA1);
    EXPECT_EQ(registers.reads, std::vector<int>{0x01});
}

// A split page's RAM bytes are offered for reading and writing, through the selector's
// current page; a byte mapped for reading alone only for reading, a register byte never.
// Once both selections are met, the offer follows each switch with no access in between.
TEST_F(AddrSpaceFixture, SplitPageOffersRamBytesForWritingThroughTheSelection)
{
    Ram ram0(0x100), ram1(0x100);
    Ram readOnly(0x100);
    Probe registers(0xA0);
    AddrSpaceMapper mapper(2);
    mapper.attachPage(0, &ram0);
    mapper.attachPage(1, &ram1);
    AddrSpace space;
    space.addRange(0xFF00, 0xFFBF, &mapper, 0);
    space.addReadRange(0xFFC0, 0xFFDF, &readOnly, 0);
    space.addRange(0xFFE0, 0xFFFF, &registers, 0);
    EXPECT_EQ(space.getSplitWriteByte(0xFF10), nullptr); // waits for the first build
    space.readByte(0);
    mapper.setCurPage(1); // a selection's tables are built on its first access
    space.readByte(0);

    struct Case {
        int page;
        unsigned addr;
        const uint8_t* read;
        const uint8_t* write;
    };
    const Case cases[] = {
        {0, 0xFF10, ram0.getDataPtr() + 0x10, ram0.getDataPtr() + 0x10},
        {0, 0xFFBF, ram0.getDataPtr() + 0xBF, ram0.getDataPtr() + 0xBF},
        {0, 0xFFC5, readOnly.getDataPtr() + 0x05, nullptr},
        {0, 0xFFE0, nullptr, nullptr},
        {1, 0xFF10, ram1.getDataPtr() + 0x10, ram1.getDataPtr() + 0x10},
        {1, 0xFFFF, nullptr, nullptr},
        {0, 0xFF00, ram0.getDataPtr(), ram0.getDataPtr()},
        {1, 0xFE10, nullptr, nullptr}, // a page not split
    };
    for (const Case& c : cases) {
        mapper.setCurPage(c.page);
        EXPECT_EQ(space.getSplitReadByte(c.addr), c.read) << c.page << " " << std::hex << c.addr;
        EXPECT_EQ(space.getSplitWriteByte(c.addr), c.write) << c.page << " " << std::hex << c.addr;
    }
    EXPECT_TRUE(registers.reads.empty());
    EXPECT_TRUE(registers.writes.empty());
}

// Code beside registers is fetched in place from the longest run of one memory in its page
// (through the selector's current page): an opcode whose two following bytes are in that
// run gets the run's page pointer, which reads the bytes the split tables offer; any other,
// none. A run broken by another memory or too short for an instruction is no run.
TEST_F(AddrSpaceFixture, SplitPageOffersItsLongestMemoryRunForCode)
{
    Ram ramA(0x10000), ramB(0x10000);
    Probe registers(0xA0);
    struct Range {
        int first, last;
        AddressableDevice* device;
        int offset;
    };
    struct Map {
        const char* name;
        std::vector<Range> ranges;
        std::vector<std::pair<unsigned, bool>> opcodes; // address, whether in the run
    };
    const Map maps[] = {
        {"RAM below registers",
         {{0xFF00, 0xFFDF, &ramA, 0xFF00}, {0xFFE0, 0xFFFF, &registers, 0}},
         {{0xFF00, true}, {0xFFC0, true}, {0xFFDD, true}, {0xFFDE, false}, {0xFFDF, false}, {0xFFE0, false},
          {0xFE10, false}}},
        {"RAM above registers, from the memory's start",
         {{0xFF00, 0xFF0F, &registers, 0}, {0xFF10, 0xFFFF, &ramA, 0}},
         {{0xFF0F, false}, {0xFF10, true}, {0xFFFD, true}, {0xFFFE, false}}},
        {"two runs, the longer one taken",
         {{0xFF00, 0xFF3F, &ramA, 0}, {0xFF40, 0xFF4F, &registers, 0}, {0xFF50, 0xFFFF, &ramA, 0x1000}},
         {{0xFF10, false}, {0xFF50, true}, {0xFFFD, true}}},
        {"two memories side by side",
         {{0xFF00, 0xFF7F, &ramA, 0}, {0xFF80, 0xFFEF, &ramB, 0}, {0xFFF0, 0xFFFF, &registers, 0}},
         {{0xFF00, true}, {0xFF7D, true}, {0xFF7E, false}, {0xFF90, false}}},
        {"two bytes of memory", {{0xFF00, 0xFFFD, &registers, 0}, {0xFFFE, 0xFFFF, &ramA, 0}}, {{0xFFFE, false}}},
    };
    for (const Map& map : maps) {
        AddrSpace space;
        for (const Range& r : map.ranges)
            space.addRange(r.first, r.last, r.device, r.offset);
        space.readByte(0);
        for (const auto& [addr, inRun] : map.opcodes) {
            const uint8_t* page = space.getSplitCodePage(addr);
            if (!inRun) {
                EXPECT_EQ(page, nullptr) << map.name << " " << std::hex << addr;
                continue;
            }
            ASSERT_NE(page, nullptr) << map.name << " " << std::hex << addr;
            for (unsigned a = addr; a < addr + 3; a++)
                EXPECT_EQ(page + (a & 0xFF), space.getSplitReadByte(a)) << map.name << " " << std::hex << a;
        }
    }
    EXPECT_TRUE(registers.reads.empty());

    // Through a selector: the run of the current page.
    Ram page0(0x100), page1(0x100);
    AddrSpaceMapper mapper(2);
    mapper.attachPage(0, &page0);
    mapper.attachPage(1, &page1);
    AddrSpace space;
    space.addRange(0xFF00, 0xFFDF, &mapper, 0);
    space.addRange(0xFFE0, 0xFFFF, &registers, 0);
    EXPECT_EQ(space.getSplitCodePage(0xFFC0), nullptr); // waits for the first build
    space.readByte(0);
    EXPECT_EQ(space.getSplitCodePage(0xFFC0) + 0xC0, page0.getDataPtr() + 0xC0);
    mapper.setCurPage(1);
    space.readByte(0);
    EXPECT_EQ(space.getSplitCodePage(0xFFC0) + 0xC0, page1.getDataPtr() + 0xC0);
}

// A selector seen through by one space alone hands that space its page's tables directly
// on a switch; a second space that comes to see through it, and then goes, must each time
// leave every space following every switch, with no access in between.
TEST_F(AddrSpaceFixture, SwitchReachesEverySpaceSeeingThrough)
{
    Ram ram0(0x100), ram1(0x100);
    ram0.getDataPtr()[0x10] = 0xA0;
    ram1.getDataPtr()[0x10] = 0xA1;
    AddrSpaceMapper mapper(2);
    mapper.attachPage(0, &ram0);
    mapper.attachPage(1, &ram1);
    // The users' slots outlive the spaces, which write them when they go.
    uint8_t* const* firstPages = nullptr;
    uint8_t* const* secondPages = nullptr;
    AddrSpace first;
    first.addRange(0x0000, 0x00FF, &mapper, 0);
    first.attachDirectPageUser(&firstPages, nullptr, false);
    auto meetBoth = [&mapper](AddrSpace& space) {
        for (int page : {1, 0}) {
            mapper.setCurPage(page);
            space.readByte(0x10);
        }
    };
    meetBoth(first);
    // slots: where each space's user keeps its in-place pages.
    auto expectPages = [&mapper](const char* when, const std::vector<uint8_t* const**>& slots) {
        for (int page : {1, 0, 1, 0}) {
            mapper.setCurPage(page);
            for (size_t i = 0; i < slots.size(); i++) {
                uint8_t* const* pages = *slots[i];
                ASSERT_NE(pages[0x00], nullptr) << when << " space " << i << " page " << page;
                EXPECT_EQ(pages[0x00][0x10], 0xA0 + page) << when << " space " << i << " page " << page;
            }
        }
    };
    expectPages("alone", {&firstPages});
    {
        AddrSpace second;
        second.addRange(0x0000, 0x00FF, &mapper, 0);
        second.attachDirectPageUser(&secondPages, nullptr, false);
        meetBoth(second);
        expectPages("with a second space", {&firstPages, &secondPages});
    }
    expectPages("after the second went", {&firstPages});
    // A page given another memory drops the tables kept; the next access builds them anew.
    Ram ram2(0x100);
    ram2.getDataPtr()[0x10] = 0xA2;
    mapper.attachPage(1, &ram2);
    mapper.setCurPage(1);
    EXPECT_EQ(first.readByte(0x10), 0xA2);
    EXPECT_EQ(firstPages[0x00][0x10], 0xA2);
}

// Each selection of the selectors seen through keeps its tables: switching back to one met
// before hands the user (a processor's page pointers) that selection's pages at once, with
// no access in between; every combination of two selectors decodes its own memories.
TEST_F(AddrSpaceFixture, SeenThroughSwitchHandsUsersTheSelectionsPages)
{
    Ram ram0(0x4000), ram1(0x4000), ram2(0x4000), ram3(0x4000);
    Ram* rams[] = {&ram0, &ram1, &ram2, &ram3};
    for (int i = 0; i < 4; i++)
        rams[i]->getDataPtr()[0x10] = uint8_t(0xA0 + i);
    AddrSpaceMapper low(2), high(2);
    low.attachPage(0, &ram0);
    low.attachPage(1, &ram1);
    high.attachPage(0, &ram2);
    high.attachPage(1, &ram3);
    low.setSeenThrough(true);
    high.setSeenThrough(true);
    // The user's slots outlive the space, which writes them when it goes.
    uint8_t* const* readPages = nullptr;
    uint8_t* const* writePages = nullptr;
    AddrSpace space;
    space.addRange(0x0000, 0x3FFF, &low, 0);
    space.addRange(0x4000, 0x7FFF, &high, 0);
    space.attachDirectPageUser(&readPages, &writePages, false);

    struct Case {
        int lowPage, highPage;
        uint8_t atLow, atHigh;
    };
    const Case cases[] = {{0, 0, 0xA0, 0xA2}, {1, 0, 0xA1, 0xA2}, {1, 1, 0xA1, 0xA3}, {0, 1, 0xA0, 0xA3}};
    for (int pass = 0; pass < 2; pass++)
        for (const Case& c : cases) {
            low.setCurPage(c.lowPage);
            high.setCurPage(c.highPage);
            if (pass == 1) {
                // Met before: in place before any access.
                ASSERT_NE(readPages[0x00], nullptr) << c.lowPage << c.highPage;
                EXPECT_EQ(readPages[0x00][0x10], c.atLow);
                EXPECT_EQ(readPages[0x40][0x10], c.atHigh);
                EXPECT_EQ(writePages[0x40], rams[2 + c.highPage]->getDataPtr());
            }
            EXPECT_EQ(space.readByte(0x0010), c.atLow) << pass << c.lowPage << c.highPage;
            EXPECT_EQ(space.readByte(0x4010), c.atHigh) << pass << c.lowPage << c.highPage;
            EXPECT_EQ(readPages, space.getDirectReadPages());
        }

    // A page given another memory after its tables were made: the next selection of it
    // decodes the new one.
    Ram other(0x4000);
    other.getDataPtr()[0x10] = 0xEE;
    low.setCurPage(0);
    low.attachPage(1, &other);
    low.setCurPage(1);
    EXPECT_EQ(space.readByte(0x0010), 0xEE);
    EXPECT_EQ(readPages[0x00], other.getDataPtr());

    // A selector that goes away leaves the space decoding, its own pages rebuilt.
    {
        AddrSpaceMapper gone(2);
        gone.attachPage(0, &ram3);
        gone.setSeenThrough(true);
        space.addRange(0x8000, 0xBFFF, &gone, 0);
        EXPECT_EQ(space.readByte(0x8010), 0xA3);
    }
    space.addRange(0x8000, 0xBFFF, &ram2, 0);
    EXPECT_EQ(space.readByte(0x8010), 0xA2);
}

// The user's page pointers of a space that goes away point at pages without any memory.
TEST_F(AddrSpaceFixture, DirectPageUserOfADestroyedSpaceKeepsNoPages)
{
    Ram ram(0x10000);
    uint8_t* const* readPages = nullptr;
    uint8_t* const* writePages = nullptr;
    {
        AddrSpace space;
        space.addRange(0x0000, 0xFFFF, &ram, 0);
        space.attachDirectPageUser(&readPages, &writePages, false);
        space.readByte(0);
        EXPECT_EQ(readPages[0x12], ram.getDataPtr() + 0x1200);
    }
    for (int page = 0; page < 0x100; page++) {
        EXPECT_EQ(readPages[page], nullptr);
        EXPECT_EQ(writePages[page], nullptr);
    }
}
