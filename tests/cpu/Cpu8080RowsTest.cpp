// The 8080 served by the scheduler in rows of steps (one call runs its instructions up to
// the next event of another device, a halted processor jumping whole HLT steps ahead)
// against one scheduler pass per instruction. A small machine of in-place RAM, a page on
// the bus, ports, a code hook and a device that interrupts, run in uneven slices of time,
// must see every access, interrupt and hook at the same clocks both ways, under each kind
// of wait-state policy (opcode tables among them) and with the debugger stopping on HLT.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/AddrSpace.h"
#include "core/CpuHook.h"
#include "core/CpuWaits.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "host/test/TestHost.h"

namespace {

// What each part saw, with the processor's PC and SP, the root's clock and the processor's.
struct Trace {
    std::ostringstream text;
    void note(const char* what, Cpu8080& cpu, int a, int b = 0)
    {
        text << what << ' ' << std::hex << a << ' ' << b << " pc=" << cpu.getPC() << " sp=" << cpu.getSP() << std::dec
             << " now=" << EmuContext::scheduler()->getCurClock() << " cpu=" << cpu.getClock() << '\n';
    }
};

// A page of memory only the bus reaches.
struct BusPage : AddressableDevice {
    Cpu8080* cpu = nullptr;
    Trace* trace = nullptr;
    uint8_t data[0x1000] = {};
    uint8_t readByte(int addr) override
    {
        trace->note("read", *cpu, addr);
        return data[addr & 0xFFF];
    }
    void writeByte(int addr, uint8_t value) override
    {
        trace->note("write", *cpu, addr, value);
        data[addr & 0xFFF] = value;
    }
};

// Ports: IN gives a count of the reads; every fifth OUT asks the debugger for a step.
struct Ports : AddressableDevice {
    Cpu8080* cpu = nullptr;
    Trace* trace = nullptr;
    int reads = 0, writes = 0;
    uint8_t readByte(int addr) override
    {
        trace->note("in", *cpu, addr);
        return uint8_t(++reads);
    }
    void writeByte(int addr, uint8_t value) override
    {
        trace->note("out", *cpu, addr, value);
        if (++writes % 5 == 0)
            cpu->setStepReq();
    }
};

// Requests RST 7 every period ticks (lost while interrupts are off).
struct Interrupter : ActiveDevice {
    Cpu8080* cpu = nullptr;
    Trace* trace = nullptr;
    uint64_t period = 0;
    void operate() override
    {
        trace->note("int", *cpu, cpu->getInte(), cpu->isHalted());
        cpu->intRst(7);
        m_curClock += period;
    }
};

// Looks at the step at its address; every takeOverEvery-th time (0: never) it takes it
// over as a NOP.
struct CountingHook : CpuHook {
    Trace* trace = nullptr;
    int hits = 0;
    int takeOverEvery;
    CountingHook(int addr, int takeOverEvery) : CpuHook(addr), takeOverEvery(takeOverEvery) {}
    bool hookProc() override
    {
        Cpu8080& cpu = *static_cast<Cpu8080*>(getCpu());
        trace->note("hook", cpu, ++hits);
        if (!takeOverEvery || hits % takeOverEvery != 0)
            return false;
        cpu.setPC(uint16_t(cpu.getPC() + 1));
        return true;
    }
};

constexpr uint8_t c_stretch[CpuWaits::c_maxStretchClocks + 1] = {0, 1, 2, 3, 0, 3, 2, 1, 0, 3, 2, 5,
                                                                  0, 3, 2, 1, 4, 7, 6, 1};
struct TableWaits : CpuWaits {
    int getCpuWaitStates(int, int, int clocks) override { return c_stretch[clocks]; }
    const uint8_t* getClockStretchTable() const override { return c_stretch; }
};
struct CalledWaits : CpuWaits {
    int getCpuWaitStates(int tag, int opcode, int clocks) override { return c_stretch[clocks] + tag + (opcode & 1); }
};
struct PortWaits : CpuWaits {
    int getCpuWaitStates(int, int opcode, int) override { return opcode == 0xD3 || opcode == 0xDB ? 3 : 0; }
    bool chargesOnlyPortInstructions() const override { return true; }
};

// Extra clocks by opcode, tag and the count of a conditional RET or CALL, called or from
// the tables the policy builds from the call.
struct OpcodeTableWaits : CpuWaits {
    uint8_t table[c_opcodeWaitTableSize] = {};
    const uint8_t* current = table;
    OpcodeTableWaits()
    {
        for (int tag = 0; tag < 2; tag++)
            for (int opcode = 0; opcode < 256; opcode++)
                for (int clocks : {5, 11, 17})
                    table[opcodeWaitIndex(tag != 0, opcode, clocks)] = uint8_t(getCpuWaitStates(tag, opcode, clocks));
    }
    int getCpuWaitStates(int tag, int opcode, int clocks) override
    {
        int conditional = (opcode & 0xC3) == 0xC0 && clocks == 11 ? 4 : 0;
        return (opcode * 7 + (tag ? 3 : 0) + conditional) % 9;
    }
    const uint8_t* const* getOpcodeWaitTables() const override { return &current; }
};
enum class Waits { None, Table, Called, PortsOnly, OpcodeTables };

struct Row {
    const char* what;
    Waits waits;
    bool debugOnHalt;
    bool hookDisabled;
    bool hookAtHlt; // a second hook, on the HLT, that only looks
    uint64_t period; // of the interrupts, in master ticks
};

std::string runMachine(const Row& row, bool batching)
{
    TestHost::reset();
    Emulation emulation;
    emulation.setFrequency(6000000);
    emulation.setBatching(batching);
    Trace trace;
    Ram ram(0x10000);
    BusPage page;
    Ports ports;
    AddrSpace space;
    space.addRange(0x0000, 0xEFFF, &ram, 0);
    space.addRange(0xF000, 0xFFFF, &page, 0xF000);
    TableWaits table;
    CalledWaits called;
    PortWaits portWaits;
    OpcodeTableWaits opcodeTables;
    Cpu8080 cpu;
    cpu.setFrequency(2000000); // three master ticks a state
    cpu.attachAddrSpace(&space);
    cpu.attachIoAddrSpace(&ports);
    switch (row.waits) {
    case Waits::None: break;
    case Waits::Table: cpu.attachCpuWaits(&table); break;
    case Waits::Called: cpu.attachCpuWaits(&called); break;
    case Waits::PortsOnly: cpu.attachCpuWaits(&portWaits); break;
    case Waits::OpcodeTables: {
        // The code runs from tagged RAM, the opcode tables' other half.
        EmuValuesList tag;
        tag.addValue("1");
        ram.setProperty("tag", tag);
        cpu.attachCpuWaits(&opcodeTables);
        break;
    }
    }
    cpu.setDebugOnHalt(row.debugOnHalt);
    page.cpu = ports.cpu = &cpu;
    page.trace = ports.trace = &trace;
    Interrupter interrupter;
    interrupter.cpu = &cpu;
    interrupter.trace = &trace;
    interrupter.period = row.period;
    interrupter.setClock(row.period);
    CountingHook hook(0x0017, 3);
    hook.trace = &trace;
    cpu.addHook(&hook);
    CountingHook hltHook(0x0004, 0);
    hltHook.trace = &trace;
    if (row.hookAtHlt)
        cpu.addHook(&hltHook);
    if (row.hookDisabled)
        cpu.disableHooks();

    static const uint8_t c_main[] = {
        0x31, 0x00, 0xE0, // LXI SP,E000
        0xFB,             // 0003 EI
        0x76,             // 0004 HLT
        0x21, 0x00, 0xF0, // LXI H,F000
        0x34,             // INR M          on the bus
        0x7E,             // MOV A,M
        0xD3, 0x10,       // OUT 10
        0xDB, 0x11,       // IN 11
        0x32, 0x00, 0x80, // STA 8000
        0x3A, 0x00, 0x80, // LDA 8000
        0xF3,             // DI
        0x00,             // NOP
        0xFB,             // EI
        0x00,             // 0017 NOP       the hook's
        0x06, 0x20,       // MVI B,20
        0x05,             // 001A DCR B
        0xC2, 0x1A, 0x00, // JNZ 001A
        0xC3, 0x50, 0x00, // JMP 0050
    };
    // The stack on the bus page for a while.
    static const uint8_t c_busStack[] = {
        0x21, 0x00, 0x00, // 0050 LXI H,0
        0x39,             // DAD SP
        0xEB,             // XCHG
        0x31, 0x10, 0xF0, // LXI SP,F010
        0xC5,             // PUSH B         on the bus
        0xE3,             // XTHL
        0xC1,             // POP B
        0xEB,             // XCHG
        0xF9,             // SPHL
        0xC3, 0x03, 0x00, // JMP 0003
    };
    static const uint8_t c_rst7[] = {
        0xF5,             // PUSH PSW
        0x3A, 0x01, 0xF0, // LDA F001       on the bus
        0x3C,             // INR A
        0x32, 0x01, 0xF0, // STA F001
        0xD3, 0x12,       // OUT 12
        0xF1,             // POP PSW
        0xFB,             // EI
        0xC9,             // RET
    };
    uint8_t* bytes = ram.getDataPtr();
    std::copy(std::begin(c_main), std::end(c_main), bytes);
    std::copy(std::begin(c_rst7), std::end(c_rst7), bytes + 0x38);
    std::copy(std::begin(c_busStack), std::end(c_busStack), bytes + 0x50);
    cpu.reset();

    for (int slice = 0; slice < 400; slice++) {
        emulation.exec(700 + uint64_t(slice % 7) * 331, slice % 11 == 10);
        trace.text << "slice " << emulation.getCurClock() << ' ' << emulation.getOvershoot() << '\n';
    }
    trace.text << std::hex << "end AF=" << cpu.getAF() << " BC=" << cpu.getBC() << " HL=" << cpu.getHL()
               << " SP=" << cpu.getSP() << " PC=" << cpu.getPC() << " halted=" << cpu.isHalted()
               << " F001=" << int(page.data[1]) << std::dec << " cpu=" << cpu.getClock() << '\n';
    return trace.text.str();
}

} // namespace

TEST(Cpu8080Rows, ServeEveryAccessInterruptAndHookAsOneStepAtATime)
{
    const Row rows[] = {
        {"no wait policy", Waits::None, false, false, false, 2503},
        {"interrupts while busy as well", Waits::None, false, false, false, 1201},
        {"stretch table", Waits::Table, false, false, false, 2503},
        {"policy called every step", Waits::Called, false, false, false, 2503},
        {"policy for ports only", Waits::PortsOnly, false, false, false, 2503},
        {"policy with opcode tables", Waits::OpcodeTables, false, false, false, 2503},
        {"opcode tables, interrupts while busy", Waits::OpcodeTables, false, false, false, 1201},
        {"debugger stops on HLT", Waits::None, true, false, false, 2503},
        {"a hook on the HLT", Waits::Table, false, false, true, 2503},
        {"hooks disabled", Waits::None, false, true, true, 3001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string plain = runMachine(row, false);
        std::string rows = runMachine(row, true);
        // The machine did what the comparison is about.
        // The machine did what the comparison is about: interrupts taken in the halt,
        // ports, the bus page, the hook.
        for (const char* seen : {"int 1 1", "out 10", "in 11", "write f001", "write f00e", "read f00f", "hook"}) {
            if (std::string(seen) != "hook" || !row.hookDisabled) {
                EXPECT_NE(plain.find(seen), std::string::npos) << seen;
            }
        }
        if (plain == rows)
            continue;
        size_t at = 0;
        while (plain[at] == rows[at])
            ++at;
        size_t from = plain.rfind('\n', at > 400 ? at - 400 : 0);
        ADD_FAILURE() << "parted at character " << at << "\none at a time:\n"
                      << plain.substr(from == std::string::npos ? 0 : from, 800) << "\nin rows:\n"
                      << rows.substr(from == std::string::npos ? 0 : from, 800);
    }
}
