/*
 * Checks what objects share as a base: lookup by name, the clock divider, connections between
 * outputs and inputs, and groups that pass properties on. Most tests run under a root Emulation
 * with a 16 MHz master clock, which the dividers are worked out from. The last test installs a
 * context by hand instead, to show which services an object loses when there is no root, scheduler
 * or index. Small recording classes keep the values and calls that the checks compare.
 */
#include <gtest/gtest.h>

#include "core/EmuObjects.h"
#include "core/Emulation.h"
#include "core/ObjectIndex.h"
#include "core/Scheduler.h"
#include "host/test/TestHost.h"

namespace {

// Heap objects that a test leaves alive are deleted with the emulation; objects on the stack are
// gone before TearDown runs.
struct RootFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        emulation = new Emulation;
        emulation->setFrequency(16000000);
    }
    void TearDown() override { delete emulation; }
};

// Records what reaches "in", in order of arrival. out stays null until initConnections is called,
// so a test that connects or drives a Recorder must call it first.
struct Recorder : EmuObject {
    std::vector<unsigned> values;
    void initConnections() override
    {
        registerInput("in", [this](unsigned v) { values.push_back(v); });
        out = registerOutput("out");
    }
    EmuOutput* out = nullptr;
};

} // namespace

TEST_F(RootFixture, FindsObjectsByNameInRegistrationOrder)
{
    EXPECT_EQ(emulation->findObject("emulation"), emulation);
    auto* a = new Recorder;
    a->setName("x");
    auto* b = new Recorder;
    b->setName("x");
    // Both objects are called "x"; the one registered first answers until it is deleted, then the
    // other takes its place.
    EXPECT_EQ(EmuObject::findObj("x"), a);
    delete a;
    EXPECT_EQ(EmuObject::findObj("x"), b);
    delete b;
    EXPECT_EQ(EmuObject::findObj("x"), nullptr);
}

// The index by name follows renames (setName and the "name" property) and keeps the order
// of registration among objects of one name, also after many removals compact it.
TEST_F(RootFixture, FindsRenamedObjectsByTheirNewNameInRegistrationOrder)
{
    // Registration happens at construction, so first precedes second although it gets its name
    // later.
    auto* first = new Recorder;
    auto* second = new Recorder;
    second->setName("y");
    first->setName("x");
    EXPECT_EQ(EmuObject::findObj("x"), first);
    first->setName("y"); // registered before the other "y"
    EXPECT_EQ(EmuObject::findObj("y"), first);
    EXPECT_EQ(EmuObject::findObj("x"), nullptr);
    EXPECT_TRUE(first->setProperty("name", EmuValuesList("z")));
    EXPECT_EQ(EmuObject::findObj("y"), second);
    EXPECT_EQ(EmuObject::findObj("z"), first);

    // The names repeat every ten objects, 100 objects to a name. Deleting indexes 0 to 994 leaves
    // 995 to 999, which are the last holders of "n5" to "n9".
    std::vector<Recorder*> many;
    for (int i = 0; i < 1000; i++) {
        many.push_back(new Recorder);
        many.back()->setName("n" + std::to_string(i % 10));
    }
    for (int i = 0; i < 995; i++)
        delete many[size_t(i)];
    for (int i = 995; i < 1000; i++)
        EXPECT_EQ(EmuObject::findObj("n" + std::to_string(i % 10)), many[size_t(i)]) << i;
    // The last "n0" was object 990, so the name has no holder left, while the two objects made
    // before the crowd are still found.
    EXPECT_EQ(EmuObject::findObj("n0"), nullptr);
    EXPECT_EQ(EmuObject::findObj("z"), first);
    EXPECT_EQ(EmuObject::findObj("y"), second);
    delete second;
    EXPECT_EQ(EmuObject::findObj("y"), nullptr);
    // The rest go with the emulation.
}

TEST_F(RootFixture, FrequencyGivesRoundedDivider)
{
    // The divider is master / freq rounded to the nearest whole number: 2000000 / 1500000 = 1.33
    // gives 1, and 2000000 / 1000001 = 1.999998 gives 2, where cutting off the fraction would give
    // 1.
    struct Case { int64_t master, freq; int kDiv; } cases[] = {
        {16000000, 16000000, 1}, {16000000, 16000000 / 3, 3}, {16000000, 2000000, 8},
        {2000000, 1500000, 1},   {2000000, 1000001, 2},
    };
    for (const Case& c : cases) {
        // The master clock is set before the object's frequency because the divider is computed
        // from it.
        emulation->setFrequency(c.master);
        Recorder obj;
        EXPECT_TRUE(obj.setProperty("frequency", EmuValuesList(std::to_string(c.freq))));
        EXPECT_EQ(obj.getKDiv(), c.kDiv) << c.freq << " of " << c.master;
    }
}

TEST_F(RootFixture, UnusableFrequencyIsRefusedAndKeepsDivider)
{
    Recorder obj;
    ASSERT_TRUE(obj.setProperty("frequency", EmuValuesList("4000000")));
    // 40000000 is a valid number but too fast: 16000000 / 40000000 = 0.4 rounds to a divider of 0.
    // Each refusal must leave the 4 that came from 4 MHz.
    for (const char* text : {"0", "-5", "abc", "40000000"}) {
        EXPECT_FALSE(obj.setProperty("frequency", EmuValuesList(text))) << text;
        EXPECT_EQ(obj.getKDiv(), 4) << text;
    }
    EXPECT_FALSE(obj.setProperty("frequency", EmuValuesList()));
}

TEST_F(RootFixture, ConnectionsApplyXorMaskAndShift)
{
    Recorder src, dst;
    src.initConnections();
    dst.initConnections();
    // Takes the high nibble: 0xA5 & 0xF0 = 0xA0, shifted right by 4 gives 0xA.
    EmuConnectionParams range;
    range.mask = 0xF0;
    range.shift = 4;
    ASSERT_TRUE(src.connect("out", &dst, "in", range));
    // The inversion comes before the shift, so xorMask is given in the bit positions of the
    // output: bit 1 of 0xA5 is 0, the xor makes it 0x2, and the shift makes that 1.
    EmuConnectionParams invertedBit1;
    invertedBit1.mask = 0x2;
    invertedBit1.xorMask = 0x2;
    invertedBit1.shift = 1;
    ASSERT_TRUE(src.connect("out", &dst, "in", invertedBit1));
    // The default mask passes all 32 bits, so the result is 0xFFFFFF5A.
    EmuConnectionParams invertedAll;
    invertedAll.xorMask = 0xFFFFFFFF;
    ASSERT_TRUE(src.connect("out", &dst, "in", invertedAll));
    EXPECT_FALSE(src.connect("missing", &dst, "in"));
    EXPECT_FALSE(src.connect("out", &dst, "missing"));
    src.out->setValue(0xA5);
    // One output feeds the same input three times, in the order the connections were made. The two
    // failed connects add no value.
    EXPECT_EQ(dst.values, (std::vector<unsigned>{0xA, 1, ~0xA5u}));
}

namespace {

// Takes "value" while accepts is true. calls counts the properties that the base class left over,
// refused ones included, so it shows whether a group asked this member at all.
struct Setting : EmuObject {
    bool accepts = true;
    std::string value;
    int calls = 0;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override
    {
        if (EmuObject::setProperty(propertyName, values))
            return true;
        ++calls;
        if (propertyName != "value" || !accepts)
            return false;
        value = values[0].asString();
        return true;
    }
    std::string getPropertyStringValue(const std::string& propertyName) override
    {
        std::string res = EmuObject::getPropertyStringValue(propertyName);
        if (!res.empty())
            return res;
        return propertyName == "value" ? value : "";
    }
};

} // namespace

TEST_F(RootFixture, EmptyGroupAcceptsAnyPropertyAndAnswersNothing)
{
    EmuObjectGroup group;
    group.setName("grp");
    EXPECT_TRUE(group.setProperty("anything", EmuValuesList("1")));
    EXPECT_EQ(group.getPropertyStringValue("anything"), "");
    EXPECT_EQ(group.getPropertyStringValue("name"), "grp");
}

TEST_F(RootFixture, GroupPassesPropertiesToMembersUntilOneRefuses)
{
    Setting a, b, c;
    a.setName("a");
    b.setName("b");
    c.setName("c");
    b.accepts = false;
    EmuObjectGroup group;
    group.setName("grp");
    ASSERT_TRUE(group.setProperty("addItem", EmuValuesList("a")));
    ASSERT_TRUE(group.setProperty("addItem", EmuValuesList("b")));
    ASSERT_TRUE(group.setProperty("addItem", EmuValuesList("c")));

    // The group asks in the order the members were added: a takes 5, b refuses, and c is not
    // asked. Nothing is rolled back, so after a failure the members can differ.
    EXPECT_FALSE(group.setProperty("value", EmuValuesList("5")));
    EXPECT_EQ(a.value, "5"); // members before the refusing one keep the value
    EXPECT_EQ(c.calls, 0);

    b.accepts = true;
    EXPECT_TRUE(group.setProperty("value", EmuValuesList("6")));
    EXPECT_EQ(c.value, "6");
    EXPECT_EQ(group.getPropertyStringValue("value"), "6");

    // "name" and "frequency" act on the group itself.
    EXPECT_TRUE(group.setProperty("name", EmuValuesList("grp2")));
    EXPECT_EQ(group.getName(), "grp2");
    EXPECT_EQ(a.getName(), "a");
    EXPECT_TRUE(group.setProperty("frequency", EmuValuesList("2000000")));
    // 16 MHz / 2 MHz = 8 for the group, while the member keeps its initial divider of 1.
    EXPECT_EQ(group.getKDiv(), 8);
    EXPECT_EQ(a.getKDiv(), 1);
}

TEST_F(RootFixture, GroupRefusesMissingMembersAndItself)
{
    TestHost::reset();
    EmuObjectGroup outer, inner;
    outer.setName("outer");
    inner.setName("inner");
    EXPECT_FALSE(outer.setProperty("addItem", EmuValuesList("nobody")));
    EXPECT_FALSE(outer.setProperty("addItem", EmuValuesList()));
    // A group inside itself, directly or through another group, would pass a property round
    // without end, so both forms are refused when the member is added.
    EXPECT_FALSE(outer.setProperty("addItem", EmuValuesList("outer")));
    ASSERT_TRUE(outer.setProperty("addItem", EmuValuesList("inner")));
    EXPECT_FALSE(inner.setProperty("addItem", EmuValuesList("outer"))); // a cycle through the inner group
    EXPECT_TRUE(outer.setProperty("value", EmuValuesList("1")));        // no missing member to reach
    // One line for each of the four refused additions; the accepted ones log nothing.
    EXPECT_EQ(TestHost::logLines().size(), 4u) << TestHost::logText();
    EXPECT_EQ(TestHost::logLines()[0], "Object nobody not found, expected EmuObject");
    TestHost::reset();
}

TEST_F(RootFixture, RefusedFrequencyIsLogged)
{
    TestHost::reset();
    Recorder obj;
    obj.setName("cpu");
    EXPECT_FALSE(obj.setProperty("frequency", EmuValuesList("0")));
    ASSERT_EQ(TestHost::logLines().size(), 1u);
    // The message begins with the object's name and quotes the value as it was given.
    EXPECT_EQ(TestHost::logLines()[0],
              "cpu: frequency \"0\" refused, expected a positive number of Hz giving a clock divider of at least 1");
    TestHost::reset();
}

// What an object reaches beyond itself comes from the installed context: with none it
// works on its own, with a scheduler and an index but no root it keeps time and finds its
// links while the requests meant for the root are dropped.
TEST(ObjectContext, AnObjectWorksWithWhatTheContextGivesIt)
{
    // withScheduler installs the scheduler and the index together. found tells whether lookup by
    // name works, and clockAfterRun is the master clock after a run of 800 ticks.
    struct Row {
        const char* what;
        bool withScheduler;
        bool paused;
        bool found;
        int kDiv; // after "frequency" 2 MHz; the master is 16 MHz when there is a scheduler
        uint64_t clockAfterRun;
    };
    const Row rows[] = {
        {"no context at all", false, false, false, 1, 0},
        {"a scheduler and an index", true, false, true, 8, 800},
        {"a paused scheduler and an index", true, true, true, 8, 0},
    };
    for (const Row& row : rows) {
        // Declaration order matters: locals are destroyed in reverse, so the object goes first,
        // then the context, and then the index and scheduler that the context points to.
        Scheduler scheduler;
        ObjectIndex index;
        EmuContextScope context(row.withScheduler ? &index : nullptr, row.withScheduler ? &scheduler : nullptr);
        // Set in the first row too, but there the scheduler is not installed, so the object cannot
        // see its frequency.
        scheduler.setMasterFrequency(16000000);
        scheduler.setPaused(row.paused);
        Recorder object;
        object.setName("object");
        EXPECT_EQ(EmuObject::findObj("object") == &object, row.found) << row.what;
        // Without a scheduler there is no master clock to divide, so the frequency is refused and
        // the divider stays 1.
        EXPECT_EQ(object.setProperty("frequency", EmuValuesList("2000000")), row.withScheduler) << row.what;
        EXPECT_EQ(object.getKDiv(), row.kDiv) << row.what;
        if (row.withScheduler)
            scheduler.exec(800);
        // A paused scheduler does not advance, so its clock still reads 0 after exec; with no
        // scheduler the clock reads 0 as well.
        EXPECT_EQ(EmuObject::masterClock(), row.clockAfterRun) << row.what;
        EXPECT_EQ(EmuObject::isEmulationHeld(), row.paused) << row.what;
        // Meant for the root: none answers, none fails.
        EmuObject::requestScreenUpdate();
        EmuObject::restoreWindowFocus();
        EmuObject::noteMissingFile("rom.bin", 2048, -1);
        EmuObject::speedUpTemporarily(4);
        EmuObject::sendToPrinter('A');
        // The questions meant for the root have a neutral answer when there is no root: null or
        // false.
        EXPECT_EQ(EmuObject::wavReader(), nullptr) << row.what;
        EXPECT_FALSE(EmuObject::wavTapeLevel()) << row.what;
        EXPECT_FALSE(EmuObject::isWavPlaying()) << row.what;
    }
}
