#include "cpu/Cpu8080.h"

#include "core/Emulation.h"
#include "cpu/CpuWaits.h"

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

// S, Z and P of a result byte, in their places in F: ALU results then cost one store.
struct SzpTable {
    uint8_t value[256];
    constexpr SzpTable() : value()
    {
        ParityTable parity;
        for (int i = 0; i < 256; i++)
            value[i] = uint8_t((i & 0x80) | (i == 0 ? 0x40 : 0) | (parity.value[i] << 2));
    }
};
constexpr SzpTable szp_table;

} // namespace

Cpu8080::Cpu8080() = default;

Cpu8080::~Cpu8080() = default;

void Cpu8080::reset()
{
    m_pc = uint16_t(m_startAddr);
    m_iff = 0;
    m_eiDelay = 0;
    m_szp = m_ac = m_cy = 0;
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
    m_f = uint8_t(m_szp | m_ac << 4 | 0x02 | m_cy);
}

void Cpu8080::i8080_retrieve_flags()
{
    m_szp = m_f & 0xC4;
    m_ac = (m_f >> 4) & 1;
    m_cy = m_f & 1;
}

// ---- Flags ----

OVRIX_ALWAYS_INLINE void Cpu8080::setSZP(uint8_t r)
{
    m_szp = szp_table.value[r];
}

OVRIX_ALWAYS_INLINE void Cpu8080::add(uint8_t v, int carry)
{
    unsigned r = unsigned(m_a) + v + unsigned(carry);
    // Carry out of bit 3.
    m_ac = uint8_t(((m_a ^ v ^ r) >> 4) & 1);
    m_cy = uint8_t(r >> 8);
    m_a = uint8_t(r);
    setSZP(m_a);
}

OVRIX_ALWAYS_INLINE void Cpu8080::sub(uint8_t v, int borrow, bool store)
{
    unsigned r = unsigned(m_a) - v - unsigned(borrow);
    // No borrow out of bit 3: the carry of A + ~v + !borrow.
    m_ac = uint8_t(((m_a ^ ~unsigned(v) ^ r) >> 4) & 1);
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

// Steps on register pairs alone: the same in the common path and the full step.
#define REGISTER_PAIR_STEPS                                                                 \
    case 0x03: setBc(uint16_t(bc() + 1)); clocks = 5; break;                                \
    case 0x13: setDe(uint16_t(de() + 1)); clocks = 5; break;                                \
    case 0x23: setHl(uint16_t(hl() + 1)); clocks = 5; break;                                \
    case 0x33: m_sp = uint16_t(m_sp + 1); clocks = 5; break;                                \
    case 0x0B: setBc(uint16_t(bc() - 1)); clocks = 5; break;                                \
    case 0x1B: setDe(uint16_t(de() - 1)); clocks = 5; break;                                \
    case 0x2B: setHl(uint16_t(hl() - 1)); clocks = 5; break;                                \
    case 0x3B: m_sp = uint16_t(m_sp - 1); clocks = 5; break;                                \
    case 0x09: dad(bc()); clocks = 10; break;                                               \
    case 0x19: dad(de()); clocks = 10; break;                                               \
    case 0x29: dad(hl()); clocks = 10; break;                                               \
    case 0x39: dad(m_sp); clocks = 10; break;

// Rotates and the accumulator and carry steps, which touch no memory either.
#define ACCUMULATOR_STEPS                                                                   \
    case 0x07:                                                                              \
        m_cy = m_a >> 7;                                                                    \
        m_a = uint8_t(m_a << 1 | m_cy);                                                     \
        clocks = 4;                                                                         \
        break;                                                                              \
    case 0x0F:                                                                              \
        m_cy = m_a & 1;                                                                     \
        m_a = uint8_t(m_a >> 1 | m_cy << 7);                                                \
        clocks = 4;                                                                         \
        break;                                                                              \
    case 0x17: {                                                                            \
        uint8_t cy = m_a >> 7;                                                              \
        m_a = uint8_t(m_a << 1 | m_cy);                                                     \
        m_cy = cy;                                                                          \
        clocks = 4;                                                                         \
        break;                                                                              \
    }                                                                                       \
    case 0x1F: {                                                                            \
        uint8_t cy = m_a & 1;                                                               \
        m_a = uint8_t(m_a >> 1 | m_cy << 7);                                                \
        m_cy = cy;                                                                          \
        clocks = 4;                                                                         \
        break;                                                                              \
    }                                                                                       \
    case 0x27: daa(); clocks = 4; break;                                                    \
    case 0x2F: m_a = uint8_t(~m_a); clocks = 4; break;                                      \
    case 0x37: m_cy = 1; clocks = 4; break;                                                 \
    case 0x3F: m_cy ^= 1; clocks = 4; break;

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
    REGISTER_PAIR_STEPS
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
    ACCUMULATOR_STEPS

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
    COND_BRANCHES(0xC0, !(m_szp & 0x40))
    COND_BRANCHES(0xC8, (m_szp & 0x40))
    COND_BRANCHES(0xD0, !m_cy)
    COND_BRANCHES(0xD8, m_cy)
    COND_BRANCHES(0xE0, !(m_szp & 0x04))
    COND_BRANCHES(0xE8, (m_szp & 0x04))
    COND_BRANCHES(0xF0, !(m_szp & 0x80))
    COND_BRANCHES(0xF8, (m_szp & 0x80))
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

// A step with a wait-state policy that must be called, or in the halted state, off the
// plain path.
void Cpu8080::operateSpecial()
{
    int tag = 0;
    if (m_callCpuWaits && m_addrSpace)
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
    if (m_callCpuWaits)
        clocks += m_cpuWaits->getCpuWaitStates(tag, opcode, clocks);
    else
        clocks = stretched(clocks);
    m_curClock += uint64_t(int64_t(m_kDiv) * clocks);
}

// The full step: hooks, wait states, the halted state and every opcode.
void Cpu8080::operateFull()
{
    if (hasHookAt(m_pc) && !m_hooksDisabled && hookStep())
        return;

    if (!m_callCpuWaits && !m_isHalted)
        m_curClock += uint64_t(int64_t(m_kDiv) * stretched(execute(fetch8())));
    else
        operateSpecial();

    if (m_stepReq) {
        m_stepReq = false;
        postDebugRequest();
    }
}

void Cpu8080::stepRequested()
{
    m_stepReq = false;
    postDebugRequest();
}

// The common step, free of calls: the opcodes that touch only registers and in-place
// memory pages, stretched by the wait-state policy's table when it has one. Anything else
// (a hook at PC, a policy without a table, HLT, a pending EI, I/O, an access outside the
// in-place pages) goes to the full step before it changes any state,
// and the full step then does the instruction from its opcode fetch. No device can look
// at the status word between the fetch and the end of such an instruction, so it is
// left at the opcode-fetch value it already holds.
#define FRD(dst, addr)                                                                      \
    do {                                                                                    \
        unsigned a_ = (addr);                                                               \
        const uint8_t* p_ = rp[a_ >> AddrSpace::c_directPageBits];                          \
        if (!p_)                                                                            \
            return operateFull();                                                           \
        dst = p_[a_ & AddrSpace::c_directPageMask];                                         \
    } while (0)
#define FWP(ptr, addr)                                                                      \
    uint8_t* ptr = wp[unsigned(addr) >> AddrSpace::c_directPageBits];                       \
    if (!ptr)                                                                               \
        return operateFull();
#define FWR(ptr, addr, value) ptr[unsigned(addr) & AddrSpace::c_directPageMask] = (value)

#define F_MOV_ROW(base, dst)                                                                \
    case base + 0: dst = m_b; clocks = 5; break;                                            \
    case base + 1: dst = m_c; clocks = 5; break;                                            \
    case base + 2: dst = m_d; clocks = 5; break;                                            \
    case base + 3: dst = m_e; clocks = 5; break;                                            \
    case base + 4: dst = m_h; clocks = 5; break;                                            \
    case base + 5: dst = m_l; clocks = 5; break;                                            \
    case base + 6: FRD(dst, hl()); clocks = 7; break;                                       \
    case base + 7: dst = m_a; clocks = 5; break;

#define F_ALU_ROW(base, OP)                                                                 \
    case base + 0: OP(m_b); clocks = 4; break;                                              \
    case base + 1: OP(m_c); clocks = 4; break;                                              \
    case base + 2: OP(m_d); clocks = 4; break;                                              \
    case base + 3: OP(m_e); clocks = 4; break;                                              \
    case base + 4: OP(m_h); clocks = 4; break;                                              \
    case base + 5: OP(m_l); clocks = 4; break;                                              \
    case base + 6: { uint8_t v; FRD(v, hl()); OP(v); clocks = 7; break; }                   \
    case base + 7: OP(m_a); clocks = 4; break;

#define F_INR_DCR_MVI(base, r)                                                              \
    case base + 4: r = inr(r); clocks = 5; break;                                           \
    case base + 5: r = dcr(r); clocks = 5; break;                                           \
    case base + 6: FRD(r, uint16_t(pc + 1)); len = 2; clocks = 7; break;

#define F_COND_BRANCHES(base, cond)                                                         \
    case base + 0:                                                                          \
        if (cond) {                                                                         \
            uint8_t hi, lo;                                                                 \
            FRD(hi, uint16_t(m_sp + 1));                                                    \
            FRD(lo, m_sp);                                                                  \
            m_sp = uint16_t(m_sp + 2);                                                      \
            m_pc = uint16_t(hi << 8 | lo);                                                  \
            m_curClock += uint64_t(int64_t(m_kDiv) * (11 + m_clockStretch[11]));              \
            goto done;                                                                      \
        }                                                                                   \
        clocks = 5;                                                                         \
        break;                                                                              \
    case base + 2:                                                                          \
        clocks = 10;                                                                        \
        if (cond)                                                                           \
            goto jump;                                                                      \
        len = 3;                                                                            \
        break;                                                                              \
    case base + 4:                                                                          \
        if (cond)                                                                           \
            goto call;                                                                      \
        len = 3;                                                                            \
        clocks = 11;                                                                        \
        break;

#define F_RST(base, n)                                                                      \
    case base + 7: target = uint16_t((n) * 8); goto rst;

void Cpu8080::operate()
{
    const uint16_t pc = m_pc;
    uint8_t* const* const rp = m_directReadPages;
    uint8_t* const* const wp = m_directWritePages;
    const uint8_t* page = rp[pc >> AddrSpace::c_directPageBits];
    if (!page || hasHookAt(pc) || m_waitsOffFastPath || m_isHalted || m_eiDelay)
        return operateFull();
    int clocks;
    unsigned len = 1;
    uint16_t target;
    switch (page[pc & AddrSpace::c_directPageMask]) {
    case 0x00: clocks = 4; break;
    case 0x01: FRD(m_b, uint16_t(pc + 2)); FRD(m_c, uint16_t(pc + 1)); len = 3; clocks = 10; break;
    case 0x11: FRD(m_d, uint16_t(pc + 2)); FRD(m_e, uint16_t(pc + 1)); len = 3; clocks = 10; break;
    case 0x21: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(pc + 2));
        FRD(lo, uint16_t(pc + 1));
        m_h = hi;
        m_l = lo;
        len = 3;
        clocks = 10;
        break;
    }
    case 0x31: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(pc + 2));
        FRD(lo, uint16_t(pc + 1));
        m_sp = uint16_t(hi << 8 | lo);
        len = 3;
        clocks = 10;
        break;
    }
    case 0x02: { uint16_t a = bc(); FWP(w, a); FWR(w, a, m_a); clocks = 7; break; }
    case 0x12: { uint16_t a = de(); FWP(w, a); FWR(w, a, m_a); clocks = 7; break; }
    case 0x0A: FRD(m_a, bc()); clocks = 7; break;
    case 0x1A: FRD(m_a, de()); clocks = 7; break;
    case 0x22: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(pc + 2));
        FRD(lo, uint16_t(pc + 1));
        uint16_t a = uint16_t(hi << 8 | lo);
        uint16_t a1 = uint16_t(a + 1);
        FWP(w0, a);
        FWP(w1, a1);
        FWR(w0, a, m_l);
        FWR(w1, a1, m_h);
        len = 3;
        clocks = 16;
        break;
    }
    case 0x2A: {
        uint8_t hi, lo, vh, vl;
        FRD(hi, uint16_t(pc + 2));
        FRD(lo, uint16_t(pc + 1));
        uint16_t a = uint16_t(hi << 8 | lo);
        FRD(vh, uint16_t(a + 1));
        FRD(vl, a);
        m_h = vh;
        m_l = vl;
        len = 3;
        clocks = 16;
        break;
    }
    case 0x32: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(pc + 2));
        FRD(lo, uint16_t(pc + 1));
        uint16_t a = uint16_t(hi << 8 | lo);
        FWP(w, a);
        FWR(w, a, m_a);
        len = 3;
        clocks = 13;
        break;
    }
    case 0x3A: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(pc + 2));
        FRD(lo, uint16_t(pc + 1));
        FRD(m_a, uint16_t(hi << 8 | lo));
        len = 3;
        clocks = 13;
        break;
    }
    REGISTER_PAIR_STEPS
    F_INR_DCR_MVI(0x00, m_b)
    F_INR_DCR_MVI(0x08, m_c)
    F_INR_DCR_MVI(0x10, m_d)
    F_INR_DCR_MVI(0x18, m_e)
    F_INR_DCR_MVI(0x20, m_h)
    F_INR_DCR_MVI(0x28, m_l)
    F_INR_DCR_MVI(0x38, m_a)
    case 0x34: {
        uint16_t a = hl();
        uint8_t v;
        FRD(v, a);
        FWP(w, a);
        FWR(w, a, inr(v));
        clocks = 10;
        break;
    }
    case 0x35: {
        uint16_t a = hl();
        uint8_t v;
        FRD(v, a);
        FWP(w, a);
        FWR(w, a, dcr(v));
        clocks = 10;
        break;
    }
    case 0x36: {
        uint16_t a = hl();
        uint8_t v;
        FRD(v, uint16_t(pc + 1));
        FWP(w, a);
        FWR(w, a, v);
        len = 2;
        clocks = 10;
        break;
    }
    ACCUMULATOR_STEPS

    F_MOV_ROW(0x40, m_b)
    F_MOV_ROW(0x48, m_c)
    F_MOV_ROW(0x50, m_d)
    F_MOV_ROW(0x58, m_e)
    F_MOV_ROW(0x60, m_h)
    F_MOV_ROW(0x68, m_l)
    F_MOV_ROW(0x78, m_a)
    case 0x70: { uint16_t a = hl(); FWP(w, a); FWR(w, a, m_b); clocks = 7; break; }
    case 0x71: { uint16_t a = hl(); FWP(w, a); FWR(w, a, m_c); clocks = 7; break; }
    case 0x72: { uint16_t a = hl(); FWP(w, a); FWR(w, a, m_d); clocks = 7; break; }
    case 0x73: { uint16_t a = hl(); FWP(w, a); FWR(w, a, m_e); clocks = 7; break; }
    case 0x74: { uint16_t a = hl(); FWP(w, a); FWR(w, a, m_h); clocks = 7; break; }
    case 0x75: { uint16_t a = hl(); FWP(w, a); FWR(w, a, m_l); clocks = 7; break; }
    case 0x77: { uint16_t a = hl(); FWP(w, a); FWR(w, a, m_a); clocks = 7; break; }

    F_ALU_ROW(0x80, OP_ADD)
    F_ALU_ROW(0x88, OP_ADC)
    F_ALU_ROW(0x90, OP_SUB)
    F_ALU_ROW(0x98, OP_SBB)
    F_ALU_ROW(0xA0, OP_ANA)
    F_ALU_ROW(0xA8, OP_XRA)
    F_ALU_ROW(0xB0, OP_ORA)
    F_ALU_ROW(0xB8, OP_CMP)

    case 0xC6: { uint8_t v; FRD(v, uint16_t(pc + 1)); add(v, 0); len = 2; clocks = 7; break; }
    case 0xCE: { uint8_t v; FRD(v, uint16_t(pc + 1)); add(v, m_cy); len = 2; clocks = 7; break; }
    case 0xD6: { uint8_t v; FRD(v, uint16_t(pc + 1)); sub(v, 0, true); len = 2; clocks = 7; break; }
    case 0xDE: { uint8_t v; FRD(v, uint16_t(pc + 1)); sub(v, m_cy, true); len = 2; clocks = 7; break; }
    case 0xE6: { uint8_t v; FRD(v, uint16_t(pc + 1)); ana(v); len = 2; clocks = 7; break; }
    case 0xEE: { uint8_t v; FRD(v, uint16_t(pc + 1)); xra(v); len = 2; clocks = 7; break; }
    case 0xF6: { uint8_t v; FRD(v, uint16_t(pc + 1)); ora(v); len = 2; clocks = 7; break; }
    case 0xFE: { uint8_t v; FRD(v, uint16_t(pc + 1)); sub(v, 0, false); len = 2; clocks = 7; break; }

    F_COND_BRANCHES(0xC0, !(m_szp & 0x40))
    F_COND_BRANCHES(0xC8, (m_szp & 0x40))
    F_COND_BRANCHES(0xD0, !m_cy)
    F_COND_BRANCHES(0xD8, m_cy)
    F_COND_BRANCHES(0xE0, !(m_szp & 0x04))
    F_COND_BRANCHES(0xE8, (m_szp & 0x04))
    F_COND_BRANCHES(0xF0, !(m_szp & 0x80))
    F_COND_BRANCHES(0xF8, (m_szp & 0x80))
    F_RST(0xC0, 0)
    F_RST(0xC8, 1)
    F_RST(0xD0, 2)
    F_RST(0xD8, 3)
    F_RST(0xE0, 4)
    F_RST(0xE8, 5)
    F_RST(0xF0, 6)
    F_RST(0xF8, 7)
    case 0xC3: clocks = 10; goto jump;
    case 0xCD: goto call;
    case 0xC9: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(m_sp + 1));
        FRD(lo, m_sp);
        m_sp = uint16_t(m_sp + 2);
        m_pc = uint16_t(hi << 8 | lo);
        m_curClock += uint64_t(int64_t(m_kDiv) * (10 + m_clockStretch[10]));
        goto done;
    }
    case 0xC1: FRD(m_b, uint16_t(m_sp + 1)); FRD(m_c, m_sp); m_sp = uint16_t(m_sp + 2); clocks = 10; break;
    case 0xD1: FRD(m_d, uint16_t(m_sp + 1)); FRD(m_e, m_sp); m_sp = uint16_t(m_sp + 2); clocks = 10; break;
    case 0xE1: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(m_sp + 1));
        FRD(lo, m_sp);
        m_sp = uint16_t(m_sp + 2);
        m_h = hi;
        m_l = lo;
        clocks = 10;
        break;
    }
    case 0xF1: {
        uint8_t hi, lo;
        FRD(hi, uint16_t(m_sp + 1));
        FRD(lo, m_sp);
        m_sp = uint16_t(m_sp + 2);
        setAf(uint16_t(hi << 8 | lo));
        clocks = 10;
        break;
    }
    case 0xC5: target = bc(); goto pushPair;
    case 0xD5: target = de(); goto pushPair;
    case 0xE5: target = hl(); goto pushPair;
    case 0xF5: target = af(); goto pushPair;
    case 0xE9: m_pc = hl(); m_curClock += uint64_t(int64_t(m_kDiv) * (5 + m_clockStretch[5])); goto done;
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
    default: return operateFull();
    }
    m_pc = uint16_t(pc + len);
    m_curClock += uint64_t(int64_t(m_kDiv) * (clocks + m_clockStretch[clocks]));
    goto done;

jump: {
    uint8_t hi, lo;
    FRD(hi, uint16_t(pc + 2));
    FRD(lo, uint16_t(pc + 1));
    m_pc = uint16_t(hi << 8 | lo);
    m_curClock += uint64_t(int64_t(m_kDiv) * (clocks + m_clockStretch[clocks]));
    goto done;
}
call: {
    // The return address goes on the stack before the target is read, as on the bus.
    uint16_t sp = uint16_t(m_sp - 2);
    uint16_t sp1 = uint16_t(sp + 1);
    uint16_t ret = uint16_t(pc + 3);
    unsigned a1 = uint16_t(pc + 1), a2 = uint16_t(pc + 2);
    const uint8_t* r1 = rp[a1 >> AddrSpace::c_directPageBits];
    const uint8_t* r2 = rp[a2 >> AddrSpace::c_directPageBits];
    if (!r1 || !r2)
        return operateFull();
    FWP(w0, sp);
    FWP(w1, sp1);
    FWR(w0, sp, uint8_t(ret));
    FWR(w1, sp1, uint8_t(ret >> 8));
    m_sp = sp;
    uint8_t hi = r2[a2 & AddrSpace::c_directPageMask];
    uint8_t lo = r1[a1 & AddrSpace::c_directPageMask];
    m_pc = uint16_t(hi << 8 | lo);
    m_curClock += uint64_t(int64_t(m_kDiv) * (17 + m_clockStretch[17]));
    goto done;
}
rst: {
    uint16_t sp = uint16_t(m_sp - 2);
    uint16_t sp1 = uint16_t(sp + 1);
    uint16_t ret = uint16_t(pc + 1);
    FWP(w0, sp);
    FWP(w1, sp1);
    FWR(w0, sp, uint8_t(ret));
    FWR(w1, sp1, uint8_t(ret >> 8));
    m_sp = sp;
    m_pc = target;
    m_curClock += uint64_t(int64_t(m_kDiv) * (11 + m_clockStretch[11]));
    goto done;
}
pushPair: {
    uint16_t sp = uint16_t(m_sp - 2);
    uint16_t sp1 = uint16_t(sp + 1);
    FWP(w0, sp);
    FWP(w1, sp1);
    FWR(w0, sp, uint8_t(target));
    FWR(w1, sp1, uint8_t(target >> 8));
    m_sp = sp;
    m_pc = uint16_t(pc + 1);
    m_curClock += uint64_t(int64_t(m_kDiv) * (11 + m_clockStretch[11]));
    goto done;
}
done:
    m_statusWord = 0xA2;
    if (m_stepReq)
        return stepRequested();
}
