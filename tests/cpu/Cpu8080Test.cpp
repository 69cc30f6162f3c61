// The 8080 core: interrupts and HLT, the status word, flags, ports, properties and the
// debugging switches.

#include <gtest/gtest.h>

#include "host/test/TestHost.h"
#include "tests/cpu/Cpu8080Fixture.h"

namespace {

using Cpu8080Core = Cpu8080Fixture;

// Calls intRst or intCall on its processor when its time comes, once.
class Interrupter : public ActiveDevice
{
public:
    // A callAddr of -1 selects intRst with the rst number, and a value of 0 or above selects
    // intCall. The default can't collide with a real call target, because 16-bit addresses are
    // never negative.
    Interrupter(Cpu8080* cpu, uint64_t when, int rst, int callAddr = -1) : m_cpu(cpu), m_rst(rst), m_callAddr(callAddr)
    {
        // The starting clock is the tick at which the device falls due, so the request reaches the
        // processor in the middle of an exec slice instead of between two of them.
        m_curClock = when;
    }
    void operate() override
    {
        if (m_callAddr >= 0)
            m_cpu->intCall(uint16_t(m_callAddr));
        else
            m_cpu->intRst(m_rst);
        // Moving the clock to the largest value keeps the device from falling due again. Left at
        // its old time, it would still be due and would repeat the request.
        m_curClock = UINT64_MAX;
    }

private:
    Cpu8080* m_cpu;
    int m_rst;
    int m_callAddr;
};

// Reads a little-endian word straight from the array, so the check adds nothing to the access log
// and leaves the memory's last tag alone. The high byte's address is cut to 16 bits, so a word at
// 0xFFFF takes its high byte from 0x0000.
uint16_t peek16(TestMemory* mem, uint16_t addr)
{
    return uint16_t(mem->data[addr] | mem->data[uint16_t(addr + 1)] << 8);
}

} // namespace

// ---- Interrupts ----

TEST_F(Cpu8080Core, EiEnablesInterruptsOnlyAfterTheFollowingInstruction)
{
    // resetAt also empties the spy's list, so the core->changes compared below hold just what this
    // test caused.
    resetAt(0x1000);
    load(0x1000, {0xFB, 0x00, 0x00}); // EI; NOP; NOP
    cpu->setSP(0x8000);
    EXPECT_EQ(step(), 4);
    EXPECT_FALSE(cpu->getInte());
    uint64_t clock = cpu->getClock();
    cpu->intRst(7); // right after EI: ignored
    EXPECT_EQ(cpu->getPC(), 0x1001);
    EXPECT_EQ(cpu->getClock(), clock);
    EXPECT_TRUE(core->changes.empty());

    // Runs the first NOP. The enable takes effect with it, and that is also when the core hears of
    // it.
    step();
    EXPECT_TRUE(cpu->getInte());
    EXPECT_EQ(core->changes, std::vector<bool>{true});
    cpu->intRst(7); // after the next instruction: accepted
    EXPECT_EQ(cpu->getPC(), 0x0038);
    EXPECT_EQ(cpu->getSP(), 0x7FFE);
    // EI and one NOP have run, so the saved address is that of the second NOP. Stack bytes 0x02 at
    // 0x7FFE and 0x10 at 0x7FFF make 0x1002.
    EXPECT_EQ(peek16(mem, 0x7FFE), 0x1002);
    EXPECT_FALSE(cpu->getInte());
    EXPECT_EQ(core->changes, (std::vector<bool>{true, false}));
}

TEST_F(Cpu8080Core, DiRightAfterEiLeavesInterruptsDisabled)
{
    resetAt(0x1000);
    load(0x1000, {0xFB, 0xF3, 0x00, 0x00}); // EI; DI; NOP; NOP
    // Four steps run the whole sequence. The two NOPs after DI give a leftover delayed enable time
    // to show itself, and PC ends at 0x1004. An accepted RST 1 would have moved it to 0x0008.
    for (int i = 0; i < 4; i++)
        step();
    EXPECT_FALSE(cpu->getInte());
    EXPECT_FALSE(cpu->isEiPending());
    cpu->intRst(1);
    EXPECT_EQ(cpu->getPC(), 0x1004);
    EXPECT_EQ(core->changes, std::vector<bool>{false}); // DI's report only, never enabled
}

TEST_F(Cpu8080Core, EiWhileEnabledChangesNothing)
{
    resetAt(0x1000);
    load(0x1000, {0xFB});
    // setIFF turns interrupts on without a report to the core. The empty list at the end depends
    // on that as much as on EI staying silent.
    cpu->setIFF(true);
    EXPECT_EQ(step(), 4);
    EXPECT_TRUE(cpu->getInte());
    EXPECT_FALSE(cpu->isEiPending());
    EXPECT_TRUE(core->changes.empty());
}

TEST_F(Cpu8080Core, RequestsWhileDisabledAreLostNotKept)
{
    resetAt(0x1000);
    load(0x1000, {0xF3, 0xFB, 0x00, 0x00, 0x00}); // DI; EI; NOP; NOP; NOP
    cpu->setSP(0x8000);
    step();
    uint64_t clock = cpu->getClock();
    // Logging covers just the two requests. Pushing a return address would appear here as two
    // writes below 0x8000.
    mem->logging = true;
    cpu->intRst(2);
    cpu->intCall(0x3000);
    mem->logging = false;
    EXPECT_EQ(cpu->getPC(), 0x1001);
    EXPECT_EQ(cpu->getSP(), 0x8000);
    EXPECT_EQ(cpu->getClock(), clock);
    EXPECT_TRUE(mem->log.empty()) << "a lost request touches no memory";
    // The steps are EI and three NOPs. Interrupts come on with the first NOP, so the other two
    // leave room for a remembered request to be taken, which would pull PC away from 0x1005.
    for (int i = 0; i < 4; i++)
        step();
    EXPECT_EQ(cpu->getPC(), 0x1005) << "nothing was remembered for after EI";
}

TEST_F(Cpu8080Core, InterruptEntryTiming)
{
    struct Case {
        const char* name;
        bool call;
        int states;
        uint16_t target;
    } cases[] = {
        {"intRst(5) takes 11 states", false, 11, 0x0028},
        {"intCall(0x1234) takes 17 states", true, 17, 0x1234},
    };
    // A 4 MHz master over a 2 MHz processor gives two ticks a state, so the entries must cost 22
    // and 34 ticks. With the fixture's divider of 1, a cost charged in ticks instead of states
    // would go unnoticed.
    emulation->setFrequency(4000000);
    ASSERT_TRUE(cpu->setFrequency(2000000));
    ASSERT_EQ(cpu->getKDiv(), 2);
    for (const Case& c : cases) {
        // An accepted interrupt turns interrupts off and moves PC and SP, so each case sets up all
        // three again.
        resetAt(0x1000);
        cpu->setSP(0x8000);
        cpu->setIFF(true);
        uint64_t clock = cpu->getClock();
        if (c.call)
            cpu->intCall(0x1234);
        else
            cpu->intRst(5);
        EXPECT_EQ(cpu->getClock() - clock, uint64_t(2 * c.states)) << c.name;
        EXPECT_EQ(cpu->getPC(), c.target) << c.name;
        EXPECT_EQ(peek16(mem, 0x7FFE), 0x1000) << c.name;
        EXPECT_EQ(cpu->getStatusWord(), 0xA2) << c.name;
    }
}

TEST_F(Cpu8080Core, InterruptWakesFromHltAtTheSchedulersTime)
{
    resetAt(0x1000);
    load(0x1000, {0x76});
    // The handler is itself a HLT, so the processor stops at 0x0038 and PC can still be checked
    // there after the rest of the slice has run.
    load(0x0038, {0x76});
    cpu->setSP(0x8000);
    cpu->setIFF(true);
    // Lines the processor's clock up with the scheduler's, so its 4-state HLT repeats are counted
    // from the same start as the interrupt's tick.
    cpu->setClock(emulation->getCurClock());
    uint64_t start = emulation->getCurClock();
    // Tick 1001 lies just past the first slice of 1000, so the halt can be checked before the
    // wake-up. It is also no multiple of 4, so the request falls between two HLT repeats.
    new Interrupter(cpu, start + 1001, 7);
    emulation->exec(1000);
    EXPECT_TRUE(cpu->isHalted());
    EXPECT_EQ(cpu->getPC(), 0x1000) << "a halted processor stays on its HLT";
    emulation->exec(1000);
    EXPECT_EQ(peek16(mem, 0x7FFE), 0x1001) << "the return address is past the HLT";
    EXPECT_EQ(cpu->getPC(), 0x0038);
    // Entered at tick 1001, 11 states, then halted again in 4-state repeats.
    EXPECT_EQ((cpu->getClock() - (start + 1001 + 11)) % 4, 0u);
}

TEST_F(Cpu8080Core, InterruptEntryRestartsTheHaltedClockFromNow)
{
    resetAt(0x1000);
    load(0x1000, {0x76});
    cpu->setSP(0x8000);
    cpu->setIFF(true);
    // step calls operate directly, so the processor's clock advances while the scheduler's time
    // stands still. That produces the gap the rest of the test needs.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(step(), 4) << "every repeat of HLT takes 4 states";
    EXPECT_EQ(cpu->getPC(), 0x1000);
    // The processor's clock ran ahead to 20; the request comes at the current time.
    uint64_t now = emulation->getCurClock();
    ASSERT_LT(now, cpu->getClock());
    cpu->intRst(7);
    // The entry is charged from the scheduler's time and so moves the processor's clock back.
    // Charged from the clock that ran ahead, it would end at 20 + 11 = 31.
    EXPECT_EQ(cpu->getClock(), now + 11);
    EXPECT_EQ(cpu->getPC(), 0x0038);
    EXPECT_EQ(peek16(mem, 0x7FFE), 0x1001);
}

TEST_F(Cpu8080Core, HaltIsAStateNotTheByteAtPc)
{
    // HLT executed, then the byte under it changes (a DMA write): still halted, and the
    // interrupt returns past the HLT.
    resetAt(0x1000);
    load(0x1000, {0x76});
    cpu->setSP(0x8000);
    cpu->setIFF(true);
    step();
    // Written straight into the array, behind the processor's back. If the halt were judged by the
    // byte at PC, the next step would run a NOP and move on to 0x1001.
    mem->data[0x1000] = 0x00;
    step();
    EXPECT_EQ(cpu->getPC(), 0x1000);
    cpu->intRst(1);
    EXPECT_EQ(peek16(mem, 0x7FFE), 0x1001);

    // A HLT byte at PC that has not run yet is no halt: the interrupt returns to it.
    resetAt(0x2000);
    load(0x2000, {0x76});
    cpu->setSP(0x8000);
    cpu->setIFF(true);
    cpu->intRst(1);
    EXPECT_EQ(peek16(mem, 0x7FFE), 0x2000);
}

TEST_F(Cpu8080Core, DiThenHltStaysHalted)
{
    resetAt(0x1000);
    load(0x1000, {0xF3, 0x76});
    // The first step is DI and the other nine repeat the HLT. With interrupts off nothing can wake
    // the processor, so PC stays on the HLT at 0x1001.
    for (int i = 0; i < 10; i++)
        step();
    cpu->intRst(7);
    EXPECT_TRUE(cpu->isHalted());
    EXPECT_EQ(cpu->getPC(), 0x1001);
}

TEST_F(Cpu8080Core, ResetRestartsAtTheStartAddressWithInterruptsOff)
{
    cpu->setBC(0x1234);
    cpu->setSP(0x4321);
    cpu->setAF(0x56FF);
    cpu->setIFF(true);
    // The fixture has left PC at 0, so this HLT is what the next step runs. The reset then has a
    // real halt to clear, besides the interrupt flag and the registers set above.
    load(0x0000, {0x76});
    step();
    resetAt(0xF800);
    EXPECT_EQ(cpu->getPC(), 0xF800);
    EXPECT_FALSE(cpu->getInte());
    EXPECT_FALSE(cpu->isHalted());
    EXPECT_EQ(cpu->getBC(), 0x1234);
    EXPECT_EQ(cpu->getSP(), 0x4321);
    // Flag byte 0xFF becomes 0x02 and not 0x00, because bit 1 is fixed at 1.
    EXPECT_EQ(cpu->getAF(), 0x5602) << "A kept, the flags cleared";
    // resetAt wipes the spy's list after its reset, so a bare reset is needed to see the report.
    // It comes even though interrupts are already off.
    cpu->reset();
    EXPECT_EQ(core->changes, std::vector<bool>{false});
}

// ---- Status word ----

TEST_F(Cpu8080Core, StatusWordOfEveryMachineCycle)
{
    using A = BusAccess;
    // Each expected access gives the write flag, address, value and status in turn, starting with
    // the opcode fetch under 0xA2. The order counts too: CALL must push 0x1003 as 0x03, then 0x10,
    // before it reads its target.
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        std::vector<BusAccess> expected;
    } cases[] = {
        {"PUSH B: stack writes, low byte first", {0xC5},
         {A{false, 0x1000, 0xC5, 0xA2}, A{true, 0x7FFE, 0x34, 0x84}, A{true, 0x7FFF, 0x12, 0x84}}},
        {"POP H: stack reads, high byte first", {0xE1},
         {A{false, 0x1000, 0xE1, 0xA2}, A{false, 0x8001, 0xBB, 0x86}, A{false, 0x8000, 0xAA, 0x86}}},
        {"CALL: push, then the target under 0x80, high byte first", {0xCD, 0x00, 0x20},
         {A{false, 0x1000, 0xCD, 0xA2}, A{true, 0x7FFE, 0x03, 0x84}, A{true, 0x7FFF, 0x10, 0x84},
          A{false, 0x1002, 0x20, 0x80}, A{false, 0x1001, 0x00, 0x80}}},
        {"RET", {0xC9},
         {A{false, 0x1000, 0xC9, 0xA2}, A{false, 0x8001, 0xBB, 0x86}, A{false, 0x8000, 0xAA, 0x86}}},
        {"RST 2", {0xD7},
         {A{false, 0x1000, 0xD7, 0xA2}, A{true, 0x7FFE, 0x01, 0x84}, A{true, 0x7FFF, 0x10, 0x84}}},
        {"XTHL: reads under 0x86, then L and H under 0x84", {0xE3},
         {A{false, 0x1000, 0xE3, 0xA2}, A{false, 0x8001, 0xBB, 0x86}, A{false, 0x8000, 0xAA, 0x86},
          A{true, 0x8000, 0x78, 0x84}, A{true, 0x8001, 0x56, 0x84}}},
        {"LHLD: operand high byte first, then H, then L", {0x2A, 0x00, 0x30},
         {A{false, 0x1000, 0x2A, 0xA2}, A{false, 0x1002, 0x30, 0x82}, A{false, 0x1001, 0x00, 0x82},
          A{false, 0x3001, 0x00, 0x82}, A{false, 0x3000, 0x00, 0x82}}},
        {"SHLD: L at the address, H after it", {0x22, 0x00, 0x30},
         {A{false, 0x1000, 0x22, 0xA2}, A{false, 0x1002, 0x30, 0x82}, A{false, 0x1001, 0x00, 0x82},
          A{true, 0x3000, 0x78, 0x82}, A{true, 0x3001, 0x56, 0x82}}},
        {"MOV M,A: data write under 0x82", {0x77},
         {A{false, 0x1000, 0x77, 0xA2}, A{true, 0x5678, 0x9A, 0x82}}},
        {"IN 10h without a port space: memory 0x1010 under 0x42", {0xDB, 0x10},
         {A{false, 0x1000, 0xDB, 0xA2}, A{false, 0x1001, 0x10, 0x42}, A{false, 0x1010, 0x00, 0x42}}},
        {"OUT C2h without a port space: memory 0xC2C2 under 0x82", {0xD3, 0xC2},
         {A{false, 0x1000, 0xD3, 0xA2}, A{false, 0x1001, 0xC2, 0x82}, A{true, 0xC2C2, 0x9A, 0x82}}},
    };
    for (const Case& c : cases) {
        // The cases overwrite their own inputs: XTHL stores 0x78 and 0x56 at 0x8000, SHLD stores
        // them at 0x3000, and POP, LHLD and IN change registers. Memory and registers are
        // therefore set afresh for each case, which keeps the cases independent of their order.
        mem->data[0x8000] = 0xAA;
        mem->data[0x8001] = 0xBB;
        mem->data[0x3000] = mem->data[0x3001] = 0;
        cpu->setSP(0x8000);
        cpu->setBC(0x1234);
        cpu->setHL(0x5678);
        // A = 0x9A is the value that MOV M,A and OUT write. Flag byte 0x02 is what a reset leaves
        // anyway, so the resetAt that follows doesn't disturb it.
        cpu->setAF(0x9A02);
        std::vector<BusAccess> log;
        resetAt(0x1000);
        for (size_t i = 0; i < c.code.size(); i++)
            mem->data[0x1000 + i] = c.code[i];
        // The log keeps growing across cases, so it is emptied before each one to hold a single
        // instruction's accesses.
        mem->log.clear();
        mem->logging = true;
        step();
        mem->logging = false;
        EXPECT_EQ(mem->log, c.expected) << c.name;
        EXPECT_EQ(cpu->getStatusWord(), 0xA2) << c.name << ": the next fetch";
        // The stack status must not outlast the instruction, or a decoder asking during the next
        // fetch would take it for a stack access.
        EXPECT_FALSE(cpu->checkForStackOperation()) << c.name;
    }
}

TEST_F(Cpu8080Core, InterruptEntryWritesTheStackUnderTheStackStatus)
{
    resetAt(0x1234);
    cpu->setSP(0x8000);
    cpu->setIFF(true);
    mem->logging = true;
    cpu->intRst(7);
    mem->logging = false;
    // Two writes are the whole log: the entry reads no opcode from memory. The return address
    // 0x1234 goes out low byte first, at the lower address.
    EXPECT_EQ(mem->log, (std::vector<BusAccess>{{true, 0x7FFE, 0x34, 0x84}, {true, 0x7FFF, 0x12, 0x84}}));
    EXPECT_EQ(cpu->getStatusWord(), 0xA2);
}

TEST_F(Cpu8080Core, StackAccessesAreVisibleToAddressDecoders)
{
    // A decoder that places the stack elsewhere asks during the access itself.
    struct StackWatcher : TestMemory {
        std::vector<bool> stackFlags;
        uint8_t readByte(int addr) override
        {
            // Asked before the read is served, which is when a decoder has to choose between
            // memories. The answer must already be right at that point, not just once the
            // instruction ends.
            stackFlags.push_back(cpu->checkForStackOperation());
            return TestMemory::readByte(addr);
        }
    };
    // From here the processor uses the watcher while the fixture's mem still names the old memory.
    // The program therefore goes into watcher->data, as load would fill the wrong one.
    auto* watcher = new StackWatcher;
    watcher->cpu = cpu;
    cpu->attachAddrSpace(watcher);
    resetAt(0x1000);
    watcher->data[0x1000] = 0xC1; // POP B
    cpu->setSP(0x8000);
    step();
    // One answer for each read: the opcode fetch is no stack access, and the two byte reads of POP
    // are.
    EXPECT_EQ(watcher->stackFlags, (std::vector<bool>{false, true, true}));
}

// ---- Flags and arithmetic ----

TEST_F(Cpu8080Core, FlagsOfArithmeticAndLogic)
{
    // af and expectedAf hold A in the high byte and the flags in the low one. For 0x19 + 0x28, 9 +
    // 8 carries out of bit 3 (AC, 0x10), 0x41 has two one bits (even parity, 0x04) and bit 1 is
    // fixed (0x02), which gives 0x4116.
    struct Case {
        const char* name;
        uint16_t af;
        uint8_t b;
        std::vector<uint8_t> code;
        uint16_t expectedAf;
    } cases[] = {
        {"ADD: 0x19 + 0x28 = 0x41 with AC", 0x1902, 0x28, {0x80}, 0x4116},
        {"DAA after it: 0x47, no carry", 0x4116, 0, {0x27}, 0x4706},
        {"DAA: 0x9A + 0x66 sets CY", 0x9A02, 0, {0x27}, 0x0057},
        {"SUB A: Z, P, AC, no carry", 0x3C02, 0, {0x97}, 0x0056},
        {"CMP A leaves A", 0x3C02, 0, {0xBF}, 0x3C56},
        {"SUB borrow: 0x00 - 0x01", 0x0002, 0x01, {0x90}, 0xFF87},
        {"SBB with borrow: 0x10 - 0x0F - 1, borrow out of bit 3", 0x1003, 0x0F, {0x98}, 0x0046},
        {"ADC with carry: 0xFF + 0x00 + 1", 0xFF03, 0x00, {0x88}, 0x0057},
        {"ANA: AC from bit 3 of either operand", 0x0802, 0x00, {0xA0}, 0x0056},
        {"XRA clears AC and CY", 0x0F13, 0x0F, {0xA8}, 0x0046},
        {"ORA clears AC and CY", 0x0013, 0x80, {0xB0}, 0x8082},
        {"INR: 0x0F -> 0x10 sets AC, keeps CY", 0x0F03, 0, {0x3C}, 0x1013},
        {"DCR: 0x10 -> 0x0F clears AC", 0x1012, 0, {0x3D}, 0x0F06},
        {"DCR: 0x11 -> 0x10 sets AC", 0x1102, 0, {0x3D}, 0x1012},
        {"RLC", 0x8102, 0, {0x07}, 0x0303},
        {"RRC", 0x0102, 0, {0x0F}, 0x8003},
        {"RAL takes the old carry in", 0x8003, 0, {0x17}, 0x0103},
        {"RAR takes the old carry in", 0x0103, 0, {0x1F}, 0x8003},
        {"CMA changes no flag", 0x5502, 0, {0x2F}, 0xAA02},
        {"STC", 0x0002, 0, {0x37}, 0x0003},
        {"CMC", 0x0003, 0, {0x3F}, 0x0002},
        {"CPI below: borrow", 0x0502, 0, {0xFE, 0x06}, 0x0587},
    };
    for (const Case& c : cases) {
        resetAt(0x1000);
        for (size_t i = 0; i < c.code.size(); i++)
            mem->data[0x1000 + i] = c.code[i];
        // Must come after resetAt, which clears the flags. Set earlier, the ADC case would lose
        // its incoming carry and give 0xFF instead of 0x00.
        cpu->setAF(c.af);
        // The operand goes in B, the high half of BC, because the register opcodes in the table
        // that need a second operand name B.
        cpu->setBC(uint16_t(c.b << 8));
        step();
        EXPECT_EQ(cpu->getAF(), c.expectedAf) << c.name << std::hex << ": got 0x" << cpu->getAF();
    }
}

TEST_F(Cpu8080Core, FlagByteHasItsFixedBits)
{
    // POP PSW of 0xFF: bits 5 and 3 read 0, bit 1 reads 1.
    resetAt(0x1000);
    load(0x1000, {0xF1});
    // POP PSW takes the flags from the lower address and A from the next one.
    load(0x8000, {0xFF, 0x12});
    cpu->setSP(0x8000);
    step();
    EXPECT_EQ(cpu->getAF(), 0x12D7);

    // PUSH PSW with A = 0x12 and every flag clear.
    resetAt(0x1000);
    load(0x1000, {0xF5});
    cpu->setAF(0x1200);
    cpu->setSP(0x8000);
    step();
    EXPECT_EQ(mem->data[0x7FFE], 0x02);
    EXPECT_EQ(mem->data[0x7FFF], 0x12);
}

TEST_F(Cpu8080Core, DadSetsOnlyTheCarry)
{
    resetAt(0x1000);
    load(0x1000, {0x09}); // DAD B
    cpu->setHL(0xFFFF);
    cpu->setBC(0x0001);
    // S, Z, AC and P start set and CY clear, so any of the four that DAD cleared would show.
    // 0xFFFF + 1 overflows to 0x0000 and may change bit 0 alone, 0xD6 to 0xD7.
    cpu->setAF(0x00D6);
    step();
    EXPECT_EQ(cpu->getHL(), 0x0000);
    EXPECT_EQ(cpu->getAF(), 0x00D7);
}

// ---- Ports ----

TEST_F(Cpu8080Core, PortsGoToThePortSpaceWhenThereIsOne)
{
    auto* io = new TestMemory;
    // The value makes a round trip: IN brings 0x5C from port 0x10 into A, and OUT then sends that
    // same A to port 0x20.
    io->data[0x10] = 0x5C;
    cpu->attachIoAddrSpace(io);
    resetAt(0x1000);
    load(0x1000, {0xDB, 0x10, 0xD3, 0x20}); // IN 10h; OUT 20h
    step();
    EXPECT_EQ(cpu->getAF() >> 8, 0x5C);
    mem->logging = true;
    step();
    mem->logging = false;
    EXPECT_EQ(io->data[0x20], 0x5C);
    // With no port space, OUT repeats the port number in both address bytes, so a write that went
    // astray would land at 0x2020.
    EXPECT_EQ(mem->data[0x2020], 0x00) << "not into memory";
    EXPECT_EQ(mem->log.size(), 2u) << "memory sees only the opcode and the operand";
    EXPECT_EQ(cpu->getCurIoInstructionDuration(), 10);
}

// ---- Undocumented opcodes, HLT and the debugger ----

TEST_F(Cpu8080Core, UndocumentedOpcodesActLikeTheirTwins)
{
    // The expected PC tells which twin ran: 0x1001 for a NOP, 0x2000 for a jump or call to the
    // operand, and 0x4321 for a return through the word placed at 0x8000. A NOP or return leaves
    // the operand bytes unused.
    struct Case {
        uint8_t opcode;
        uint16_t pcAfter;
    } cases[] = {
        {0x08, 0x1001}, {0x38, 0x1001}, {0xCB, 0x2000}, {0xD9, 0x4321}, {0xDD, 0x2000}, {0xED, 0x2000}, {0xFD, 0x2000},
    };
    for (const Case& c : cases) {
        resetAt(0x1000);
        load(0x1000, {c.opcode, 0x00, 0x20});
        load(0x8000, {0x21, 0x43});
        cpu->setSP(0x8000);
        step();
        EXPECT_EQ(cpu->getPC(), c.pcAfter) << std::hex << int(c.opcode);
        EXPECT_EQ(emulation->getDebugRequest(), nullptr);
    }
}

TEST_F(Cpu8080Core, UndocumentedOpcodeStopsForTheDebuggerAndTimeStillMoves)
{
    ASSERT_TRUE(cpu->setProperty("debugOnIllegalCmd", EmuValuesList("yes")));
    EXPECT_EQ(cpu->getPropertyStringValue("debugOnIllegalCmd"), "yes");
    resetAt(0x2000);
    load(0x2000, {0xDD, 0x00, 0x30});
    cpu->setSP(0x8000);
    for (int i = 0; i < 3; i++) {
        EXPECT_GT(step(), 0) << "a forced run, which ignores the request, must not spin at one instant";
        // PC and SP unchanged show that the opcode didn't act as the CALL it otherwise stands for.
        // It is met again on each pass.
        EXPECT_EQ(cpu->getPC(), 0x2000);
        EXPECT_EQ(cpu->getSP(), 0x8000);
        EXPECT_EQ(emulation->getDebugRequest(), cpu);
        // Cleared so that the next pass has to post a request of its own. A stale one would
        // satisfy the check.
        emulation->debugRequest(nullptr);
    }
    uint64_t clock = cpu->getClock();
    emulation->exec(100, true);
    EXPECT_GT(cpu->getClock(), clock);
}

TEST_F(Cpu8080Core, DebugOnHaltPostsARequestOnEveryRepeat)
{
    ASSERT_TRUE(cpu->setProperty("debugOnHalt", EmuValuesList("yes")));
    resetAt(0x1000);
    load(0x1000, {0x76});
    for (int i = 0; i < 2; i++) {
        step();
        EXPECT_EQ(emulation->getDebugRequest(), cpu);
        emulation->debugRequest(nullptr);
    }
}

TEST_F(Cpu8080Core, StepRequestStopsAfterOneInstruction)
{
    resetAt(0x1000);
    // Nothing is loaded at 0x1000. The test memory starts as zeros, so both steps run a NOP.
    cpu->setStepReq();
    step();
    EXPECT_EQ(emulation->getDebugRequest(), cpu);
    emulation->debugRequest(nullptr);
    step();
    EXPECT_EQ(emulation->getDebugRequest(), nullptr) << "only once";
}

TEST_F(Cpu8080Core, ADeletedProcessorLeavesNoDebugRequestBehind)
{
    cpu->setStepReq();
    step();
    ASSERT_EQ(emulation->getDebugRequest(), cpu);
    delete cpu;
    cpu = nullptr;
    // The memory asks this processor for its status word when it logs an access, so the pointer
    // must not outlive the processor.
    mem->cpu = nullptr;
    EXPECT_EQ(emulation->getDebugRequest(), nullptr);
}

// ---- Clock and configuration ----

TEST_F(Cpu8080Core, BusMasterTimeDelaysTheNextInstruction)
{
    uint64_t clock = cpu->getClock();
    // The count is added to the clock as it stands, in master ticks. A negative one is ignored,
    // since it would put the processor back before time already spent.
    cpu->hrq(37);
    EXPECT_EQ(cpu->getClock(), clock + 37);
    cpu->hrq(-5);
    EXPECT_EQ(cpu->getClock(), clock + 37) << "time is never given back";
}

TEST_F(Cpu8080Core, AFrequencyGivingNoDividerIsRefused)
{
    emulation->setFrequency(2000000);
    EXPECT_FALSE(cpu->setFrequency(0));
    EXPECT_FALSE(cpu->setFrequency(5000000)); // above twice the master: divider 0
    EXPECT_FALSE(cpu->setProperty("frequency", EmuValuesList("5000000")));
    // The refused calls leave the old divider in force, so the NOP below still costs 4 states.
    EXPECT_EQ(cpu->getKDiv(), 1);
    EXPECT_EQ(step(), 4);
    EXPECT_TRUE(cpu->setFrequency(1000000));
    EXPECT_EQ(cpu->getKDiv(), 2);
}

TEST_F(Cpu8080Core, Properties)
{
    EXPECT_TRUE(cpu->setProperty("startAddr", EmuValuesList("0xF800")));
    EXPECT_FALSE(cpu->setProperty("startAddr", EmuValuesList()));
    EXPECT_EQ(cpu->getStartAddr(), 0xF800u) << "a missing value keeps the start address";
    // Text that is no number is accepted and read as 0, unlike a missing value, which is refused
    // and changes nothing.
    EXPECT_TRUE(cpu->setProperty("startAddr", EmuValuesList("abc")));
    EXPECT_EQ(cpu->getStartAddr(), 0u);

    // The switch takes the words yes and no. Any other word is refused, and the switch stays as it
    // was.
    EXPECT_FALSE(cpu->setProperty("debugOnHalt", EmuValuesList("true")));
    EXPECT_EQ(cpu->getPropertyStringValue("debugOnHalt"), "no");
    EXPECT_TRUE(cpu->setProperty("debugOnHalt", EmuValuesList("yes")));
    EXPECT_EQ(cpu->getPropertyStringValue("debugOnHalt"), "yes");
    EXPECT_EQ(cpu->getPropertyStringValue("startAddr"), "");

    // Links are looked up by object name, so both objects need one before the properties below can
    // find them.
    mem->setName("mem");
    core->setName("core");
    // A link to nothing or to an object of another class is refused and logged, and the
    // processor keeps what it had.
    TestHost::clearLog();
    EXPECT_FALSE(cpu->setProperty("addrSpace", EmuValuesList("nosuch")));
    EXPECT_NE(TestHost::logText().find("Object nosuch not found, expected AddressableDevice"), std::string::npos);
    EXPECT_TRUE(cpu->setProperty("addrSpace", EmuValuesList("mem")));
    EXPECT_EQ(cpu->getAddrSpace(), mem);
    EXPECT_FALSE(cpu->setProperty("addrSpace", EmuValuesList("nosuch")));
    EXPECT_EQ(cpu->getAddrSpace(), mem);
    // The name is found this time, but the object has the wrong class. That is a separate refusal
    // with its own log text.
    EXPECT_FALSE(cpu->setProperty("core", EmuValuesList("mem")));
    EXPECT_NE(TestHost::logText().find("Object mem is not PlatformCore"), std::string::npos);
    EXPECT_EQ(cpu->getCore(), core) << "a memory is no machine core: the link stays";
    EXPECT_TRUE(cpu->setProperty("core", EmuValuesList("core")));
    EXPECT_EQ(cpu->getCore(), core);
    EXPECT_FALSE(cpu->setProperty("ioAddrSpace", EmuValuesList("")));
    EXPECT_EQ(cpu->getIoAddrSpace(), nullptr) << "an empty name names nothing";
    EXPECT_EQ(cpu->getType(), 0);
    EXPECT_FALSE(cpu->setProperty("nosuch", EmuValuesList("1")));
}

TEST_F(Cpu8080Core, WithoutMemoryTheBusReadsFF)
{
    cpu->attachAddrSpace(nullptr);
    resetAt(0x1000);
    cpu->setSP(0x8000);
    // The 0xFF fetched from the empty bus runs as an ordinary instruction: 11 states, then on to 7
    // * 8 = 0x0038. The pushed return address has nowhere to go.
    EXPECT_EQ(step(), 11) << "0xFF is RST 7";
    EXPECT_EQ(cpu->getPC(), 0x0038);
    cpu->setIFF(true);
    // Interrupt entry also has to cope without a memory to push to, and still reach 1 * 8 =
    // 0x0008.
    cpu->intRst(1);
    EXPECT_EQ(cpu->getPC(), 0x0008);
}
