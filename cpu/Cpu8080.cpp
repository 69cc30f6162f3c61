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

// The data accesses of a body. In place, one whose page is not in place goes on the bus
// as the expansion on the bus makes it, and the step is then one that called out: a body
// does its accesses and stores in the same order in both expansions, and after a data
// access reads no operand (the one exception, CALL, refuses instead; see CALL_IF).
// Without t_busFallback (the lone step of operate(), which keeps fewer registers so) such
// an access refuses the instruction instead; the bodies then read and check all they
// need before they store anything, so that the bus can do it afresh from its fetch.
#define READ_AS(dst, addr, status)                                                          \
    do {                                                                                    \
        if (!read<t_inPlace>(pc, dst, uint16_t(addr), status)) {                            \
            if (!t_busFallback)                                                             \
                return c_notInPlace;                                                        \
            read<false>(pc, dst, uint16_t(addr), status);                                   \
            calledOut = true;                                                               \
        }                                                                                   \
    } while (0)
#define READ(dst, addr) READ_AS(dst, addr, 0x82)
#define WRITE(addr, value)                                                                  \
    do {                                                                                    \
        if (!write<t_inPlace>(pc, uint16_t(addr), value, 0x82)) {                           \
            if (!t_busFallback)                                                             \
                return c_notInPlace;                                                        \
            write<false>(pc, uint16_t(addr), value, 0x82);                                  \
            calledOut = true;                                                               \
        }                                                                                   \
    } while (0)
#define WRITE2_AS(addr1, value1, addr2, value2, status)                                     \
    do {                                                                                    \
        if (!write2<t_inPlace>(pc, uint16_t(addr1), value1, uint16_t(addr2), value2, status)) { \
            if (!t_busFallback)                                                             \
                return c_notInPlace;                                                        \
            write2<false>(pc, uint16_t(addr1), value1, uint16_t(addr2), value2, status);    \
            calledOut = true;                                                               \
        }                                                                                   \
    } while (0)
// In place an instruction's operands are in its opcode's page, codePage (the step takes
// one that would cross a page end on the bus).
#define OPERAND(dst, addr, status)                                                          \
    do {                                                                                    \
        if (t_inPlace)                                                                      \
            dst = codePage[(addr) & AddrSpace::c_directPageMask];                           \
        else                                                                                \
            READ_AS(dst, addr, status);                                                     \
    } while (0)
#define FETCH8(dst)                                                                         \
    do {                                                                                    \
        OPERAND(dst, pc, 0x82);                                                             \
        pc = uint16_t(pc + 1);                                                              \
    } while (0)
// Two-byte operands are read high byte first.
#define FETCH16_AS(dst, status)                                                             \
    do {                                                                                    \
        uint8_t hi_, lo_;                                                                   \
        OPERAND(hi_, pc + 1, status);                                                       \
        OPERAND(lo_, pc, status);                                                           \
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
        if (!write2<t_inPlace>(pc, sp_, uint8_t(v_), uint16_t(sp_ + 1), uint8_t(v_ >> 8), 0x84)) { \
            if (!t_busFallback)                                                             \
                return c_notInPlace;                                                        \
            m_sp = sp_;                                                                     \
            write2<false>(pc, sp_, uint8_t(v_), uint16_t(sp_ + 1), uint8_t(v_ >> 8), 0x84); \
            calledOut = true;                                                               \
        }                                                                                   \
        m_sp = sp_;                                                                         \
    } while (0)
// A push that in place is refused, nothing done, unless the stack is in place.
#define PUSH_IN_PLACE_ONLY(value)                                                           \
    do {                                                                                    \
        uint16_t v_ = (value);                                                              \
        uint16_t sp_ = uint16_t(m_sp - 2);                                                  \
        if (!t_inPlace)                                                                     \
            m_sp = sp_;                                                                     \
        if (!write2<t_inPlace>(pc, sp_, uint8_t(v_), uint16_t(sp_ + 1), uint8_t(v_ >> 8), 0x84)) \
            return c_notInPlace;                                                            \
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
// Opcodes that call out of the step (the core, the debugger) are done on the bus.
#define ON_THE_BUS_ONLY                                                                     \
    do {                                                                                    \
        if (t_inPlace)                                                                      \
            return c_notInPlace;                                                            \
    } while (0)
// IN and OUT call the device last, after every access of their own: in place they are
// whole once their port byte is read, unless a wait-state policy is to be asked about
// them, which the bus step does (its opcode tables, which charge them, need no asking).
#define PORTS_IN_PLACE                                                                      \
    do {                                                                                    \
        if (t_inPlace && !t_waitsByTable && m_callCpuWaits)                                 \
            return c_notInPlace;                                                            \
    } while (0)

// The return address is pushed before the target is read, under 0x80. In place the
// target comes from the opcode's page, so the push must not go on the bus, where a device
// may move PC (an interrupt) before the target is read.
#define CALL_IF(cond)                                                                       \
    if (cond) {                                                                             \
        PUSH_IN_PLACE_ONLY(uint16_t(pc + 2));                                                             \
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
    case base + 6: READ(dst, hl()); clocks = 7; break;                                      \
    case base + 7: dst = m_a; clocks = 5; break;

// ALU op r (4 states) and op M (7 states).
#define ALU_ROW(base, OP)                                                                   \
    case base + 0: OP(m_b); clocks = 4; break;                                              \
    case base + 1: OP(m_c); clocks = 4; break;                                              \
    case base + 2: OP(m_d); clocks = 4; break;                                              \
    case base + 3: OP(m_e); clocks = 4; break;                                              \
    case base + 4: OP(m_h); clocks = 4; break;                                              \
    case base + 5: OP(m_l); clocks = 4; break;                                              \
    case base + 6: { uint8_t v; READ(v, hl()); OP(v); clocks = 7; break; }                  \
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
// return; the caller stores it. In place the clocks may carry c_checkAfter, and the
// opcode is below the last two bytes of codePage, its page.
template <bool t_inPlace, bool t_waitsByTable, bool t_busFallback>
OVRIX_ALWAYS_INLINE int Cpu8080::execute(uint8_t opcode, uint16_t& pc, const uint8_t* codePage)
{
    int clocks;
    bool calledOut = false;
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
    case 0x02: WRITE(bc(), m_a); clocks = 7; break;
    case 0x12: WRITE(de(), m_a); clocks = 7; break;
    case 0x0A: READ(m_a, bc()); clocks = 7; break;
    case 0x1A: READ(m_a, de()); clocks = 7; break;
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
    case 0x32: { uint16_t addr; FETCH16(addr); WRITE(addr, m_a); clocks = 13; break; }
    case 0x3A: { uint16_t addr; FETCH16(addr); READ(m_a, addr); clocks = 13; break; }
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
    case 0x34: {
        uint16_t addr = hl();
        uint8_t v;
        READ(v, addr);
        if (!t_busFallback && !writable<t_inPlace>(addr))
            return c_notInPlace; // before the flags change
        WRITE(addr, inr(v));
        clocks = 10;
        break;
    }
    case 0x35: {
        uint16_t addr = hl();
        uint8_t v;
        READ(v, addr);
        if (!t_busFallback && !writable<t_inPlace>(addr))
            return c_notInPlace; // before the flags change
        WRITE(addr, dcr(v));
        clocks = 10;
        break;
    }
    case 0x36: { uint8_t v; FETCH8(v); WRITE(hl(), v); clocks = 10; break; }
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
    case 0x70: WRITE(hl(), m_b); clocks = 7; break;
    case 0x71: WRITE(hl(), m_c); clocks = 7; break;
    case 0x72: WRITE(hl(), m_d); clocks = 7; break;
    case 0x73: WRITE(hl(), m_e); clocks = 7; break;
    case 0x74: WRITE(hl(), m_h); clocks = 7; break;
    case 0x75: WRITE(hl(), m_l); clocks = 7; break;
    case 0x76: ON_THE_BUS_ONLY; clocks = halt(pc); break;
    case 0x77: WRITE(hl(), m_a); clocks = 7; break;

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
        clocks = t_inPlace ? 10 | c_checkAfter : 10;
        break;
    }
    case 0xDB: {
        PORTS_IN_PLACE;
        uint8_t port;
        OPERAND(port, pc, 0x42);
        pc = uint16_t(pc + 1);
        m_pc = pc;
        m_a = portIn(port);
        pc = m_pc;
        clocks = t_inPlace ? 10 | c_checkAfter : 10;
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
        clocks = t_inPlace ? 4 | c_checkAfter : 4;
        break;
    default: clocks = 4; break; // every opcode is handled above
    }
    return t_inPlace && calledOut ? clocks | c_checkAfter : clocks;
}

#undef READ_AS
#undef READ
#undef WRITE
#undef WRITE2_AS
#undef OPERAND
#undef FETCH8
#undef FETCH16_AS
#undef FETCH16
#undef PUSH
#undef PUSH_IN_PLACE_ONLY
#undef POP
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

// Out of line: the call must not weigh on the step in place of other machines.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool Cpu8080::writeToDecoder(uint16_t addr, uint8_t value)
{
    return m_inPlaceWriter->writeInPlace(addr, value);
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
    if (!page || (pc & AddrSpace::c_directPageMask) >= c_lastOpcodeInPage) {
        // Code beside registers: the run of memory that holds the instruction is its page.
        if (page || !(page = splitCodePage(pc)))
            return false;
    }
    if (hasHookAt(pc) || m_isHalted || m_eiDelay || m_waitsOffFastPath)
        return false;
    uint8_t opcode = page[pc & AddrSpace::c_directPageMask];
    pc = uint16_t(pc + 1);
    int clocks = execute<true, false, false>(opcode, pc, page);
    if (clocks == c_notInPlace) {
        if (m_callCpuWaits)
            operateUncommon();
        else
            operateOnBus();
        return true;
    }
    clocks &= c_clocksMask;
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

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void Cpu8080::updateStepCosts()
{
    for (int clocks = 0; clocks <= c_clocksMask; clocks++)
        m_stepCost[clocks] = uint64_t(int64_t(m_kDiv) * (clocks + m_clockStretch[clocks]));
    m_stepCostKDiv = m_kDiv;
    m_stepCostStretch = m_clockStretch;
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void Cpu8080::learnOpcodeWaits()
{
    m_opcodeWaitsOf = m_cpuWaits;
    m_opcodeWaitTables = m_cpuWaits && m_callCpuWaits ? m_cpuWaits->getOpcodeWaitTables() : nullptr;
}

// The tag the opcode fetch of this page reports, as the policy would be given it.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void Cpu8080::learnFetchTag(uint16_t pc, const uint8_t* page)
{
    int tag = 0;
    if (m_addrSpace)
        m_addrSpace->readByteEx(pc, tag);
    m_fetchTagPage[pc >> AddrSpace::c_directPageBits] = page;
    m_fetchTagOffset[pc >> AddrSpace::c_directPageBits] =
        uint16_t(CpuWaits::opcodeWaitIndex(tag != 0, 0, 0));
}

namespace {

// In the half of a policy's opcode tables for the opcode fetch's tag.
OVRIX_ALWAYS_INLINE unsigned waitIndex(uint8_t opcode, int clocks)
{
    return unsigned(CpuWaits::opcodeWaitIndex(false, opcode, clocks));
}

} // namespace

// The steps of operateUntil. Between the steps that may change them (any step not done in
// place, and those in place that carry c_checkAfter), the processor is not halted, has no
// EI counting and no step request, the clock epoch and the debug request stay, the
// divider and the policy's tables stay; so the steps in place keep PC and the clock in
// registers and test the clock alone. Each stores the clock and the scheduler's present
// before its body, for the devices that IN and OUT call. Out of line, so that an
// operateUntil that declines needs no stack frame.
//
// t_beside: the run of code in the memory of a page shared with registers, an expansion
// of its own, so that the run over the in-place pages is as it was.
template <bool t_waitsByTable, bool t_beside>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool Cpu8080::runInPlace(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest)
{
    if (t_waitsByTable) {
        if (m_opcodeWaitsOf != m_cpuWaits)
            learnOpcodeWaits();
        if (!m_opcodeWaitTables)
            return false;
    } else if (m_stepCostKDiv != m_kDiv || m_stepCostStretch != m_clockStretch) {
        updateStepCosts();
    }
    const unsigned clockEpoch = getClockEpoch();
    for (;;) {
        int clocks = c_notInPlace;
        bool refused = false;
        if (!m_isHalted && !m_eiDelay && !m_stepReq) {
            uint16_t pc = m_pc;
            uint64_t clock = m_curClock;
            const uint8_t* waits = t_waitsByTable ? *m_opcodeWaitTables : nullptr;
            const uint64_t kDiv = uint64_t(int64_t(m_kDiv));
            for (;;) {
                const unsigned pageIndex = pc >> AddrSpace::c_directPageBits;
                const uint8_t* page = t_beside ? splitCodePage(pc) : m_directReadPages[pageIndex];
                if (t_beside ? !page || hasHookAt(pc)
                             : !page || (pc & AddrSpace::c_directPageMask) >= c_lastOpcodeInPage || hasHookAt(pc))
                    break;
                unsigned tagOffset = 0;
                if (t_waitsByTable) {
                    if (page != m_fetchTagPage[pageIndex])
                        learnFetchTag(pc, page);
                    tagOffset = m_fetchTagOffset[pageIndex];
                }
                const uint8_t opcode = page[pc & AddrSpace::c_directPageMask];
                uint16_t next = uint16_t(pc + 1);
                m_curClock = clock;
                now = clock;
                clocks = execute<true, t_waitsByTable>(opcode, next, page);
                if (unsigned(clocks) <= unsigned(c_clocksMask)) {
                    pc = next;
                    if (t_waitsByTable)
                        clock += kDiv * (unsigned(clocks) + waits[tagOffset + waitIndex(opcode, clocks)]);
                    else
                        clock += m_stepCost[clocks];
                    if (clock > lastClock) {
                        m_pc = pc;
                        m_curClock = clock;
                        return true;
                    }
                    continue;
                }
                if (clocks == c_notInPlace) {
                    refused = true;
                    break;
                }
                // Done, and the device called may have moved PC or the clock, or changed
                // the divider or the policy's state.
                clocks &= c_clocksMask;
                pc = next;
                clock = m_curClock;
                if (t_waitsByTable)
                    clock += uint64_t(int64_t(m_kDiv)) *
                             (unsigned(clocks) + (*m_opcodeWaitTables)[tagOffset + waitIndex(opcode, clocks)]);
                else
                    clock += uint64_t(int64_t(m_kDiv)) * unsigned(clocks + m_clockStretch[clocks]);
                m_pc = pc;
                m_curClock = clock;
                if (m_stepReq)
                    stepRequested();
                if (clock > lastClock || clockEpoch != getClockEpoch() || *debugRequest)
                    return true;
                // Most such steps change nothing the run takes as fixed: it goes on.
                if (m_isHalted || m_eiDelay || m_waitsOffFastPath != t_waitsByTable ||
                    (t_waitsByTable ? m_opcodeWaitsOf != m_cpuWaits || uint64_t(int64_t(m_kDiv)) != kDiv
                                    : m_stepCostKDiv != m_kDiv || m_stepCostStretch != m_clockStretch))
                    break;
                if (t_waitsByTable)
                    waits = *m_opcodeWaitTables;
            }
            m_pc = pc;
            m_curClock = clock;
        }
        if (clocks == c_notInPlace) {
            // The run beside registers hands over to the run over the in-place pages, which
            // does not look back (code entering the shared page from it is stepped on the
            // bus until the run ends): that run's steps cost as they did.
            if (t_beside && !refused && m_directReadPages[m_pc >> AddrSpace::c_directPageBits])
                return m_waitsOffFastPath ? runInPlace<true, false>(lastClock, now, debugRequest)
                                          : runInPlace<false, false>(lastClock, now, debugRequest);
            // One step of any other kind, as operate() takes it.
            const uint64_t start = m_curClock;
            now = start;
            if (refused && !m_callCpuWaits) {
                operateOnBus();
            } else if (m_isHalted && haltSkippable()) {
                skipHalt(lastClock, now);
                return true;
            } else {
                operateUncommon();
                if (m_curClock == start)
                    m_curClock = start + 1;
            }
        }
        if (m_curClock > lastClock || clockEpoch != getClockEpoch() || *debugRequest)
            return true;
        // What the steps in place take as fixed.
        if (m_waitsOffFastPath != t_waitsByTable || (t_waitsByTable && m_opcodeWaitsOf != m_cpuWaits))
            return true;
        if (!t_waitsByTable && (m_stepCostKDiv != m_kDiv || m_stepCostStretch != m_clockStretch))
            updateStepCosts();
    }
}

// The same steps as operate(), without the virtual call and the scheduler's loop around
// each one.
bool Cpu8080::operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest)
{
    // Code that is not in place keeps each step on the bus, and so does a policy that sees
    // every step and has no opcode tables: the scheduler's own loop serves those for less.
    if (m_directReadPages[m_pc >> AddrSpace::c_directPageBits]) {
        if (m_waitsOffFastPath)
            return runInPlace<true, false>(lastClock, now, debugRequest);
        return runInPlace<false, false>(lastClock, now, debugRequest);
    }
    // Code beside registers runs in place without a policy that sees every step.
    if (m_waitsOffFastPath || !splitCodePage(m_pc))
        return false;
    return runInPlace<false, true>(lastClock, now, debugRequest);
}
