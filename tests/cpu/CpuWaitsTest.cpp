// Wait-state policies: per instruction and per memory access, charged in processor
// states times the clock divider.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/CpuWaits.h"
#include "host/test/TestHost.h"
#include "tests/cpu/Cpu8080Fixture.h"

namespace {

using CpuWaitStates = Cpu8080Fixture;

// Both policies log what the processor asks and answer with known amounts, so a test can check the
// arguments passed and the time charged for them.
class InstructionWaits : public CpuWaits
{
public:
    int getCpuWaitStates(int tag, int opcode, int clocks) override
    {
        calls.emplace_back(tag, opcode, clocks);
        return extra;
    }
    std::vector<std::tuple<int, int, int>> calls;
    int extra = 3;
};

class AccessWaits : public CpuCycleWaits
{
public:
    int getCpuCycleWaitStates(int tag, bool write) override
    {
        calls.emplace_back(tag, write);
        // Reads and writes cost different amounts, so a step's total also shows which kind of
        // access was charged.
        return write ? 2 : 1;
    }
    std::vector<std::pair<int, bool>> calls;
};

} // namespace

TEST_F(CpuWaitStates, InstructionPolicySeesTagOpcodeAndExecutedStates)
{
    InstructionWaits waits;
    // The property finds the policy by this name, so it must be set first.
    waits.setName("waits");
    ASSERT_TRUE(cpu->setProperty("cpuWaits", EmuValuesList("waits")));
    mem->upperHalfTag = 5;
    emulation->setFrequency(4000000);
    // 4 MHz over 2 MHz gives a divider of 2: each processor state advances the clock by 2.
    ASSERT_TRUE(cpu->setFrequency(2000000));

    struct Case {
        const char* name;
        uint16_t at;
        std::vector<uint8_t> code;
        uint16_t flags;
        int tag;
        int states;
    } cases[] = {
        {"NOP in untagged memory", 0x1000, {0x00}, 0x0000, 0, 4},
        {"NOP in tagged memory", 0x9000, {0x00}, 0x0000, 5, 4},
        {"CZ not taken", 0x1000, {0xCC, 0x00, 0x20}, 0x0000, 0, 11},
        {"CZ taken counts its extra states", 0x1000, {0xCC, 0x00, 0x20}, 0x0040, 0, 17},
    };
    for (const Case& c : cases) {
        waits.calls.clear();
        resetAt(c.at);
        for (size_t i = 0; i < c.code.size(); i++)
            mem->data[c.at + i] = c.code[i];
        cpu->setAF(c.flags);
        // A taken CZ pushes its return address just below here, clear of the code at 0x1000.
        cpu->setSP(0x8000);
        uint64_t before = cpu->getClock();
        cpu->operate();
        ASSERT_EQ(waits.calls.size(), 1u) << c.name;
        EXPECT_EQ(waits.calls[0], std::make_tuple(c.tag, int(c.code[0]), c.states)) << c.name;
        // The policy's 3 states are scaled by the divider too: NOP takes 2 * (4 + 3) = 14 ticks, a
        // taken CZ 2 * (17 + 3) = 40.
        EXPECT_EQ(cpu->getClock() - before, uint64_t(2 * (c.states + 3))) << c.name;
    }
    // The policy is local to this test while the processor belongs to the fixture, so it is
    // detached before it goes out of scope.
    cpu->attachCpuWaits(nullptr);
}

TEST_F(CpuWaitStates, AccessPolicyIsAskedAfterEveryMemoryAccessButNoPortAccess)
{
    AccessWaits waits;
    waits.setName("cycleWaits");
    ASSERT_TRUE(cpu->setProperty("cpuCycleWaits", EmuValuesList("cycleWaits")));
    mem->upperHalfTag = 7;
    resetAt(0x1000);
    load(0x1000, {0xC5, 0xDB, 0x10, 0xD3, 0x11}); // PUSH B; IN 10h; OUT 11h
    // The pushes land at 0x8FFF and 0x8FFE, in the tagged upper half, while the code stays in the
    // untagged lower half.
    cpu->setSP(0x9000);

    // PUSH: 11 states, 1 for the opcode read and 2 for each byte written, 16 in all.
    EXPECT_EQ(step(), 11 + 1 + 2 + 2);
    EXPECT_EQ(waits.calls, (std::vector<std::pair<int, bool>>{{0, false}, {7, true}, {7, true}}));
    waits.calls.clear();
    EXPECT_EQ(step(), 10 + 1 + 1) << "IN: opcode and operand only";
    EXPECT_EQ(step(), 10 + 1 + 1) << "OUT: opcode and operand only";
    EXPECT_EQ(waits.calls.size(), 4u);
    cpu->attachCpuCycleWaits(nullptr);
    EXPECT_EQ(step(), 4);
}

TEST_F(CpuWaitStates, PolicyNamesMustBePolicies)
{
    // This name resolves to an object of the wrong type, while "nosuch" resolves to nothing; each
    // failure logs its own message.
    mem->setName("mem");
    TestHost::clearLog();
    EXPECT_FALSE(cpu->setProperty("cpuWaits", EmuValuesList("mem")));
    EXPECT_FALSE(cpu->setProperty("cpuCycleWaits", EmuValuesList("nosuch")));
    EXPECT_NE(TestHost::logText().find("Object mem is not CpuWaits"), std::string::npos);
    EXPECT_NE(TestHost::logText().find("Object nosuch not found, expected CpuCycleWaits"), std::string::npos);
    resetAt(0x1000);
    EXPECT_EQ(step(), 4) << "no policy, no extra states";
}
