#include "cpu/Cpu8080.h"

#include "core/CpuWaits.h"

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

// The ten undocumented opcodes, when the debugger is to see them: PC back on the opcode
// and a debug request. The step still costs the opcode fetch's 4 states, so a forced run,
// which ignores debug requests, moves on in time instead of spinning at one instant.
int Cpu8080::illegal(uint16_t& pc, int clocks)
{
    if (!m_debugOnIllegalCmd)
        return clocks;
    pc = uint16_t(pc - 1);
    m_pc = pc;
    postDebugRequest();
    return 4;
}

int Cpu8080::halt(uint16_t& pc)
{
    pc = uint16_t(pc - 1);
    m_isHalted = true;
    if (m_debugOnHalt) {
        m_pc = pc;
        postDebugRequest();
    }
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
    uint16_t pc = m_pc;
    uint16_t sp = uint16_t(m_sp - 2);
    m_sp = sp;
    write2<false>(pc, sp, uint8_t(pc), uint16_t(sp + 1), uint8_t(pc >> 8), 0x84);
    m_pc = addr;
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
    uint16_t pc = m_pc;
    uint16_t sp = m_sp;
    uint8_t hi, lo;
    read<false>(pc, hi, uint16_t(sp + 1), 0x86);
    read<false>(pc, lo, sp, 0x86);
    m_sp = uint16_t(sp + 2);
    m_pc = uint16_t(hi << 8 | lo);
    m_isHalted = false;
}

// ---- The bus ----

// The port accesses, with the status word a device may look at.
uint8_t Cpu8080::portIn(uint8_t port)
{
    m_statusWord = 0x42;
    uint8_t value = io_input(port);
    m_statusWord = 0xA2;
    return value;
}

void Cpu8080::portOut(uint8_t port, uint8_t value)
{
    m_statusWord = 0x82;
    io_output(port, value);
    m_statusWord = 0xA2;
}

// ---- The instruction set ----

// The accesses of a body. In place, one that is refused ends the body; the bodies read
// (and check) all they need before they store anything, so the expansion on the bus can
// then do the instruction afresh from its opcode fetch.
#define READ_AS(dst, addr, status)                                                          \
    do {                                                                                    \
        if (!read<t_inPlace>(pc, dst, uint16_t(addr), status))                              \
            return c_notInPlace;                                                            \
    } while (0)
#define READ(dst, addr) READ_AS(dst, addr, 0x82)
#define WRITE(addr, value)                                                                  \
    do {                                                                                    \
        if (!write<t_inPlace>(pc, uint16_t(addr), value, 0x82))                             \
            return c_notInPlace;                                                            \
    } while (0)
#define WRITE2_AS(addr1, value1, addr2, value2, status)                                     \
    do {                                                                                    \
        if (!write2<t_inPlace>(pc, uint16_t(addr1), value1, uint16_t(addr2), value2, status)) \
            return c_notInPlace;                                                            \
    } while (0)
#define FETCH8(dst)                                                                         \
    do {                                                                                    \
        READ(dst, pc);                                                                      \
        pc = uint16_t(pc + 1);                                                              \
    } while (0)
// Two-byte operands are read high byte first.
#define FETCH16_AS(dst, status)                                                             \
    do {                                                                                    \
        uint8_t hi_, lo_;                                                                   \
        READ_AS(hi_, pc + 1, status);                                                       \
        READ_AS(lo_, pc, status);                                                           \
        pc = uint16_t(pc + 2);                                                              \
        dst = uint16_t(hi_ << 8 | lo_);                                                     \
    } while (0)
#define FETCH16(dst) FETCH16_AS(dst, 0x82)
// The low byte goes to SP - 2, the high byte to SP - 1. On the bus SP moves first, as a
// device taking an interrupt during the writes would see it.
#define PUSH(value)                                                                         \
    do {                                                                                    \
        uint16_t v_ = (value);                                                              \
        uint16_t sp_ = uint16_t(m_sp - 2);                                                  \
        if (!t_inPlace)                                                                     \
            m_sp = sp_;                                                                     \
        WRITE2_AS(sp_, uint8_t(v_), sp_ + 1, uint8_t(v_ >> 8), 0x84);                       \
        m_sp = sp_;                                                                         \
    } while (0)
// The high byte at SP + 1 is read first.
#define POP(dst)                                                                            \
    do {                                                                                    \
        uint16_t sp_ = m_sp;                                                                \
        uint8_t hi_, lo_;                                                                   \
        READ_AS(hi_, sp_ + 1, 0x86);                                                        \
        READ_AS(lo_, sp_, 0x86);                                                            \
        m_sp = uint16_t(sp_ + 2);                                                           \
        dst = uint16_t(hi_ << 8 | lo_);                                                     \
    } while (0)
// The access of an instruction that makes one alone: in place, one that is not in place
// is made on the bus there and then (the instruction has changed nothing a device could
// see before it, and does nothing afterwards that the bus step would do otherwise), as IN
// and OUT do theirs, unless a wait-state policy is to be asked about the step.
#define READ_ONLY_ACCESS(dst, addr)                                                         \
    do {                                                                                    \
        if (!read<t_inPlace, true>(pc, dst, uint16_t(addr), 0x82))                          \
            return c_notInPlace;                                                            \
    } while (0)
#define WRITE_ONLY_ACCESS(addr, value)                                                      \
    do {                                                                                    \
        if (!write<t_inPlace, true>(pc, uint16_t(addr), value, 0x82))                       \
            return c_notInPlace;                                                            \
    } while (0)
// Opcodes that call out of the step (the core, the debugger) are done on the bus.
#define ON_THE_BUS_ONLY                                                                     \
    do {                                                                                    \
        if (t_inPlace)                                                                      \
            return c_notInPlace;                                                            \
    } while (0)
// IN and OUT call the device last, after every access of their own: in place they are
// whole once their port byte is read, unless a wait-state policy is to be asked about
// them, which the bus step does.
#define PORTS_IN_PLACE                                                                      \
    do {                                                                                    \
        if (t_inPlace && m_callCpuWaits)                                                    \
            return c_notInPlace;                                                            \
    } while (0)

// The return address is pushed before the target is read, under 0x80. In place, the
// target must be readable before the push stores anything.
#define CALL_IF(cond)                                                                       \
    if (cond) {                                                                             \
        if (!readable<t_inPlace>(uint16_t(pc + 1)) || !readable<t_inPlace>(uint16_t(pc + 2))) \
            return c_notInPlace;                                                            \
        PUSH(uint16_t(pc + 2));                                                             \
        FETCH16_AS(pc, 0x80);                                                               \
        clocks = 17;                                                                        \
    } else {                                                                                \
        pc = uint16_t(pc + 2);                                                              \
        clocks = 11;                                                                        \
    }

// MOV dst,r for the six registers and A (5 states) and MOV dst,M (7 states).
#define MOV_ROW(base, dst)                                                                  \
    case base + 0: dst = m_b; clocks = 5; break;                                            \
    case base + 1: dst = m_c; clocks = 5; break;                                            \
    case base + 2: dst = m_d; clocks = 5; break;                                            \
    case base + 3: dst = m_e; clocks = 5; break;                                            \
    case base + 4: dst = m_h; clocks = 5; break;                                            \
    case base + 5: dst = m_l; clocks = 5; break;                                            \
    case base + 6: READ_ONLY_ACCESS(dst, hl()); clocks = 7; break;                          \
    case base + 7: dst = m_a; clocks = 5; break;

// ALU op r (4 states) and op M (7 states).
#define ALU_ROW(base, OP)                                                                   \
    case base + 0: OP(m_b); clocks = 4; break;                                              \
    case base + 1: OP(m_c); clocks = 4; break;                                              \
    case base + 2: OP(m_d); clocks = 4; break;                                              \
    case base + 3: OP(m_e); clocks = 4; break;                                              \
    case base + 4: OP(m_h); clocks = 4; break;                                              \
    case base + 5: OP(m_l); clocks = 4; break;                                              \
    case base + 6: { uint8_t v; READ_ONLY_ACCESS(v, hl()); OP(v); clocks = 7; break; }      \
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
    case base + 6: FETCH8(r); clocks = 7; break;

#define COND_BRANCHES(base, cond)                                                           \
    case base + 0:                                                                          \
        if (cond) {                                                                         \
            POP(pc);                                                                        \
            clocks = 11;                                                                    \
        } else {                                                                            \
            clocks = 5;                                                                     \
        }                                                                                   \
        break;                                                                              \
    case base + 2:                                                                          \
        if (cond)                                                                           \
            FETCH16(pc);                                                                    \
        else                                                                                \
            pc = uint16_t(pc + 2);                                                          \
        clocks = 10;                                                                        \
        break;                                                                              \
    case base + 4: CALL_IF(cond) break;

#define RST(base, n)                                                                        \
    case base + 7:                                                                          \
        PUSH(pc);                                                                           \
        pc = (n) * 8;                                                                       \
        clocks = 11;                                                                        \
        break;

// One body per opcode. pc is past the opcode on entry and at the next instruction on
// return; the caller stores it.
template <bool t_inPlace>
OVRIX_ALWAYS_INLINE int Cpu8080::execute(uint8_t opcode, uint16_t& pc)
{
    int clocks;
    switch (opcode) {
    // 0x00 - 0x3F: loads, increments, rotates
    case 0x00: clocks = 4; break;
    case 0x08: case 0x10: case 0x18: case 0x20: case 0x28: case 0x30: case 0x38:
        ON_THE_BUS_ONLY;
        clocks = illegal(pc, 4); // undocumented NOP
        break;
    case 0x01: { uint16_t v; FETCH16(v); setBc(v); clocks = 10; break; }
    case 0x11: { uint16_t v; FETCH16(v); setDe(v); clocks = 10; break; }
    case 0x21: { uint16_t v; FETCH16(v); setHl(v); clocks = 10; break; }
    case 0x31: { uint16_t v; FETCH16(v); m_sp = v; clocks = 10; break; }
    case 0x02: WRITE_ONLY_ACCESS(bc(), m_a); clocks = 7; break;
    case 0x12: WRITE_ONLY_ACCESS(de(), m_a); clocks = 7; break;
    case 0x0A: READ_ONLY_ACCESS(m_a, bc()); clocks = 7; break;
    case 0x1A: READ_ONLY_ACCESS(m_a, de()); clocks = 7; break;
    case 0x22: {
        uint16_t addr;
        FETCH16(addr);
        WRITE2_AS(addr, m_l, addr + 1, m_h, 0x82);
        clocks = 16;
        break;
    }
    case 0x2A: {
        uint16_t addr;
        uint8_t h, l;
        FETCH16(addr);
        READ(h, addr + 1);
        READ(l, addr);
        setHl(uint16_t(h << 8 | l));
        clocks = 16;
        break;
    }
    case 0x32: { uint16_t addr; FETCH16(addr); WRITE_ONLY_ACCESS(addr, m_a); clocks = 13; break; }
    case 0x3A: { uint16_t addr; FETCH16(addr); READ_ONLY_ACCESS(m_a, addr); clocks = 13; break; }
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
    // INR M, DCR M: the flags change only once the result can be stored.
    case 0x34: {
        uint16_t addr = hl();
        uint8_t v;
        READ(v, addr);
        if (!writable<t_inPlace>(addr))
            return c_notInPlace;
        WRITE(addr, inr(v));
        clocks = 10;
        break;
    }
    case 0x35: {
        uint16_t addr = hl();
        uint8_t v;
        READ(v, addr);
        if (!writable<t_inPlace>(addr))
            return c_notInPlace;
        WRITE(addr, dcr(v));
        clocks = 10;
        break;
    }
    case 0x36: { uint8_t v; FETCH8(v); WRITE_ONLY_ACCESS(hl(), v); clocks = 10; break; }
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
    case 0x70: WRITE_ONLY_ACCESS(hl(), m_b); clocks = 7; break;
    case 0x71: WRITE_ONLY_ACCESS(hl(), m_c); clocks = 7; break;
    case 0x72: WRITE_ONLY_ACCESS(hl(), m_d); clocks = 7; break;
    case 0x73: WRITE_ONLY_ACCESS(hl(), m_e); clocks = 7; break;
    case 0x74: WRITE_ONLY_ACCESS(hl(), m_h); clocks = 7; break;
    case 0x75: WRITE_ONLY_ACCESS(hl(), m_l); clocks = 7; break;
    case 0x76: ON_THE_BUS_ONLY; clocks = halt(pc); break;
    case 0x77: WRITE_ONLY_ACCESS(hl(), m_a); clocks = 7; break;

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
    case 0xC1: { uint16_t v; POP(v); setBc(v); clocks = 10; break; }
    case 0xD1: { uint16_t v; POP(v); setDe(v); clocks = 10; break; }
    case 0xE1: { uint16_t v; POP(v); setHl(v); clocks = 10; break; }
    case 0xF1: { uint16_t v; POP(v); setAf(v); clocks = 10; break; }
    case 0xC5: PUSH(bc()); clocks = 11; break;
    case 0xD5: PUSH(de()); clocks = 11; break;
    case 0xE5: PUSH(hl()); clocks = 11; break;
    case 0xF5: PUSH(af()); clocks = 11; break;
    case 0xC3: FETCH16(pc); clocks = 10; break;
    case 0xCB:
        ON_THE_BUS_ONLY;
        clocks = illegal(pc, 10); // undocumented JMP
        if (!m_debugOnIllegalCmd)
            FETCH16(pc);
        break;
    case 0xC9: POP(pc); clocks = 10; break;
    case 0xD9:
        ON_THE_BUS_ONLY;
        clocks = illegal(pc, 10); // undocumented RET
        if (!m_debugOnIllegalCmd)
            POP(pc);
        break;
    case 0xCD: CALL_IF(true) break;
    case 0xDD: case 0xED: case 0xFD:
        ON_THE_BUS_ONLY;
        clocks = illegal(pc, 17); // undocumented CALL
        if (!m_debugOnIllegalCmd) {
            CALL_IF(true)
        }
        break;
    case 0xC6: { uint8_t v; FETCH8(v); add(v, 0); clocks = 7; break; }
    case 0xCE: { uint8_t v; FETCH8(v); add(v, m_cy); clocks = 7; break; }
    case 0xD6: { uint8_t v; FETCH8(v); sub(v, 0, true); clocks = 7; break; }
    case 0xDE: { uint8_t v; FETCH8(v); sub(v, m_cy, true); clocks = 7; break; }
    case 0xE6: { uint8_t v; FETCH8(v); ana(v); clocks = 7; break; }
    case 0xEE: { uint8_t v; FETCH8(v); xra(v); clocks = 7; break; }
    case 0xF6: { uint8_t v; FETCH8(v); ora(v); clocks = 7; break; }
    case 0xFE: { uint8_t v; FETCH8(v); sub(v, 0, false); clocks = 7; break; }
    case 0xD3: {
        PORTS_IN_PLACE;
        uint8_t port;
        FETCH8(port);
        m_pc = pc;
        portOut(port, m_a);
        pc = m_pc;
        clocks = 10;
        break;
    }
    case 0xDB: {
        PORTS_IN_PLACE;
        uint8_t port;
        READ_AS(port, pc, 0x42);
        pc = uint16_t(pc + 1);
        m_pc = pc;
        m_a = portIn(port);
        pc = m_pc;
        clocks = 10;
        break;
    }
    case 0xE3: {
        uint16_t sp = m_sp;
        uint8_t hi, lo;
        READ_AS(hi, sp + 1, 0x86);
        READ_AS(lo, sp, 0x86);
        WRITE2_AS(sp, m_l, sp + 1, m_h, 0x84);
        setHl(uint16_t(hi << 8 | lo));
        clocks = 18;
        break;
    }
    case 0xE9: pc = hl(); clocks = 5; break;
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
        ON_THE_BUS_ONLY;
        // DI also cancels an EI still waiting for its following instruction.
        m_iff = 0;
        m_eiDelay = 0;
        m_pc = pc;
        coreInte(false);
        pc = m_pc;
        clocks = 4;
        break;
    case 0xFB:
        // Interrupts come on only after the next instruction has completed.
        if (!m_iff)
            m_eiDelay = 1;
        clocks = 4;
        break;
    default: clocks = 4; break; // every opcode is handled above
    }
    return clocks;
}

#undef READ_AS
#undef READ
#undef WRITE
#undef WRITE2_AS
#undef FETCH8
#undef FETCH16_AS
#undef FETCH16
#undef PUSH
#undef POP
#undef READ_ONLY_ACCESS
#undef WRITE_ONLY_ACCESS
#undef ON_THE_BUS_ONLY
#undef PORTS_IN_PLACE
#undef CALL_IF

// The expansion on the bus, out of line: the plain step on the bus and the special step
// share it.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int Cpu8080::i8080_execute(int opcode)
{
    // An EI that starts a delay does not count it down itself.
    const bool countsEi = m_eiDelay > 0 && (opcode != 0xFB || m_iff);
    uint16_t pc = m_pc;
    int clocks = execute<false>(uint8_t(opcode), pc);
    m_pc = pc;
    if (countsEi && --m_eiDelay == 0) {
        m_iff = 1;
        coreInte(true);
    }
    return clocks;
}

// ---- The step ----

// A policy that charges only IN and OUT need not see the other instructions. Their opcode
// must be in place: the tag the policy would be given is then that of plain memory.
bool Cpu8080::passesWaitPolicy() const
{
    if (m_waitsOffFastPath)
        return false;
    const uint8_t* page = m_directReadPages[m_pc >> AddrSpace::c_directPageBits];
    if (!page)
        return false;
    uint8_t opcode = page[m_pc & AddrSpace::c_directPageMask];
    return opcode != 0xD3 && opcode != 0xDB;
}

// The plain step on the bus: no hook took it over and nothing is special, but the opcode
// or an access of its instruction is not in place.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void Cpu8080::operateOnBus()
{
    uint16_t pc = uint16_t(m_pc + 1);
    uint8_t opcode;
    read<false>(pc, opcode, uint16_t(pc - 1), 0xA2);
    m_pc = pc;
    int clocks = i8080_execute(opcode);
    m_curClock += uint64_t(int64_t(m_kDiv) * (clocks + m_clockStretch[clocks]));
    if (m_stepReq)
        return stepRequested();
}

// A step in the halted state, with an EI still to take effect or with a wait-state policy
// to be called.
void Cpu8080::operateSpecial(bool callWaits)
{
    int tag = 0;
    if (callWaits && m_addrSpace)
        m_addrSpace->readByteEx(m_pc, tag);
    uint8_t opcode;
    if (m_isHalted) {
        // The halted processor makes no fetch; it stays on its HLT.
        m_pc = uint16_t(m_pc + 1);
        opcode = 0x76;
    } else {
        uint16_t pc = uint16_t(m_pc + 1);
        read<false>(pc, opcode, uint16_t(pc - 1), 0xA2);
        m_pc = pc;
    }
    int clocks = i8080_execute(opcode);
    if (callWaits)
        clocks += m_cpuWaits->getCpuWaitStates(tag, opcode, clocks);
    else
        clocks = stretched(clocks);
    m_curClock += uint64_t(int64_t(m_kDiv) * clocks);
    if (m_stepReq)
        stepRequested();
}

// Every step but the common one. Out of line, so that operate() needs no stack frame.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void Cpu8080::operateUncommon()
{
    if (hasHookAt(m_pc) && !m_hooksDisabled && hookStep())
        return;
    const bool callWaits = m_callCpuWaits && !passesWaitPolicy();
    if (m_isHalted || m_eiDelay || callWaits)
        return operateSpecial(callWaits);
    return operateOnBus();
}

void Cpu8080::stepRequested()
{
    m_stepReq = false;
    postDebugRequest();
}

// The common step: an opcode in place, no hook at it and nothing special. A wait-state
// policy that charges only IN and OUT, which are done on the bus, lets it be. False, with
// nothing done, for any other step.
OVRIX_ALWAYS_INLINE bool Cpu8080::commonStep()
{
    uint16_t pc = m_pc;
    const uint8_t* page = m_directReadPages[pc >> AddrSpace::c_directPageBits];
    uint8_t opcode;
    if (page) {
        opcode = page[pc & AddrSpace::c_directPageMask];
    } else {
        const uint8_t* byte = splitReadByte(pc);
        if (!byte)
            return false;
        opcode = *byte;
    }
    if (hasHookAt(pc) || m_isHalted || m_eiDelay || m_waitsOffFastPath)
        return false;
    pc = uint16_t(pc + 1);
    int clocks = execute<true>(opcode, pc);
    if (clocks == c_notInPlace) {
        if (m_callCpuWaits)
            operateUncommon();
        else
            operateOnBus();
        return true;
    }
    m_pc = pc;
    m_curClock += uint64_t(int64_t(m_kDiv) * (clocks + m_clockStretch[clocks]));
    if (m_stepReq)
        stepRequested();
    return true;
}

void Cpu8080::operate()
{
    if (!commonStep())
        operateUncommon();
}

// Whether the steps of a halted processor are all alike until an interrupt: a step that
// changes nothing but the clock, by the same count each time. A hook at the HLT, an EI
// still counting, a debugger that stops on HLT or a step request, or a wait-state policy
// that must see the step make each one a step of its own.
bool Cpu8080::haltSkippable() const
{
    return !m_eiDelay && !m_stepReq && !m_debugOnHalt && (m_hooksDisabled || !hasHookAt(m_pc)) &&
           !(m_callCpuWaits && !passesWaitPolicy());
}

// Every HLT step that starts at or before lastClock, at once. Only another device can
// end the halt, and none runs before lastClock.
void Cpu8080::skipHalt(uint64_t lastClock, uint64_t& now)
{
    const uint64_t step = uint64_t(int64_t(m_kDiv) * stretched(4));
    const uint64_t start = m_curClock;
    const uint64_t steps = lastClock > start ? (lastClock - start) / step : 0; // after the first
    now = start + steps * step;
    m_curClock = now + step;
}

// The same steps as operate(), without the virtual call and the scheduler's loop around
// each one.
bool Cpu8080::operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest)
{
    // A policy that sees every step, or code that is not in place, keeps each step on the
    // bus: the scheduler's own loop serves those for less.
    if (m_waitsOffFastPath || !fetchableByte(m_pc))
        return false;
    const unsigned clockEpoch = getClockEpoch();
    do {
        const uint64_t start = m_curClock;
        now = start;
        // The common step always takes time; a hook's may not.
        if (!commonStep()) {
            if (m_isHalted && haltSkippable()) {
                skipHalt(lastClock, now);
                return true;
            }
            operateUncommon();
            if (m_curClock == start)
                m_curClock = start + 1;
        }
    } while (m_curClock <= lastClock && clockEpoch == getClockEpoch() && !*debugRequest);
    return true;
}
