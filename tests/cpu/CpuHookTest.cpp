// Code hooks: signatures, enabling, suppression, order, and detaching in either
// destruction order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CpuHook.h"
#include "host/test/TestHost.h"
#include "tests/cpu/Cpu8080Fixture.h"

namespace {

using CpuHooks = Cpu8080Fixture;

// Records its calls into a shared journal and answers as told.
class ProbeHook : public CpuHook
{
public:
    ProbeHook(int addr, std::vector<std::string>* journal, const char* label, bool answer)
        : CpuHook(addr), m_journal(journal), m_label(label), m_answer(answer)
    {
    }
    // Runs before the CpuHook destructor, so the flag is already set when the base class part is
    // torn down. The bool belongs to the test and has to outlive the hook.
    ~ProbeHook() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool hookProc() override
    {
        if (m_journal)
            m_journal->push_back(m_label);
        // The action may delete this hook: nothing of it is touched afterwards.
        bool answer = m_answer;
        if (action) {
            // Runs a copy because deleting the hook also destroys its action member, and a
            // std::function must not be destroyed while its own call is still running.
            std::function<void(ProbeHook*)> run = action;
            run(this);
        }
        return answer;
    }

    bool isBreakpoint() const override { return m_isBreakpoint; }

    bool* destroyed = nullptr;
    std::function<void(ProbeHook*)> action;
    bool m_isBreakpoint = false;

private:
    // May be null, for tests that look only at states, PC or lifetime; hookProc then records
    // nothing.
    std::vector<std::string>* m_journal;
    const char* m_label;
    // The result of hookProc. True means the hook has taken over: later hooks of the address and
    // the instruction there are skipped. False passes control on to them.
    bool m_answer;
};

} // namespace

TEST_F(CpuHooks, RetHookMakesACallReturnAtOnceAtTheCostOfTheCallOnly)
{
    auto* hook = new Ret8080Hook(0x2000);
    hook->setName("ret");
    cpu->addHook(hook);
    resetAt(0x1000);
    load(0x1000, {0xCD, 0x00, 0x20, 0x00}); // CALL 2000h; NOP
    cpu->setSP(0x8000);
    // The CALL costs 17 states, pushes 1003h and lowers SP to 7FFEh. The hook's step then pops
    // that address and adds 0 states, so the sum stays 17 and SP is back at 8000h.
    int states = step();
    states += step(); // the hook's step
    EXPECT_EQ(states, 17);
    EXPECT_EQ(cpu->getPC(), 0x1003);
    EXPECT_EQ(cpu->getSP(), 0x8000);
    // 0xA2 is 1010 0010: memory read, opcode fetch and the active-low write bit. The stack bit,
    // 0x04, has to be clear again although the hook has just popped a return address.
    EXPECT_EQ(cpu->getStatusWord(), 0xA2) << "the next fetch is no stack access";
    EXPECT_FALSE(cpu->checkForStackOperation());
}

TEST_F(CpuHooks, SignatureDecidesWhetherTheHookActs)
{
    // The signature lines are set one after another, memory is what lies at F800h, signature is
    // the byte list expected from parsing, and acts says whether the hook should return to its
    // caller. "C3A" gives only C3, since the lone A has no partner.
    struct Case {
        const char* name;
        std::vector<const char*> signatureLines;
        std::vector<uint8_t> memory;
        std::vector<uint8_t> signature;
        bool acts;
    } cases[] = {
        {"C3 matches C3", {"C3"}, {0xC3}, {0xC3}, true},
        {"C3 does not match C2", {"C3"}, {0xC2}, {0xC3}, false},
        {"a last single digit is ignored", {"C3A"}, {0xC3}, {0xC3}, true},
        {"an empty text adds nothing", {""}, {0x00}, {}, true},
        {"a second line extends the first", {"C3", "00"}, {0xC3, 0x00}, {0xC3, 0x00}, true},
        {"the second byte must match too", {"C3", "00"}, {0xC3, 0x01}, {0xC3, 0x00}, false},
        {"a pair starting with a non-digit reads 0", {"G7"}, {0x00}, {0x00}, true},
        {"leading digits of a pair", {"7G"}, {0x07}, {0x07}, true},
    };
    for (const Case& c : cases) {
        auto* hook = new Ret8080Hook(0xF800);
        // Each call appends to the signature, so "C3" followed by "00" yields the two bytes C3 00.
        for (const char* line : c.signatureLines)
            EXPECT_TRUE(hook->setProperty("signature", EmuValuesList(line)));
        EXPECT_EQ(hook->getSignature(), c.signature) << c.name;
        cpu->addHook(hook);
        for (size_t i = 0; i < c.memory.size(); i++)
            mem->data[0xF800 + i] = c.memory[i];
        resetAt(0xF800);
        // A return address of 1234h, low byte first, at the place SP will point to. PC reaching
        // 1234h after one step is the sign that the hook acted and popped it.
        load(0x8000, {0x34, 0x12});
        cpu->setSP(0x8000);
        step();
        EXPECT_EQ(cpu->getPC() == 0x1234, c.acts) << c.name;
        // Each case detaches its hook before the next one attaches at the same address; a leftover
        // hook with a matching signature could act in place of the one under test.
        cpu->removeHook(hook);
        delete hook;
    }
}

TEST_F(CpuHooks, SignatureOverUnservedAddressesComparesWithFF)
{
    // Only writes are overridden, so reads fall through to the base class, whose answer of FF is
    // what the signature is compared with.
    struct NoMemory : AddressableDevice {
        void writeByte(int, uint8_t) override {}
    } noMemory;
    Ret8080Hook hook(0x4000);
    hook.setSignature("FFFF");
    cpu->attachAddrSpace(&noMemory);
    cpu->addHook(&hook);
    EXPECT_TRUE(hook.checkSignature());
    hook.setSignature("00");
    EXPECT_FALSE(hook.checkSignature());
    cpu->removeHook(&hook);
}

TEST_F(CpuHooks, EnabledTakesYesAndNoOnly)
{
    Ret8080Hook hook(0x1000);
    EXPECT_EQ(hook.getPropertyStringValue("enabled"), "yes");
    // Moved away from the initial "yes" first. Otherwise the "maybe" below could not show whether
    // an unknown value is ignored or resets the property to its default.
    EXPECT_TRUE(hook.setProperty("enabled", EmuValuesList("no")));
    EXPECT_EQ(hook.getPropertyStringValue("enabled"), "no");
    EXPECT_TRUE(hook.setProperty("enabled", EmuValuesList("maybe")));
    EXPECT_EQ(hook.getPropertyStringValue("enabled"), "no") << "accepted, and nothing changes";
    EXPECT_FALSE(hook.setProperty("tapeRedirector", EmuValuesList("nosuch"))) << "a tape hook's property only";
    EXPECT_FALSE(hook.setProperty("nosuch", EmuValuesList("1")));

    // A disabled hook declines: the instruction at its address runs.
    cpu->addHook(&hook);
    resetAt(0x1000);
    // Four states and a PC one byte further on show that a plain instruction ran. Had the hook
    // acted, PC would have come from the stack.
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(cpu->getPC(), 0x1001);
    cpu->removeHook(&hook);
}

TEST_F(CpuHooks, HooksAtOneAddressRunInOrderUntilOneTakesOver)
{
    std::vector<std::string> journal;
    ProbeHook first(0x1000, &journal, "first", false);
    ProbeHook second(0x1000, &journal, "second", true);
    ProbeHook third(0x1000, &journal, "third", true);
    cpu->addHook(&first);
    cpu->addHook(&second);
    cpu->addHook(&third);
    resetAt(0x1000);
    // The action is looked up when the hook runs, so it can be set after attaching. It moves PC
    // past 1000h, as a hook that takes over has to do itself.
    second.action = [this](ProbeHook*) { cpu->setPC(0x1001); };
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(cpu->getHooks().size(), 3u);
    cpu->removeHook(&first);
    cpu->removeHook(&second);
    cpu->removeHook(&third);
    EXPECT_EQ(cpu->hooksAt(0x1000), nullptr) << "the list goes with its last hook";
}

// Breakpoints run before the other hooks of their address, whenever they were attached:
// the debugger stops before a tape hook asks for its file.
TEST_F(CpuHooks, BreakpointsRunBeforeTheOtherHooksOfTheirAddress)
{
    std::vector<std::string> journal;
    ProbeHook tape(0x1000, &journal, "tape", false);
    ProbeHook close(0x1000, &journal, "close", false);
    ProbeHook breakpoint(0x1000, &journal, "breakpoint", false);
    ProbeHook temporary(0x1000, &journal, "temporary", false);
    breakpoint.m_isBreakpoint = true;
    temporary.m_isBreakpoint = true;
    // Attached in mixed order on purpose: breakpoints move to the front, yet each group keeps its
    // own order of attachment. All four answer false, so the whole list runs.
    for (ProbeHook* hook : {&tape, &breakpoint, &close, &temporary})
        cpu->addHook(hook);
    resetAt(0x1000);
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"breakpoint", "temporary", "tape", "close"}));
    for (ProbeHook* hook : {&tape, &breakpoint, &close, &temporary})
        cpu->removeHook(hook);
}

TEST_F(CpuHooks, DisabledHooksDoNotRunDuringAWarmUp)
{
    std::vector<std::string> journal;
    ProbeHook hook(0x1000, &journal, "hook", false);
    cpu->addHook(&hook);
    resetAt(0x1000);
    // Switches off hooks for the whole processor, unlike the "enabled" property of a single hook.
    cpu->disableHooks();
    step();
    EXPECT_TRUE(journal.empty());
    cpu->enableHooks();
    // The step without hooks executed the instruction at 1000h and moved PC on, so PC has to
    // return there for the hook to be met.
    resetAt(0x1000);
    step();
    EXPECT_EQ(journal.size(), 1u);
    cpu->removeHook(&hook);
}

TEST_F(CpuHooks, HooksAreFiledUnderTheLow16BitsOfTheirAddress)
{
    std::vector<std::string> journal;
    // 1F800h with its upper bits dropped is F800h, the address the processor reaches below.
    ProbeHook hook(0x1F800, &journal, "hook", false);
    cpu->addHook(&hook);
    resetAt(0xF800);
    step();
    EXPECT_EQ(journal.size(), 1u);
    cpu->removeHook(&hook);
}

TEST_F(CpuHooks, AHookAttachedTwiceRunsTwiceAndIsRemovedEntirely)
{
    std::vector<std::string> journal;
    ProbeHook hook(0x1000, &journal, "hook", false);
    cpu->addHook(&hook);
    cpu->addHook(&hook);
    resetAt(0x1000);
    step();
    EXPECT_EQ(journal.size(), 2u);
    // One removal drops both entries. If one stayed, the processor would keep a pointer to a hook
    // that is destroyed when the test ends.
    cpu->removeHook(&hook);
    EXPECT_TRUE(cpu->getHooks().empty());
    EXPECT_EQ(cpu->hooksAt(0x1000), nullptr);
    ProbeHook other(0x2000, nullptr, "other", false);
    cpu->removeHook(&other); // not attached: nothing changes
}

TEST_F(CpuHooks, AHookMayRemoveItselfWhileItRuns)
{
    std::vector<std::string> journal;
    auto* hook = new ProbeHook(0x1000, &journal, "self", false);
    // The deletion happens while the processor is going through the hooks of this address, and it
    // takes the last one away. The answer is false, so the instruction at 1000h must still run.
    hook->action = [](ProbeHook* self) { delete self; };
    cpu->addHook(hook);
    resetAt(0x1000);
    step();
    EXPECT_EQ(cpu->getPC(), 0x1001);
    EXPECT_TRUE(cpu->getHooks().empty());
}

TEST_F(CpuHooks, AHookThatKeepsPcStillLetsTimeAdvance)
{
    ProbeHook hook(0x1000, nullptr, "stuck", true);
    cpu->addHook(&hook);
    resetAt(0x1000);
    // A hook that takes over but leaves PC alone is met again at every step. Its step must cost
    // some states, or the clock would stand still and the exec call below could never reach its
    // end.
    EXPECT_GT(step(), 0);
    EXPECT_GT(step(), 0);
    // Through the scheduler, forced (so no debug request could stop it): the run ends.
    uint64_t now = emulation->getCurClock();
    emulation->exec(1000, true);
    EXPECT_GE(emulation->getCurClock(), now + 1000);
    cpu->removeHook(&hook);
}

TEST_F(CpuHooks, DestroyingTheHookFirstDetachesIt)
{
    auto* hook = new ProbeHook(0x1000, nullptr, "hook", true);
    hook->setName("named");
    cpu->addHook(hook);
    delete hook;
    EXPECT_TRUE(cpu->getHooks().empty());
    EXPECT_EQ(cpu->hooksAt(0x1000), nullptr);
    resetAt(0x1000);
    // The deleted hook would have answered true and held PC at 1000h; 4 states show that the
    // instruction runs instead.
    EXPECT_EQ(step(), 4);
}

TEST_F(CpuHooks, DestroyingTheProcessorFirstDetachesNamedHooksAndDeletesUnnamedOnes)
{
    bool namedGone = false, unnamedGone = false;
    auto* named = new ProbeHook(0x1000, nullptr, "named", true);
    // The name decides ownership: a named hook is only detached when the processor goes, while an
    // unnamed one is deleted with it.
    named->setName("tapeHook");
    named->destroyed = &namedGone;
    auto* unnamed = new ProbeHook(0x2000, nullptr, "breakpoint", true);
    unnamed->destroyed = &unnamedGone;
    cpu->addHook(named);
    cpu->addHook(unnamed);
    delete cpu;
    // Both pointers are cleared because the processor no longer exists and later code must not
    // reach it through them.
    cpu = nullptr;
    mem->cpu = nullptr;
    EXPECT_FALSE(namedGone);
    EXPECT_EQ(named->getCpu(), nullptr);
    EXPECT_TRUE(unnamedGone);
    delete named; // its owner deletes it later: no processor to leave any more
}

TEST_F(CpuHooks, AddHookPropertyAttachesOnlyHooks)
{
    Ret8080Hook hook(0x3000);
    // The addHook property finds its object by name, so the hook and the memory both need one. The
    // memory serves as an object that exists but is of the wrong type.
    hook.setName("hook");
    mem->setName("mem");
    TestHost::clearLog();
    EXPECT_FALSE(cpu->setProperty("addHook", EmuValuesList("nosuch")));
    EXPECT_FALSE(cpu->setProperty("addHook", EmuValuesList("mem")));
    EXPECT_NE(TestHost::logText().find("Object nosuch not found, expected CpuHook"), std::string::npos);
    EXPECT_NE(TestHost::logText().find("Object mem is not CpuHook"), std::string::npos);
    EXPECT_TRUE(cpu->getHooks().empty());
    EXPECT_TRUE(cpu->setProperty("addHook", EmuValuesList("hook")));
    ASSERT_EQ(cpu->getHooks().size(), 1u);
    EXPECT_EQ(hook.getCpu(), cpu);
    cpu->removeHook(&hook);
}

TEST_F(CpuHooks, RetHookIsCreatedWithItsAddress)
{
    // Without an address no hook is created, rather than one at address 0.
    EmuObject* none = Ret8080Hook::create(EmuValuesList());
    EXPECT_EQ(none, nullptr);
    EmuObject* obj = Ret8080Hook::create(EmuValuesList("0x1F800"));
    auto* hook = dynamic_cast<Ret8080Hook*>(obj);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->getAddr(), 0xF800) << "taken as 16 bits";
    delete obj;
}

TEST_F(CpuHooks, AHookOfOneProcessorIsRefusedByASecond)
{
    // Attached to both, the hook would stay listed in the second processor after the first
    // detached and deleted it: the platform's deletion would then touch freed memory.
    auto* second = new Cpu8080;
    // Both processors are named because the refusal message quotes the names.
    second->setName("second");
    cpu->setName("first");
    auto* hook = new Ret8080Hook(0x1000);
    hook->setName("hook");
    ASSERT_TRUE(cpu->setProperty("addHook", EmuValuesList("hook")));
    TestHost::clearLog();
    EXPECT_FALSE(second->setProperty("addHook", EmuValuesList("hook")));
    EXPECT_EQ(TestHost::logLines(),
              std::vector<std::string>{"Hook hook is attached to first already, not to second"});
    // A refusal must leave both sides untouched: the second processor lists nothing and the hook
    // still points to the first.
    EXPECT_TRUE(second->getHooks().empty());
    EXPECT_EQ(hook->getCpu(), cpu);
    delete hook; // leaves the first processor
    EXPECT_TRUE(cpu->getHooks().empty());
    delete second;
}
