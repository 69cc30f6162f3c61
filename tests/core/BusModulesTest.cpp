// The generic bus modules: Register latching and defaults, PageSelector beyond the
// mapper's pages, Splitter read modes, Translator shifts and masks, PeriodicInt8080
// period and phase.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AddrSpace.h"
#include "core/BusModules.h"
#include "core/ObjectFactory.h"
#include "cpu/Cpu8080.h"
#include "tests/support/EmulationFixture.h"

namespace {

// Packs literal strings into the list type that both setProperty and createObject take. An empty
// initializer list gives an empty list, which the tests use for "no value".
EmuValuesList values(std::initializer_list<std::string> texts)
{
    EmuValuesList list;
    for (const std::string& text : texts)
        list.addValue(text);
    return list;
}

// Builds an object by its registered class name, the way a configuration would. The result is null
// both when the factory returns nothing and when the object is not a T, so refused creations are
// checked against nullptr. The caller owns the pointer and wraps it in a unique_ptr.
template <class T>
T* create(const char* className, std::initializer_list<std::string> args = {})
{
    return dynamic_cast<T*>(ObjectFactory::get()->createObject(className, values(args)));
}

// Records what reaches its input "in".
struct SignalProbe : EmuObject {
    SignalProbe()
    {
        // The callback captures this, so the probe must stay at the same address for as long as
        // something is connected to it.
        registerInput("in", EmuInputCallback([this](unsigned v) { received.push_back(v); }));
    }
    std::vector<unsigned> received;
};

// Answers reads with a fixed byte, records writes (with a shared order log).
struct Probe : AddressableDevice {
    // The order log is optional: without one the probe only fills its own lists, as in the
    // Translator test. With one, several probes append their ids to the same vector, which shows
    // the sequence of writes across devices.
    Probe(std::vector<int>* order = nullptr, int id = 0) : order(order), id(id) {}
    uint8_t readByte(int addr) override
    {
        reads.push_back(addr);
        return readValue;
    }
    void writeByte(int addr, uint8_t value) override
    {
        writes.push_back({addr, value});
        if (order)
            order->push_back(id);
    }
    std::vector<int>* order;
    int id;
    uint8_t readValue = 0;
    std::vector<int> reads;
    std::vector<std::pair<int, uint8_t>> writes;
};

using BusModules = EmulationFixture;

TEST_F(BusModules, RegisterDefaultsAndLatching)
{
    struct Case
    {
        const char* latching;
        uint8_t readAfterReset, readAfterWrite;
    };
    // Without latching a read returns the input side, so it stays at defaultInput 0xFF even after
    // a write. With latching it returns the output value: 0x10 after reset, then the written 0x20.
    const Case cases[] = {{"no", 0xFF, 0xFF}, {"yes", 0x10, 0x20}};
    for (const Case& c : cases) {
        std::unique_ptr<Register> reg(create<Register>("Register"));
        SignalProbe probe;
        ASSERT_TRUE(reg->connect("output", &probe, "in"));
        ASSERT_TRUE(reg->setProperty("defaultInput", values({"0xFF"})));
        ASSERT_TRUE(reg->setProperty("defaultOutput", values({"0x10"})));
        ASSERT_TRUE(reg->setProperty("latching", values({c.latching})));
        // Reset is what drives defaultOutput. The probe is already connected and expects exactly
        // one 0x10 ahead of the two writes, so setting the properties must not send anything by
        // itself.
        reg->reset();
        EXPECT_EQ(reg->readByte(0), c.readAfterReset) << c.latching;
        reg->writeByte(7, 0x20);
        reg->writeByte(7, 0x20); // an unchanged value is driven again
        // The writes go to address 7 and the reads to 0 and 3: the register ignores the address.
        EXPECT_EQ(reg->readByte(3), c.readAfterWrite) << c.latching;
        EXPECT_EQ(probe.received, (std::vector<unsigned>{0x10, 0x20, 0x20})) << c.latching;
    }
}

TEST_F(BusModules, RegisterInputsAndRefusedWords)
{
    std::unique_ptr<Register> reg(create<Register>("Register"));
    EmuInput* input = reg->getInputByName("input");
    EmuInput* inputBit = reg->getInputByName("inputBit");
    ASSERT_TRUE(input && inputBit);
    input->setValue(0x1A5u);
    EXPECT_EQ(reg->readByte(0), 0xA5); // the low 8 bits
    struct Case
    {
        int index;
        unsigned value;
        uint8_t read;
    };
    // The cases build on each other, starting from 0xA5, so their order matters. Setting bit 3
    // gives 0xAD; the value 2 has a clear low bit, so it clears bit 3 again; clearing bit 0 gives
    // 0xA4. Indexes 8 and -1 lie outside the byte and change nothing, and clearing bit 7 leaves
    // 0x24.
    const Case bits[] = {{3, 1, 0xAD}, {3, 2, 0xA5}, {0, 0, 0xA4}, {8, 1, 0xA4}, {-1, 1, 0xA4}, {7, 0, 0x24}};
    for (const Case& c : bits) {
        inputBit->setValue(c.index, c.value);
        EXPECT_EQ(reg->readByte(0), c.read) << "bit " << c.index << " value " << c.value;
    }
    // Only a refused word returns false here; an empty list for defaultInput is accepted.
    EXPECT_FALSE(reg->setProperty("latching", values({"true"})));
    EXPECT_TRUE(reg->setProperty("defaultInput", values({})));
}

TEST_F(BusModules, PageSelectorPagesOutOfRange)
{
    AddrSpaceMapper mapper(8);
    // The selector's "mapper" property finds its target by this name, so the name has to be set
    // before the property.
    mapper.setName("mapper");
    std::unique_ptr<PageSelector> selector(create<PageSelector>("PageSelector"));
    selector->writeByte(0, 3); // before the mapper is set: only stored
    EXPECT_EQ(selector->readByte(0), 3);
    EXPECT_FALSE(selector->setProperty("mapper", values({"noSuchMapper"})));
    ASSERT_TRUE(selector->setProperty("mapper", values({"mapper"})));
    struct Case
    {
        uint8_t written;
        int page;
    };
    // With 8 pages the valid numbers are 0 to 7. Writing 9 leaves the mapper on page 5 from the
    // case before, and 0xFF leaves it on 7, yet the selector still reads back the byte that was
    // written. Reordering the cases changes the expected pages.
    const Case cases[] = {{5, 5}, {9, 5}, {7, 7}, {0xFF, 7}, {0, 0}};
    for (const Case& c : cases) {
        selector->writeByte(0x1234, c.written);
        EXPECT_EQ(mapper.getCurPage(), c.page) << int(c.written);
        EXPECT_EQ(selector->readByte(0), c.written);
    }
}

TEST_F(BusModules, SplitterWritesInOrderAndReadModes)
{
    std::vector<int> order;
    Probe first(&order, 1), second(&order, 2);
    first.setName("first");
    second.setName("second");
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> properties;
        uint8_t read;
    };
    // The modes in rising precedence: 0xFF when nothing is set, then readValue, and
    // readLastWritten over readValue, which returns the 0x42 just written instead of 0x5A.
    const Case cases[] = {
        {{}, 0xFF},
        {{{"readValue", "0x5A"}}, 0x5A},
        {{{"readValue", "0x5A"}, {"readLastWritten", "yes"}}, 0x42},
    };
    for (const Case& c : cases) {
        // Both probes outlive the loop and share this log; without clearing it the second case
        // would see 2, 1, 2, 1.
        order.clear();
        std::unique_ptr<Splitter> splitter(create<Splitter>("Splitter"));
        // Attached in the reverse of the id order, so the expected {2, 1} shows that writes follow
        // the order of attachment.
        ASSERT_TRUE(splitter->setProperty("device", values({"second"})));
        ASSERT_TRUE(splitter->setProperty("device", values({"first"})));
        for (const auto& p : c.properties)
            ASSERT_TRUE(splitter->setProperty(p.first, values({p.second})));
        splitter->writeByte(0x77, 0x42);
        EXPECT_EQ(order, (std::vector<int>{2, 1}));
        EXPECT_EQ(splitter->readByte(0x77), c.read);
    }
    EXPECT_EQ(first.writes.back(), (std::pair<int, uint8_t>{0x77, 0x42}));
    EXPECT_TRUE(first.reads.empty() && second.reads.empty()); // the devices are never read
    std::unique_ptr<Splitter> splitter(create<Splitter>("Splitter"));
    EXPECT_FALSE(splitter->setProperty("readLastWritten", values({"1"})));
    EXPECT_FALSE(splitter->setProperty("device", values({"nothing"})));
}

TEST_F(BusModules, TranslatorShiftsAndMasks)
{
    Probe target;
    target.setName("target");
    struct Case
    {
        const char* property;
        const char* value;
        int addr;
        uint8_t data;
        int expectAddr;
        uint8_t expectWritten; // what reaches the target on a write of data
        uint8_t readFromTarget, expectRead;
    };
    // Each case sets one property on a new Translator and leaves the rest at their defaults, so an
    // unaffected path must pass through unchanged. Address settings act on reads and writes alike,
    // while read and write settings touch only their own data. Results are cut to the width of the
    // field: 0x1F shifted left by 4 is 0x1F0 and reaches the target as 0xF0, and 0x01 or 0x180 is
    // 0x181 and arrives as 0x81.
    const Case cases[] = {
        {"addrXorMask", "0x8000", 0x0123, 0x00, 0x8123, 0x00, 0x11, 0x11},
        {"writeLShift", "4", 0x10, 0x1F, 0x10, 0xF0, 0x11, 0x11},
        {"readRShift", "4", 0x10, 0x00, 0x10, 0x00, 0xAB, 0x0A},
        {"addrRShift", "33", 0x10, 0x00, 0x08, 0x00, 0, 0},     // counts modulo 32
        {"addrLShift", "31", 0x03, 0x00, int(0x80000000u), 0, 0, 0}, // unsigned: no overflow
        {"addrRShift", "4", -0x100, 0x00, 0x0FFFFFF0, 0, 0, 0},  // a logical shift
        {"addrAndMask", "0x3FFF", 0xC123, 0x00, 0x0123, 0, 0, 0},
        {"writeOrMask", "0x180", 0x00, 0x01, 0x00, 0x81, 0, 0}, // byte fields keep 8 bits
        {"readXorMask", "0xFF", 0x00, 0x00, 0x00, 0x00, 0x0F, 0xF0},
        {"readAndMask", "0x0F", 0x00, 0x00, 0x00, 0x00, 0xAB, 0x0B},
        {"writeAddValue", "5", 0x00, 0x10, 0x00, 0x10, 0, 0},   // add and subtract take no part
        {"addrSubValue", "5", 0x20, 0x00, 0x20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Translator> translator(create<Translator>("Translator", {"target"}));
        ASSERT_TRUE(translator);
        ASSERT_TRUE(translator->setProperty(c.property, values({c.value}))) << c.property;
        // The target is shared by all cases, so its logs are emptied to let the check below prove
        // that one write causes exactly one write on the target.
        target.writes.clear();
        target.reads.clear();
        translator->writeByte(c.addr, c.data);
        ASSERT_EQ(target.writes.size(), 1u);
        EXPECT_EQ(target.writes[0].first, c.expectAddr) << c.property;
        EXPECT_EQ(target.writes[0].second, c.expectWritten) << c.property;
        target.readValue = c.readFromTarget;
        EXPECT_EQ(translator->readByte(c.addr), c.expectRead) << c.property;
        EXPECT_EQ(target.reads.back(), c.expectAddr) << c.property;
    }
    std::unique_ptr<Translator> translator(create<Translator>("Translator", {"target"}));
    EXPECT_FALSE(translator->setProperty("addrRotate", values({"1"})));
    // A target name that matches no object makes the creation itself fail.
    EXPECT_EQ(create<Translator>("Translator", {"nothing"}), nullptr);
}

// Records the emulated time of each interrupt request; takes no time of its own.
struct RecordingCpu : Cpu8080 {
    // Replaces the base handling entirely, so a request is only noted with the current clock and
    // never acted on.
    void intRst(int n) override { requests.push_back({g_emulation->getCurClock(), n}); }
    std::vector<std::pair<uint64_t, int>> requests;
};

TEST_F(BusModules, PeriodicInt8080PeriodAndCreation)
{
    emulation->setFrequency(2000000);
    RecordingCpu cpu;
    cpu.setName("cpu");
    cpu.suspend();
    std::unique_ptr<PeriodicInt8080> timer(create<PeriodicInt8080>("PeriodicInt8080", {"cpu", "7", "50"}));
    ASSERT_TRUE(timer);
    // The period is counted in clocks: 2000000 / 50 = 40000.
    EXPECT_EQ(timer->getPeriod(), 40000u);
    EXPECT_FALSE(timer->isActive());
    timer->writeByte(0, 1);
    EXPECT_TRUE(timer->isActive());
    // A nonzero value is not enough to switch the timer on: 1 activates it, but 2 turns it off
    // again.
    timer->writeByte(0, 2);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timer->setProperty("active", values({"on"})));
    // Refused are zero, an empty string, a negative number, text, and a frequency one above the
    // 2000000 clock, whose period would be shorter than a single clock.
    for (const char* frequency : {"0", "", "-50", "2000001", "x"})
        EXPECT_EQ(create<PeriodicInt8080>("PeriodicInt8080", {"cpu", "7", frequency}), nullptr) << frequency;
    EXPECT_EQ(create<PeriodicInt8080>("PeriodicInt8080", {"nothing", "7", "50"}), nullptr);
}

TEST_F(BusModules, PeriodicInt8080KeepsItsPhaseWhileInactive)
{
    emulation->setFrequency(2000000);
    RecordingCpu cpu;
    cpu.setName("cpu");
    cpu.suspend();
    std::unique_ptr<PeriodicInt8080> timer(create<PeriodicInt8080>("PeriodicInt8080", {"cpu", "7", "50"}));
    // Inactive through the events at 0, 40000, 80000 and 120000 (the one that ends the run).
    emulation->exec(100000);
    EXPECT_TRUE(cpu.requests.empty());
    // Switched on between two runs, after the event at 120000 has passed, so the first request
    // comes with the next event at 160000. The events missed while inactive are not made up for:
    // the expected times are the fourth and fifth multiples of 40000.
    ASSERT_TRUE(timer->setProperty("active", values({"yes"})));
    emulation->exec(100000);
    // The rhythm went on from the creation time.
    EXPECT_EQ(cpu.requests, (std::vector<std::pair<uint64_t, int>>{{160000, 7}, {200000, 7}}));
}

} // namespace
