#include "Cpu8080.h"

#include "CpuWaits.h"
#include "Emulation.h"

namespace {

// 1 for an even number of one bits.
struct ParityTable {
    uint8_t value[256];
    constexpr ParityTable() : value()
    {
        for (int i = 0; i < 256; i++) {
            int ones = 0;
            for (int bit = 0; bit < 8; bit++)
                ones += (i >> bit) & 1;
            value[i] = (ones & 1) ? 0 : 1;
        }
    }
};
constexpr ParityTable parity_table;

// Carry into bit 4 of an addition, indexed by bit 3 of the first operand, the second
// operand and the result (in that order, from bit 2 down to bit 0).
constexpr uint8_t half_carry_table[8] = {0, 0, 1, 0, 1, 0, 1, 1};
// No borrow out of bit 3 of a subtraction A - operand, same index.
constexpr uint8_t sub_half_carry_table[8] = {1, 0, 0, 0, 1, 1, 1, 0};

inline int halfIndex(uint8_t a, uint8_t b, unsigned result)
{
    return ((a & 0x08) >> 1) | ((b & 0x08) >> 2) | ((result & 0x08) >> 3);
}

} // namespace

Cpu8080::Cpu8080() = default;

Cpu8080::~Cpu8080() = default;

EmuObject* Cpu8080::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Cpu8080;
}

void Cpu8080::reset()
{
    m_pc = uint16_t(m_startAddr);
    m_iff = 0;
    m_eiDelay = 0;
    m_s = m_z = m_ac = m_p = m_cy = 0;
    m_statusWord = 0xA2;
    m_isHalted = false;
    coreInte(false);
}

void Cpu8080::setPC(uint16_t value)
{
    // Moving the program counter (loaders, the debugger) ends a halt.
    if (value != m_pc)
        m_isHalted = false;
    m_pc = value;
}

void Cpu8080::i8080_store_flags()
{
    m_f = uint8_t(m_s << 7 | m_z << 6 | m_ac << 4 | m_p << 2 | 0x02 | m_cy);
}

void Cpu8080::i8080_retrieve_flags()
{
    m_s = (m_f >> 7) & 1;
    m_z = (m_f >> 6) & 1;
    m_ac = (m_f >> 4) & 1;
    m_p = (m_f >> 2) & 1;
    m_cy = m_f & 1;
}

// ---- Flags ----

OVRIX_ALWAYS_INLINE void Cpu8080::setSZP(uint8_t r)
{
    m_s = r >> 7;
    m_z = r == 0;
    m_p = parity_table.value[r];
}

OVRIX_ALWAYS_INLINE void Cpu8080::add(uint8_t v, int carry)
{
    unsigned r = unsigned(m_a) + v + unsigned(carry);
    m_ac = half_carry_table[halfIndex(m_a, v, r)];
    m_cy = uint8_t(r >> 8);
    m_a = uint8_t(r);
    setSZP(m_a);
}

OVRIX_ALWAYS_INLINE void Cpu8080::sub(uint8_t v, int borrow, bool store)
{
    unsigned r = unsigned(m_a) - v - unsigned(borrow);
    m_ac = sub_half_carry_table[halfIndex(m_a, v, r)];
    m_cy = uint8_t((r >> 8) & 1);
    setSZP(uint8_t(r));
    if (store)
        m_a = uint8_t(r);
}

OVRIX_ALWAYS_INLINE void Cpu8080::ana(uint8_t v)
{
    m_ac = ((m_a | v) >> 3) & 1;
    m_a &= v;
    m_cy = 0;
    setSZP(m_a);
}

OVRIX_ALWAYS_INLINE void Cpu8080::xra(uint8_t v)
{
    m_a ^= v;
    m_ac = m_cy = 0;
    setSZP(m_a);
}

OVRIX_ALWAYS_INLINE void Cpu8080::ora(uint8_t v)
{
    m_a |= v;
    m_ac = m_cy = 0;
    setSZP(m_a);
}

OVRIX_ALWAYS_INLINE uint8_t Cpu8080::inr(uint8_t v)
{
    uint8_t r = uint8_t(v + 1);
    m_ac = (r & 0x0F) == 0;
    setSZP(r);
    return r;
}

OVRIX_ALWAYS_INLINE uint8_t Cpu8080::dcr(uint8_t v)
{
    uint8_t r = uint8_t(v - 1);
    m_ac = (r & 0x0F) != 0x0F;
    setSZP(r);
    return r;
}

OVRIX_ALWAYS_INLINE void Cpu8080::dad(uint16_t v)
{
    unsigned r = unsigned(hl()) + v;
    m_cy = uint8_t(r >> 16);
    setHl(uint16_t(r));
}

OVRIX_ALWAYS_INLINE void Cpu8080::daa()
{
    unsigned correction = 0;
    uint8_t cy = m_cy;
    if (m_ac || (m_a & 0x0F) > 9)
        correction = 0x06;
    if (m_cy || m_a > 0x9F || (m_a >= 0x90 && (m_a & 0x0F) > 9)) {
        correction |= 0x60;
        cy = 1;
    }
    unsigned r = unsigned(m_a) + correction;
    m_ac = uint8_t(((m_a ^ correction ^ r) >> 4) & 1);
    m_a = uint8_t(r);
    m_cy = cy;
    setSZP(m_a);
}

// ---- Control transfer ----

OVRIX_ALWAYS_INLINE int Cpu8080::call(bool taken)
{
    if (!taken) {
        m_pc = uint16_t(m_pc + 2);
        return 11;
    }
    push(uint16_t(m_pc + 2));
    m_statusWord = 0x80;
    m_pc = fetch16();
    return 17;
}

// The ten undocumented opcodes, when the debugger is to see them: PC back on the opcode
// and a debug request. The step still costs the opcode fetch's 4 states, so a forced run,
// which ignores debug requests, moves on in time instead of spinning at one instant.
int Cpu8080::illegal(int clocks)
{
    if (!m_debugOnIllegalCmd)
        return clocks;
    m_pc = uint16_t(m_pc - 1);
    postDebugRequest();
    return 4;
}

OVRIX_ALWAYS_INLINE int Cpu8080::halt()
{
    m_pc = uint16_t(m_pc - 1);
    m_isHalted = true;
    if (m_debugOnHalt)
        postDebugRequest();
    return 4;
}

void Cpu8080::enterInterrupt(uint16_t addr, int clocks)
{
    m_iff = 0;
    coreInte(false);
    if (m_isHalted) {
        // Leave the HLT: resume after it, from now rather than from the end of the
        // last repeated HLT step.
        m_isHalted = false;
        m_pc = uint16_t(m_pc + 1);
        syncronize();
    }
    push(m_pc);
    m_pc = addr;
    m_statusWord = 0xA2;
    m_curClock += uint64_t(int64_t(m_kDiv) * clocks);
}

void Cpu8080::intRst(int n)
{
    if (!m_iff)
        return; // lost, as on the real bus while INTE is low
    enterInterrupt(uint16_t(n * 8), 11);
}

void Cpu8080::intCall(uint16_t addr)
{
    if (!m_iff)
        return;
    enterInterrupt(addr, 17);
}

void Cpu8080::ret()
{
    m_pc = pop();
    m_isHalted = false;
    m_statusWord = 0xA2;
}

// MOV dst,r for the six registers and A (5 states) and MOV dst,M (7 states).
#define MOV_ROW(base, dst)                                                                  \
    case base + 0: dst = m_b; clocks = 5; break;                                            \
    case base + 1: dst = m_c; clocks = 5; break;                                            \
    case base + 2: dst = m_d; clocks = 5; break;                                            \
    case base + 3: dst = m_e; clocks = 5; break;                                            \
    case base + 4: dst = m_h; clocks = 5; break;                                            \
    case base + 5: dst = m_l; clocks = 5; break;                                            \
    case base + 6: dst = rd(hl()); clocks = 7; break;                                       \
    case base + 7: dst = m_a; clocks = 5; break;

// ALU op r (4 states) and op M (7 states).
#define ALU_ROW(base, OP)                                                                   \
    case base + 0: OP(m_b); clocks = 4; break;                                              \
    case base + 1: OP(m_c); clocks = 4; break;                                              \
    case base + 2: OP(m_d); clocks = 4; break;                                              \
    case base + 3: OP(m_e); clocks = 4; break;                                              \
    case base + 4: OP(m_h); clocks = 4; break;                                              \
    case base + 5: OP(m_l); clocks = 4; break;                                              \
    case base + 6: OP(rd(hl())); clocks = 7; break;                                         \
    case base + 7: OP(m_a); clocks = 4; break;

#define OP_ADD(v) add(v, 0)
#define OP_ADC(v) add(v, m_cy)
#define OP_SUB(v) sub(v, 0, true)
#define OP_SBB(v) sub(v, m_cy, true)
#define OP_ANA(v) ana(v)
#define OP_XRA(v) xra(v)
#define OP_ORA(v) ora(v)
#define OP_CMP(v) sub(v, 0, false)

// INR r, DCR r (5 states), MVI r (7 states).
#define INR_DCR_MVI(base, r)                                                                \
    case base + 4: r = inr(r); clocks = 5; break;                                           \
    case base + 5: r = dcr(r); clocks = 5; break;                                           \
    case base + 6: r = fetch8(); clocks = 7; break;

#define COND_BRANCHES(base, cond)                                                           \
    case base + 0:                                                                          \
        if (cond) {                                                                         \
            m_pc = pop();                                                                   \
            clocks = 11;                                                                    \
        } else {                                                                            \
            clocks = 5;                                                                     \
        }                                                                                   \
        break;                                                                              \
    case base + 2:                                                                          \
        if (cond)                                                                           \
            m_pc = fetch16();                                                               \
        else                                                                                \
            m_pc = uint16_t(m_pc + 2);                                                      \
        clocks = 10;                                                                        \
        break;                                                                              \
    case base + 4: clocks = call(cond); break;

#define RST(base, n)                                                                        \
    case base + 7:                                                                          \
        push(m_pc);                                                                         \
        m_pc = (n) * 8;                                                                     \
        clocks = 11;                                                                        \
        break;

int Cpu8080::i8080_execute(int opcode)
{
    return execute(uint8_t(opcode));
}

OVRIX_ALWAYS_INLINE int Cpu8080::execute(uint8_t opcode)
{
    m_statusWord = 0x82;
    int clocks;
    switch (opcode) {
    // 0x00 - 0x3F: loads, increments, rotates
    case 0x00: clocks = 4; break;
    case 0x08: case 0x10: case 0x18: case 0x20: case 0x28: case 0x30: case 0x38:
        clocks = illegal(4); // undocumented NOP
        break;
    case 0x01: { uint16_t v = fetch16(); setBc(v); clocks = 10; break; }
    case 0x11: { uint16_t v = fetch16(); setDe(v); clocks = 10; break; }
    case 0x21: { uint16_t v = fetch16(); setHl(v); clocks = 10; break; }
    case 0x31: m_sp = fetch16(); clocks = 10; break;
    case 0x02: wr(bc(), m_a); clocks = 7; break;
    case 0x12: wr(de(), m_a); clocks = 7; break;
    case 0x0A: m_a = rd(bc()); clocks = 7; break;
    case 0x1A: m_a = rd(de()); clocks = 7; break;
    case 0x22: {
        uint16_t addr = fetch16();
        wr(addr, m_l);
        wr(uint16_t(addr + 1), m_h);
        clocks = 16;
        break;
    }
    case 0x2A: {
        uint16_t addr = fetch16();
        m_h = rd(uint16_t(addr + 1));
        m_l = rd(addr);
        clocks = 16;
        break;
    }
    case 0x32: wr(fetch16(), m_a); clocks = 13; break;
    case 0x3A: m_a = rd(fetch16()); clocks = 13; break;
    case 0x03: setBc(uint16_t(bc() + 1)); clocks = 5; break;
    case 0x13: setDe(uint16_t(de() + 1)); clocks = 5; break;
    case 0x23: setHl(uint16_t(hl() + 1)); clocks = 5; break;
    case 0x33: m_sp = uint16_t(m_sp + 1); clocks = 5; break;
    case 0x0B: setBc(uint16_t(bc() - 1)); clocks = 5; break;
    case 0x1B: setDe(uint16_t(de() - 1)); clocks = 5; break;
    case 0x2B: setHl(uint16_t(hl() - 1)); clocks = 5; break;
    case 0x3B: m_sp = uint16_t(m_sp - 1); clocks = 5; break;
    case 0x09: dad(bc()); clocks = 10; break;
    case 0x19: dad(de()); clocks = 10; break;
    case 0x29: dad(hl()); clocks = 10; break;
    case 0x39: dad(m_sp); clocks = 10; break;
    INR_DCR_MVI(0x00, m_b)
    INR_DCR_MVI(0x08, m_c)
    INR_DCR_MVI(0x10, m_d)
    INR_DCR_MVI(0x18, m_e)
    INR_DCR_MVI(0x20, m_h)
    INR_DCR_MVI(0x28, m_l)
    INR_DCR_MVI(0x38, m_a)
    case 0x34: { uint16_t addr = hl(); wr(addr, inr(rd(addr))); clocks = 10; break; }
    case 0x35: { uint16_t addr = hl(); wr(addr, dcr(rd(addr))); clocks = 10; break; }
    case 0x36: { uint8_t v = fetch8(); wr(hl(), v); clocks = 10; break; }
    case 0x07:
        m_cy = m_a >> 7;
        m_a = uint8_t(m_a << 1 | m_cy);
        clocks = 4;
        break;
    case 0x0F:
        m_cy = m_a & 1;
        m_a = uint8_t(m_a >> 1 | m_cy << 7);
        clocks = 4;
        break;
    case 0x17: {
        uint8_t cy = m_a >> 7;
        m_a = uint8_t(m_a << 1 | m_cy);
        m_cy = cy;
        clocks = 4;
        break;
    }
    case 0x1F: {
        uint8_t cy = m_a & 1;
        m_a = uint8_t(m_a >> 1 | m_cy << 7);
        m_cy = cy;
        clocks = 4;
        break;
    }
    case 0x27: daa(); clocks = 4; break;
    case 0x2F: m_a = uint8_t(~m_a); clocks = 4; break;
    case 0x37: m_cy = 1; clocks = 4; break;
    case 0x3F: m_cy ^= 1; clocks = 4; break;

    // 0x40 - 0x7F: MOV and HLT
    MOV_ROW(0x40, m_b)
    MOV_ROW(0x48, m_c)
    MOV_ROW(0x50, m_d)
    MOV_ROW(0x58, m_e)
    MOV_ROW(0x60, m_h)
    MOV_ROW(0x68, m_l)
    MOV_ROW(0x78, m_a)
    case 0x70: wr(hl(), m_b); clocks = 7; break;
    case 0x71: wr(hl(), m_c); clocks = 7; break;
    case 0x72: wr(hl(), m_d); clocks = 7; break;
    case 0x73: wr(hl(), m_e); clocks = 7; break;
    case 0x74: wr(hl(), m_h); clocks = 7; break;
    case 0x75: wr(hl(), m_l); clocks = 7; break;
    case 0x76: clocks = halt(); break;
    case 0x77: wr(hl(), m_a); clocks = 7; break;

    // 0x80 - 0xBF: arithmetic and logic on A
    ALU_ROW(0x80, OP_ADD)
    ALU_ROW(0x88, OP_ADC)
    ALU_ROW(0x90, OP_SUB)
    ALU_ROW(0x98, OP_SBB)
    ALU_ROW(0xA0, OP_ANA)
    ALU_ROW(0xA8, OP_XRA)
    ALU_ROW(0xB0, OP_ORA)
    ALU_ROW(0xB8, OP_CMP)

    // 0xC0 - 0xFF: branches, stack, immediates, I/O
    COND_BRANCHES(0xC0, !m_z)
    COND_BRANCHES(0xC8, m_z)
    COND_BRANCHES(0xD0, !m_cy)
    COND_BRANCHES(0xD8, m_cy)
    COND_BRANCHES(0xE0, !m_p)
    COND_BRANCHES(0xE8, m_p)
    COND_BRANCHES(0xF0, !m_s)
    COND_BRANCHES(0xF8, m_s)
    RST(0xC0, 0)
    RST(0xC8, 1)
    RST(0xD0, 2)
    RST(0xD8, 3)
    RST(0xE0, 4)
    RST(0xE8, 5)
    RST(0xF0, 6)
    RST(0xF8, 7)
    case 0xC1: setBc(pop()); clocks = 10; break;
    case 0xD1: setDe(pop()); clocks = 10; break;
    case 0xE1: setHl(pop()); clocks = 10; break;
    case 0xF1: setAf(pop()); clocks = 10; break;
    case 0xC5: push(bc()); clocks = 11; break;
    case 0xD5: push(de()); clocks = 11; break;
    case 0xE5: push(hl()); clocks = 11; break;
    case 0xF5: push(af()); clocks = 11; break;
    case 0xC3: m_pc = fetch16(); clocks = 10; break;
    case 0xCB:
        clocks = illegal(10); // undocumented JMP
        if (!m_debugOnIllegalCmd)
            m_pc = fetch16();
        break;
    case 0xC9: m_pc = pop(); clocks = 10; break;
    case 0xD9:
        clocks = illegal(10); // undocumented RET
        if (!m_debugOnIllegalCmd)
            m_pc = pop();
        break;
    case 0xCD: clocks = call(true); break;
    case 0xDD: case 0xED: case 0xFD:
        clocks = illegal(17); // undocumented CALL
        if (!m_debugOnIllegalCmd)
            call(true);
        break;
    case 0xC6: add(fetch8(), 0); clocks = 7; break;
    case 0xCE: add(fetch8(), m_cy); clocks = 7; break;
    case 0xD6: sub(fetch8(), 0, true); clocks = 7; break;
    case 0xDE: sub(fetch8(), m_cy, true); clocks = 7; break;
    case 0xE6: ana(fetch8()); clocks = 7; break;
    case 0xEE: xra(fetch8()); clocks = 7; break;
    case 0xF6: ora(fetch8()); clocks = 7; break;
    case 0xFE: sub(fetch8(), 0, false); clocks = 7; break;
    case 0xD3: {
        uint8_t port = fetch8();
        io_output(port, m_a);
        clocks = 10;
        break;
    }
    case 0xDB: {
        m_statusWord = 0x42;
        uint8_t port = fetch8();
        m_a = io_input(port);
        clocks = 10;
        break;
    }
    case 0xE3: {
        m_statusWord = 0x86;
        uint8_t hi = rd(uint16_t(m_sp + 1));
        uint8_t lo = rd(m_sp);
        m_statusWord = 0x84;
        wr(m_sp, m_l);
        wr(uint16_t(m_sp + 1), m_h);
        m_h = hi;
        m_l = lo;
        clocks = 18;
        break;
    }
    case 0xE9: m_pc = hl(); clocks = 5; break;
    case 0xEB: {
        uint8_t d = m_d, e = m_e;
        m_d = m_h;
        m_e = m_l;
        m_h = d;
        m_l = e;
        clocks = 4;
        break;
    }
    case 0xF9: m_sp = hl(); clocks = 5; break;
    case 0xF3:
        // DI also cancels an EI still waiting for its following instruction.
        m_iff = 0;
        m_eiDelay = 0;
        coreInte(false);
        clocks = 4;
        break;
    case 0xFB:
        if (!m_iff) {
            // Interrupts come on only after the next instruction has completed.
            m_eiDelay = 1;
            m_statusWord = 0xA2;
            return 4;
        }
        clocks = 4;
        break;
    default: clocks = 4; break; // every opcode is handled above
    }
    endOfInstruction();
    return clocks;
}

// ---- The step ----

// Hooks at the current PC; true when one took the step over.
bool Cpu8080::hookStep()
{
    uint16_t pc = m_pc;
    uint64_t clock = m_curClock;
    if (!runHooks(pc))
        return false;
    // A hook that takes the step over costs nothing, unless it left PC where it was or
    // follows another free step at the same clock: then it is charged one state, so that
    // emulated time always advances.
    if (m_curClock == clock) {
        if (m_pc == pc || m_curClock == m_freeStepClock)
            m_curClock += uint64_t(m_kDiv);
        else
            m_freeStepClock = m_curClock;
    }
    return true;
}

// A step with a wait-state policy or in the halted state, off the plain path.
void Cpu8080::operateSpecial()
{
    int tag = 0;
    if (m_cpuWaits && m_addrSpace)
        m_addrSpace->readByteEx(m_pc, tag);
    uint8_t opcode;
    if (m_isHalted) {
        // The halted processor makes no fetch; it stays on its HLT.
        m_pc = uint16_t(m_pc + 1);
        opcode = 0x76;
    } else {
        opcode = fetch8();
    }
    int clocks = i8080_execute(opcode);
    if (m_cpuWaits)
        clocks += m_cpuWaits->getCpuWaitStates(tag, opcode, clocks);
    m_curClock += uint64_t(int64_t(m_kDiv) * clocks);
}

void Cpu8080::operate()
{
    if (hasHookAt(m_pc) && !m_hooksDisabled && hookStep())
        return;

    if (!m_cpuWaits && !m_isHalted)
        m_curClock += uint64_t(int64_t(m_kDiv) * execute(fetch8()));
    else
        operateSpecial();

    if (m_stepReq) {
        m_stepReq = false;
        postDebugRequest();
    }
}
