#include "cpu/CpuZ80.h"

#include <utility>

#include "core/CpuWaits.h"

namespace {

enum : uint8_t { FC = 0x01, FN = 0x02, FP = 0x04, FV = 0x04, FX = 0x08, FH = 0x10, FY = 0x20, FZ = 0x40, FS = 0x80 };

// S, Z, Y, X of a result byte, and the same with P/V as parity: a flag result is then one
// table load and an OR.
struct FlagTables {
    uint8_t sz53[256];
    uint8_t sz53p[256];
    uint8_t partab[256];
    constexpr FlagTables() : sz53(), sz53p(), partab()
    {
        for (int i = 0; i < 256; i++) {
            int ones = 0;
            for (int bit = 0; bit < 8; bit++)
                ones += (i >> bit) & 1;
            partab[i] = (ones & 1) ? 0 : FP;
            sz53[i] = uint8_t((i & (FS | FY | FX)) | (i == 0 ? FZ : 0));
            sz53p[i] = uint8_t(sz53[i] | partab[i]);
        }
    }
};
constexpr FlagTables s_flags;

// T-states of the unprefixed opcodes; conditional ones carry their not-taken count and a
// prefix 0 (its group's table gives the whole instruction).
constexpr uint8_t cc_op[256] = {
    4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,        // 00
    8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,       // 10
    7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,      // 20
    7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,   // 30
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,          // 40
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,          // 50
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,          // 60
    7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,          // 70
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,          // 80
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,          // 90
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,          // A0
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,          // B0
    5, 10, 10, 10, 10, 11, 7, 11, 5, 10, 10, 0, 10, 17, 7, 11, // C0
    5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,  // D0
    5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,   // E0
    5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,    // F0
};

// ED group: 8 for the two-byte NOPs; the block instructions their last iteration.
constexpr uint8_t cc_ed[256] = {
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 00
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 10
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 20
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 30
    12, 12, 15, 20, 8, 14, 8, 9, 12, 12, 15, 20, 8, 14, 8, 9,    // 40
    12, 12, 15, 20, 8, 14, 8, 9, 12, 12, 15, 20, 8, 14, 8, 9,    // 50
    12, 12, 15, 20, 8, 14, 8, 18, 12, 12, 15, 20, 8, 14, 8, 18,  // 60
    12, 12, 15, 20, 8, 14, 8, 8, 12, 12, 15, 20, 8, 14, 8, 8,    // 70
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 80
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 90
    16, 16, 16, 16, 8, 8, 8, 8, 16, 16, 16, 16, 8, 8, 8, 8,      // A0
    16, 16, 16, 16, 8, 8, 8, 8, 16, 16, 16, 16, 8, 8, 8, 8,      // B0
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // C0
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // D0
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // E0
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // F0
};

// CB group: 8 on a register, 15 on (HL), 12 for BIT n,(HL).
struct CbClocks {
    uint8_t value[256];
    constexpr CbClocks() : value()
    {
        for (int op = 0; op < 256; op++)
            value[op] = (op & 7) != 6 ? 8 : (op >> 6) == 1 ? 12 : 15;
    }
};
constexpr CbClocks cc_cb;

// DD CB d op and FD CB d op: 23, 20 for BIT.
struct XxCbClocks {
    uint8_t value[256];
    constexpr XxCbClocks() : value()
    {
        for (int op = 0; op < 256; op++)
            value[op] = (op >> 6) == 1 ? 20 : 23;
    }
};
constexpr XxCbClocks cc_xxcb;

// Whether an unprefixed opcode (or its index form) computes the flags, and so loads the
// Q latch with them: INC and DEC of 8 bits, the accumulator rotations, DAA, CPL, SCF, CCF,
// ADD HL,rr and the ALU group. POP AF and EX AF,AF' move F without computing it.
constexpr bool setsFlags(unsigned op)
{
    if (op < 0x40)
        return (op & 7) == 4 || (op & 7) == 5 || (op & 0xC7) == 0x07 || (op & 0xCF) == 0x09;
    return (op >= 0x80 && op < 0xC0) || (op >= 0xC0 && (op & 7) == 6);
}

// The same for the ED group: IN r,(C), ADC and SBC HL, NEG, LD A,I, LD A,R, RRD, RLD and
// the block instructions.
constexpr bool edSetsFlags(unsigned op)
{
    if (op >= 0x40 && op < 0x80)
        return (op & 7) == 0 || (op & 7) == 2 || (op & 7) == 4 || op == 0x57 || op == 0x5F || op == 0x67 || op == 0x6F;
    return op >= 0xA0 && op < 0xC0 && (op & 4) == 0;
}

constexpr bool isPrefix(unsigned op) { return op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD; }

// DD and FD group, for the bytes that have an index form (0 elsewhere: the prefix drops).
constexpr uint8_t cc_xy[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0,           // 00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0,           // 10
    0, 14, 20, 10, 8, 8, 11, 0, 0, 15, 20, 10, 8, 8, 11, 0,    // 20
    0, 0, 0, 0, 23, 23, 19, 0, 0, 15, 0, 0, 0, 0, 0, 0,        // 30
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,          // 40
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,          // 50
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,          // 60
    19, 19, 19, 19, 19, 19, 0, 19, 0, 0, 0, 0, 8, 8, 19, 0,    // 70
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,          // 80
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,          // 90
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,          // A0
    0, 0, 0, 0, 8, 8, 19, 0, 0, 0, 0, 0, 8, 8, 19, 0,          // B0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // C0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // D0
    0, 14, 0, 23, 0, 15, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0,         // E0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0,           // F0
};

} // namespace

CpuZ80::CpuZ80() = default;

CpuZ80::~CpuZ80() = default;

const EmuPropertyTable* CpuZ80::propertyTable() const
{
    using P = EmuProperties<CpuZ80>;
    static const EmuPropertyTable table(Cpu8080Compatible::propertyTable(), {
        P::yesNo("16bitPorts", &CpuZ80::m_16bitPorts, nullptr),
    });
    return &table;
}

void CpuZ80::reset()
{
    m_a = m_f = m_b = m_c = m_d = m_e = m_h = m_l = 0;
    m_af2 = m_bc2 = m_de2 = m_hl2 = 0;
    m_i = m_r = m_r7 = 0;
    m_ix = m_iy = m_sp = 0;
    m_pw.wz = 0;
    m_qIsF = false;
    m_pw.pc = uint16_t(m_startAddr);
    m_iff = 0;
    m_im = 0;
    m_eiDelay = 0;
    m_m1 = false;
    m_halted = false;
    coreInte(false);
}

void CpuZ80::setPC(uint16_t value)
{
    // Moving the program counter (loaders, the debugger) ends a halt.
    if (value != m_pw.pc)
        m_halted = false;
    m_pw.pc = value;
}

// ---- Flags ----

OVRIX_ALWAYS_INLINE void CpuZ80::add8(uint8_t v, unsigned carry)
{
    unsigned r = unsigned(m_a) + v + carry;
    m_f = uint8_t(s_flags.sz53[r & 0xFF] | ((m_a ^ v ^ r) & FH) | (((m_a ^ ~unsigned(v)) & (m_a ^ r) & 0x80) >> 5) | (r >> 8));
    m_a = uint8_t(r);
}

OVRIX_ALWAYS_INLINE void CpuZ80::sub8(uint8_t v, unsigned borrow)
{
    unsigned r = unsigned(m_a) - v - borrow;
    m_f = uint8_t(s_flags.sz53[r & 0xFF] | ((m_a ^ v ^ r) & FH) | (((m_a ^ v) & (m_a ^ r) & 0x80) >> 5) | FN | ((r >> 8) & FC));
    m_a = uint8_t(r);
}

// CP takes X and Y from the operand, not from the difference.
OVRIX_ALWAYS_INLINE void CpuZ80::cp8(uint8_t v)
{
    unsigned r = unsigned(m_a) - v;
    m_f = uint8_t((s_flags.sz53[r & 0xFF] & (FS | FZ)) | (v & (FX | FY)) | ((m_a ^ v ^ r) & FH) |
                  (((m_a ^ v) & (m_a ^ r) & 0x80) >> 5) | FN | ((r >> 8) & FC));
}

OVRIX_ALWAYS_INLINE void CpuZ80::and8(uint8_t v)
{
    m_a &= v;
    m_f = uint8_t(s_flags.sz53p[m_a] | FH);
}

OVRIX_ALWAYS_INLINE void CpuZ80::xor8(uint8_t v)
{
    m_a ^= v;
    m_f = s_flags.sz53p[m_a];
}

OVRIX_ALWAYS_INLINE void CpuZ80::or8(uint8_t v)
{
    m_a |= v;
    m_f = s_flags.sz53p[m_a];
}

OVRIX_ALWAYS_INLINE uint8_t CpuZ80::inc8(uint8_t v)
{
    uint8_t r = uint8_t(v + 1);
    m_f = uint8_t((m_f & FC) | s_flags.sz53[r] | ((r & 0x0F) ? 0 : FH) | (r == 0x80 ? FV : 0));
    return r;
}

OVRIX_ALWAYS_INLINE uint8_t CpuZ80::dec8(uint8_t v)
{
    uint8_t r = uint8_t(v - 1);
    m_f = uint8_t((m_f & FC) | FN | s_flags.sz53[r] | ((v & 0x0F) ? 0 : FH) | (r == 0x7F ? FV : 0));
    return r;
}

OVRIX_ALWAYS_INLINE uint16_t CpuZ80::add16(uint16_t a, uint16_t b)
{
    unsigned r = unsigned(a) + b;
    m_pw.wz = uint16_t(a + 1);
    m_f = uint8_t((m_f & (FS | FZ | FV)) | ((r >> 8) & (FX | FY)) | (((a ^ b ^ r) >> 8) & FH) | (r >> 16));
    return uint16_t(r);
}

void CpuZ80::adc16(uint16_t v)
{
    unsigned h = hl();
    unsigned r = h + v + (m_f & FC);
    m_pw.wz = uint16_t(h + 1);
    m_f = uint8_t(((r >> 8) & (FS | FX | FY)) | ((r & 0xFFFF) ? 0 : FZ) | (((h ^ v ^ r) >> 8) & FH) |
                  (((h ^ ~unsigned(v)) & (h ^ r) & 0x8000) >> 13) | ((r >> 16) & FC));
    setHl(uint16_t(r));
}

void CpuZ80::sbc16(uint16_t v)
{
    unsigned h = hl();
    unsigned r = h - v - (m_f & FC);
    m_pw.wz = uint16_t(h + 1);
    m_f = uint8_t(((r >> 8) & (FS | FX | FY)) | ((r & 0xFFFF) ? 0 : FZ) | (((h ^ v ^ r) >> 8) & FH) |
                  (((h ^ v) & (h ^ r) & 0x8000) >> 13) | FN | ((r >> 16) & FC));
    setHl(uint16_t(r));
}

void CpuZ80::daa()
{
    uint8_t low = m_a & 0x0F;
    uint8_t correction = 0;
    uint8_t carry = m_f & FC;
    if ((m_f & FH) || low > 9)
        correction = 0x06;
    if (carry || m_a > 0x99) {
        correction |= 0x60;
        carry = FC;
    }
    uint8_t h;
    if (m_f & FN) {
        h = (m_f & FH) && low < 6 ? FH : 0;
        m_a = uint8_t(m_a - correction);
    } else {
        h = low > 9 ? FH : 0;
        m_a = uint8_t(m_a + correction);
    }
    m_f = uint8_t(s_flags.sz53p[m_a] | h | (m_f & FN) | carry);
}

// The CB shifts and rotations by bits 5-3: RLC RRC RL RR SLA SRA SLL SRL.
OVRIX_ALWAYS_INLINE uint8_t CpuZ80::rotShift(int kind, uint8_t v)
{
    uint8_t r, c;
    switch (kind) {
    case 0: c = v >> 7; r = uint8_t(v << 1 | c); break;
    case 1: c = v & 1; r = uint8_t(v >> 1 | c << 7); break;
    case 2: c = v >> 7; r = uint8_t(v << 1 | (m_f & FC)); break;
    case 3: c = v & 1; r = uint8_t(v >> 1 | (m_f & FC) << 7); break;
    case 4: c = v >> 7; r = uint8_t(v << 1); break;
    case 5: c = v & 1; r = uint8_t((v >> 1) | (v & 0x80)); break;
    case 6: c = v >> 7; r = uint8_t(v << 1 | 1); break;
    default: c = v & 1; r = uint8_t(v >> 1); break;
    }
    m_f = uint8_t(s_flags.sz53p[r] | c);
    return r;
}

// xy: where X and Y come from (the register; the high byte of MEMPTR for a memory operand).
OVRIX_ALWAYS_INLINE void CpuZ80::bit(int b, uint8_t v, uint8_t xy)
{
    uint8_t set = v & (1u << b);
    m_f = uint8_t((m_f & FC) | FH | (xy & (FX | FY)) | (set ? (b == 7 ? FS : 0) : (FZ | FP)));
}

// IN r,(C) and IN F,(C): the port value with S, Z, Y, X, P from it.
uint8_t CpuZ80::inC()
{
    uint8_t v = io_input(port(m_c, m_b));
    m_f = uint8_t((m_f & FC) | s_flags.sz53p[v]);
    m_pw.wz = uint16_t(bc() + 1);
    return v;
}

void CpuZ80::outC(uint8_t value)
{
    io_output(port(m_c, m_b), value);
    m_pw.wz = uint16_t(bc() + 1);
}

// INI, IND, OUTI, OUTD and their repeating forms, after B has counted down: S, Z, Y, X
// from B, N from bit 7 of the byte moved; k is the byte plus C + 1 or C - 1 (INI, IND) or
// plus L after the step (the OUT forms), its carry gives H and C, and P/V is the parity of
// (k AND 7) XOR B.
void CpuZ80::blockIoFlags(uint8_t value, unsigned k)
{
    m_f = uint8_t(s_flags.sz53[m_b] | ((value >> 6) & FN) | (k > 0xFF ? FH | FC : 0) | s_flags.partab[(k & 7) ^ m_b]);
}

// Out of line: the writer's test must not weigh on the steps of other machines.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void CpuZ80::writeOffPage(uint16_t addr, uint8_t value)
{
    writeOffPageInline(addr, value);
}

// A repeating block instruction that goes on: PC back on its ED byte, MEMPTR behind it.
int CpuZ80::repeatBlock()
{
    setPcAndMemptr(uint16_t(m_pw.pc - 2), uint16_t(m_pw.pc - 1));
    return 21;
}

bool CpuZ80::nextIterationInRun()
{
    const uint64_t next = m_curClock + uint64_t(int64_t(m_kDiv) * 21);
    const unsigned pc = m_pw.pc;
    // The loop's own tests between two steps, and a step start it would take elsewhere:
    // a hook, an EI's countdown, a debugger's step, an opcode fetch that is not in place
    // or that may find another instruction (the byte just written, DE's neighbour, was one
    // of its own).
    if (next > m_runLimit || getClockEpoch() != m_runEpoch || *m_runDebugRequest || m_stepReq || m_eiDelay ||
        hasHookAt(uint16_t(pc)) || !m_directReadPages[pc >> AddrSpace::c_directPageBits] ||
        !m_directReadPages[uint16_t(pc + 1) >> AddrSpace::c_directPageBits] || uint16_t(de() + 1 - pc) <= 3)
        return false;
    m_curClock = next;
    *m_runNow = next;
    m_pw.pc = uint16_t(pc + 2);
    incR();
    incR();
    return true;
}

namespace {

// DEC BC; LD A,B; OR C; JR NZ,-5: the ROMs' delay loop, 26 T-states a turn (JR taken) of
// which the JR starts at 14.
const uint8_t c_delayLoop[5] = {0x0B, 0x78, 0xB1, 0x20, 0xFB};
const int c_delayLoopTStates = 26;
const int c_delayLoopLastStep = 14;

} // namespace

void CpuZ80::skipDelayLoopTurns()
{
    // A turn touches no memory and changes BC, A, F, R and the clock, the same way each
    // time: the turns whose steps all start within the run (but the one that ends the
    // loop) are added at once, A and F as the last of them leaves them, with nothing to
    // stop between them as the loop would: no hook on the loop, no EI pending, no step or
    // debug request, its bytes fetched in place.
    const unsigned head = m_pw.pc;
    const uint16_t count = bc();
    if (m_runLimit == 0 || count < 2 || m_eiDelay || m_stepReq || *m_runDebugRequest ||
        getClockEpoch() != m_runEpoch)
        return;
    const uint64_t turnTicks = uint64_t(int64_t(m_kDiv) * c_delayLoopTStates);
    const uint64_t lastStepTicks = uint64_t(int64_t(m_kDiv) * c_delayLoopLastStep);
    if (m_curClock + lastStepTicks > m_runLimit)
        return;
    for (unsigned i = 0; i < 5; i++) {
        uint16_t addr = uint16_t(head + i);
        const uint8_t* page = m_directReadPages[addr >> AddrSpace::c_directPageBits];
        if (!page || page[addr & AddrSpace::c_directPageMask] != c_delayLoop[i] || hasHookAt(addr))
            return;
    }
    const uint64_t fit = (m_runLimit - m_curClock - lastStepTicks) / turnTicks + 1;
    const uint16_t turns = uint16_t(std::min<uint64_t>(fit, uint64_t(count - 1)));
    setBc(uint16_t(count - turns));
    // A and F as the last turn's LD A,B and OR C leave them (an interrupt may see them
    // next); its JR left MEMPTR on the head and Q clear already.
    m_a = m_b;
    or8(m_c);
    m_r = uint8_t(m_r + 4 * turns);
    m_curClock += turns * turnTicks;
}

namespace {

// BIT b,(HL); JR Z,-4 (or JR NZ,-4): a wait for a bit of memory that only an interrupt or
// another device changes, 24 T-states a turn of which the JR starts at 12.
const int c_pollLoopTStates = 24;
const int c_pollLoopLastStep = 12;

} // namespace

void CpuZ80::skipPollLoopTurns(uint8_t jumpOpcode)
{
    // Nothing in the run can change the byte (its page is plain memory, read in place):
    // every turn goes as the last, leaving F as BIT leaves it with MEMPTR on the loop's
    // head (the JR's target), Q clear behind the JR, and R three counts on. All turns
    // whose steps start within the run are added at once, under the delay loop's terms.
    const unsigned head = m_pw.pc;
    if (m_runLimit == 0 || m_eiDelay || m_stepReq || *m_runDebugRequest || getClockEpoch() != m_runEpoch)
        return;
    const uint64_t turnTicks = uint64_t(int64_t(m_kDiv) * c_pollLoopTStates);
    const uint64_t lastStepTicks = uint64_t(int64_t(m_kDiv) * c_pollLoopLastStep);
    if (m_curClock + lastStepTicks > m_runLimit)
        return;
    uint8_t loop[4];
    for (unsigned i = 0; i < 4; i++) {
        uint16_t addr = uint16_t(head + i);
        const uint8_t* page = m_directReadPages[addr >> AddrSpace::c_directPageBits];
        if (!page || hasHookAt(addr))
            return;
        loop[i] = page[addr & AddrSpace::c_directPageMask];
    }
    if (loop[0] != 0xCB || (loop[1] & 0xC7) != 0x46 || loop[2] != jumpOpcode || loop[3] != 0xFC)
        return;
    const uint16_t addr = hl();
    const uint8_t* page = m_directReadPages[addr >> AddrSpace::c_directPageBits];
    if (!page)
        return;
    const uint8_t value = page[addr & AddrSpace::c_directPageMask];
    const int bitNo = (loop[1] >> 3) & 7;
    const bool bitSet = (value >> bitNo) & 1;
    // JR Z waits while the bit is clear, JR NZ while it is set.
    if (bitSet != (jumpOpcode == 0x20) || m_pw.wz != head)
        return;
    const uint64_t turns = (m_runLimit - m_curClock - lastStepTicks) / turnTicks + 1;
    bit(bitNo, value, uint8_t(head >> 8));
    m_r = uint8_t(m_r + 3 * turns);
    m_curClock += turns * turnTicks;
}

int CpuZ80::halt()
{
    m_pw.pc = uint16_t(m_pw.pc - 1);
    m_halted = true;
    if (m_debugOnHalt)
        postDebugRequest();
    return 4;
}

// ---- Interrupts ----

void CpuZ80::enterInterrupt(uint16_t addr, int clocks, bool fromNow)
{
    m_iff = 0;
    m_qIsF = false;
    coreInte(false);
    if (m_halted) {
        // Leave the HALT: resume behind it.
        m_halted = false;
        m_pw.pc = uint16_t(m_pw.pc + 1);
        if (fromNow)
            syncronize();
    }
    push(m_pw.pc);
    jumpTo(addr);
    m_curClock += uint64_t(int64_t(m_kDiv) * clocks);
}

void CpuZ80::intRst(int n)
{
    if (!getInte())
        return;
    if (m_im == 2) {
        // The vector's low byte is what an unconnected data bus reads.
        uint16_t vector = uint16_t(m_i << 8 | 0xFF);
        m_iff = 0;
        m_qIsF = false;
        coreInte(false);
        if (m_halted) {
            m_halted = false;
            m_pw.pc = uint16_t(m_pw.pc + 1);
        }
        push(m_pw.pc);
        jumpTo(uint16_t(rd(vector) | rd(uint16_t(vector + 1)) << 8));
        m_curClock += uint64_t(int64_t(m_kDiv) * 19);
        return;
    }
    enterInterrupt(uint16_t(n * 8), 13, false);
}

void CpuZ80::intCall(uint16_t addr)
{
    if (!getInte())
        return;
    enterInterrupt(addr, 19, true);
}

void CpuZ80::ret()
{
    m_pw.pc = pop();
    m_halted = false;
}

// ---- Instructions ----

// Rows of the main group over the register field B C D E H L (HL) A.
#define REG_SOURCES(base, DO)                                                               \
    case base + 0: DO(m_b); break;                                                          \
    case base + 1: DO(m_c); break;                                                          \
    case base + 2: DO(m_d); break;                                                          \
    case base + 3: DO(m_e); break;                                                          \
    case base + 4: DO(m_h); break;                                                          \
    case base + 5: DO(m_l); break;                                                          \
    case base + 6: DO(rd(hl())); break;                                                     \
    case base + 7: DO(m_a); break;

#define LD_ROW(base, dst)                                                                   \
    case base + 0: dst = m_b; break;                                                        \
    case base + 1: dst = m_c; break;                                                        \
    case base + 2: dst = m_d; break;                                                        \
    case base + 3: dst = m_e; break;                                                        \
    case base + 4: dst = m_h; break;                                                        \
    case base + 5: dst = m_l; break;                                                        \
    case base + 6: dst = rd(hl()); break;                                                   \
    case base + 7: dst = m_a; break;

#define INC_DEC_LD(base, r)                                                                 \
    case base + 4: r = inc8(r); break;                                                      \
    case base + 5: r = dec8(r); break;                                                      \
    case base + 6: r = fetch8(); break;

#define OP_ADD(v) add8(v, 0)
#define OP_ADC(v) add8(v, m_f & FC)
#define OP_SUB(v) sub8(v, 0)
#define OP_SBC(v) sub8(v, m_f & FC)
#define OP_AND(v) and8(v)
#define OP_XOR(v) xor8(v)
#define OP_OR(v) or8(v)
#define OP_CP(v) cp8(v)

#define COND_GROUP(base, cond)                                                              \
    case base + 0:                                                                          \
        if (cond) {                                                                         \
            jumpTo(pop());                                                                  \
            c += 6;                                                                         \
        }                                                                                   \
        break;                                                                              \
    case base + 2: {                                                                        \
        uint16_t target = fetch16();                                                        \
        if (cond)                                                                           \
            jumpTo(target);                                                                 \
        else                                                                                \
            setPcAndMemptr(m_pw.pc, target);                                                \
        break;                                                                              \
    }                                                                                       \
    case base + 4: {                                                                        \
        uint16_t target = fetch16();                                                        \
        if (cond) {                                                                         \
            push(m_pw.pc);                                                                  \
            jumpTo(target);                                                                 \
            c += 7;                                                                         \
        } else {                                                                            \
            setPcAndMemptr(m_pw.pc, target);                                                \
        }                                                                                   \
        break;                                                                              \
    }

#define JR_COND(op, cond)                                                                   \
    case op: {                                                                              \
        int8_t d = int8_t(fetch8());                                                        \
        if (cond) {                                                                         \
            jumpTo(uint16_t(m_pw.pc + d));                                                  \
            c += 5;                                                                         \
        }                                                                                   \
        break;                                                                              \
    }

#define RST(op, n)                                                                          \
    case op:                                                                                \
        push(m_pw.pc);                                                                      \
        jumpTo(n);                                                                          \
        break;

int CpuZ80::simz80()
{
    return step();
}

// The opcode fetch, the one memory read with M1. (The stack accesses set and clear
// m_stackAccess themselves.) Only a device that is called sees M1: a byte read in place
// leaves it alone.
OVRIX_ALWAYS_INLINE uint8_t CpuZ80::fetchOpcode()
{
    const unsigned pc = m_pw.pc;
    uint8_t opcode;
    if (const uint8_t* page = m_directReadPages[pc >> AddrSpace::c_directPageBits]) {
        opcode = page[pc & AddrSpace::c_directPageMask];
    } else {
        m_m1 = true;
        opcode = as_input(int(pc));
        m_m1 = false;
    }
    m_pw.pc = uint16_t(pc + 1);
    incR();
    return opcode;
}

OVRIX_ALWAYS_INLINE int CpuZ80::step()
{
    int c = s_opcodeTable.handler[fetchOpcode()](*this);
    if (m_eiDelay > 0 && --m_eiDelay == 0)
        coreInte(true);
    return c;
}

// The unprefixed instructions, one function per opcode: the switch on a constant keeps
// only that opcode's case, so each small function is dispatched on its own.
template <unsigned OP>
OVRIX_ALWAYS_INLINE int CpuZ80::execute()
{
    // A constant store here, not a table load behind the fetch.
    if (!isPrefix(OP))
        m_curInstrDuration = cc_op[OP];
    int c = cc_op[OP];
    switch (OP) {
    case 0x00: break;
    case 0x01: setBc(fetch16()); break;
    case 0x11: setDe(fetch16()); break;
    case 0x21: setHl(fetch16()); break;
    case 0x31: m_sp = fetch16(); break;
    case 0x02: storeA(bc()); break;
    case 0x12: storeA(de()); break;
    case 0x0A: m_a = rd(bc()); m_pw.wz = uint16_t(bc() + 1); break;
    case 0x1A: m_a = rd(de()); m_pw.wz = uint16_t(de() + 1); break;
    case 0x22: wr16(operandAddr16(), hl()); break;
    case 0x2A: setHl(rd16(operandAddr16())); break;
    case 0x32: storeA(fetch16()); break;
    case 0x3A: m_a = rd(operandAddr16()); break;
    case 0x03: setBc(uint16_t(bc() + 1)); break;
    case 0x13: setDe(uint16_t(de() + 1)); break;
    case 0x23: setHl(uint16_t(hl() + 1)); break;
    case 0x33: m_sp = uint16_t(m_sp + 1); break;
    case 0x0B: setBc(uint16_t(bc() - 1)); break;
    case 0x1B: setDe(uint16_t(de() - 1)); break;
    case 0x2B: setHl(uint16_t(hl() - 1)); break;
    case 0x3B: m_sp = uint16_t(m_sp - 1); break;
    case 0x09: setHl(add16(hl(), bc())); break;
    case 0x19: setHl(add16(hl(), de())); break;
    case 0x29: setHl(add16(hl(), hl())); break;
    case 0x39: setHl(add16(hl(), m_sp)); break;
    INC_DEC_LD(0x00, m_b)
    INC_DEC_LD(0x08, m_c)
    INC_DEC_LD(0x10, m_d)
    INC_DEC_LD(0x18, m_e)
    INC_DEC_LD(0x20, m_h)
    INC_DEC_LD(0x28, m_l)
    INC_DEC_LD(0x38, m_a)
    case 0x34: { uint16_t a = hl(); wr(a, inc8(rd(a))); break; }
    case 0x35: { uint16_t a = hl(); wr(a, dec8(rd(a))); break; }
    case 0x36: { uint8_t v = fetch8(); wr(hl(), v); break; }
    case 0x07:
        m_a = uint8_t(m_a << 1 | m_a >> 7);
        m_f = uint8_t((m_f & (FS | FZ | FP)) | (m_a & (FX | FY | FC)));
        break;
    case 0x0F:
        m_f = uint8_t((m_f & (FS | FZ | FP)) | (m_a & FC));
        m_a = uint8_t(m_a >> 1 | m_a << 7);
        m_f |= m_a & (FX | FY);
        break;
    case 0x17: {
        uint8_t carry = m_a >> 7;
        m_a = uint8_t(m_a << 1 | (m_f & FC));
        m_f = uint8_t((m_f & (FS | FZ | FP)) | (m_a & (FX | FY)) | carry);
        break;
    }
    case 0x1F: {
        uint8_t carry = m_a & 1;
        m_a = uint8_t(m_a >> 1 | (m_f & FC) << 7);
        m_f = uint8_t((m_f & (FS | FZ | FP)) | (m_a & (FX | FY)) | carry);
        break;
    }
    case 0x27: daa(); break;
    case 0x2F:
        m_a = uint8_t(~m_a);
        m_f = uint8_t((m_f & (FS | FZ | FP | FC)) | FH | FN | (m_a & (FX | FY)));
        break;
    // X and Y of SCF and CCF: (Q XOR F) OR A, as an NMOS Zilog Z80 shows it; from A when
    // the instruction before computed the flags (Q is F), from A OR F when it left them
    // alone (Q is 0).
    case 0x37: m_f = uint8_t((m_f & (FS | FZ | FP)) | FC | ((m_qIsF ? m_a : (m_a | m_f)) & (FX | FY))); break;
    case 0x3F:
        m_f = uint8_t(((m_f & (FS | FZ | FP | FC)) | ((m_f & FC) << 4) | ((m_qIsF ? m_a : (m_a | m_f)) & (FX | FY))) ^ FC);
        break;
    case 0x08: {
        uint16_t af = uint16_t(m_a << 8 | m_f);
        m_a = uint8_t(m_af2 >> 8);
        m_f = uint8_t(m_af2);
        m_af2 = af;
        break;
    }
    case 0x10: {
        int8_t d = int8_t(fetch8());
        if (--m_b) {
            jumpTo(uint16_t(m_pw.pc + d));
            c += 5;
        }
        break;
    }
    case 0x18: { int8_t d = int8_t(fetch8()); jumpTo(uint16_t(m_pw.pc + d)); break; }
    JR_COND(0x20, !(m_f & FZ))
    JR_COND(0x28, m_f & FZ)
    JR_COND(0x30, !(m_f & FC))
    JR_COND(0x38, m_f & FC)

    LD_ROW(0x40, m_b)
    LD_ROW(0x48, m_c)
    LD_ROW(0x50, m_d)
    LD_ROW(0x58, m_e)
    LD_ROW(0x60, m_h)
    LD_ROW(0x68, m_l)
    LD_ROW(0x78, m_a)
    case 0x70: wr(hl(), m_b); break;
    case 0x71: wr(hl(), m_c); break;
    case 0x72: wr(hl(), m_d); break;
    case 0x73: wr(hl(), m_e); break;
    case 0x74: wr(hl(), m_h); break;
    case 0x75: wr(hl(), m_l); break;
    case 0x76: c = halt(); break;
    case 0x77: wr(hl(), m_a); break;

    REG_SOURCES(0x80, OP_ADD)
    REG_SOURCES(0x88, OP_ADC)
    REG_SOURCES(0x90, OP_SUB)
    REG_SOURCES(0x98, OP_SBC)
    REG_SOURCES(0xA0, OP_AND)
    REG_SOURCES(0xA8, OP_XOR)
    REG_SOURCES(0xB0, OP_OR)
    REG_SOURCES(0xB8, OP_CP)

    case 0xC6: add8(fetch8(), 0); break;
    case 0xCE: add8(fetch8(), m_f & FC); break;
    case 0xD6: sub8(fetch8(), 0); break;
    case 0xDE: sub8(fetch8(), m_f & FC); break;
    case 0xE6: and8(fetch8()); break;
    case 0xEE: xor8(fetch8()); break;
    case 0xF6: or8(fetch8()); break;
    case 0xFE: cp8(fetch8()); break;

    COND_GROUP(0xC0, !(m_f & FZ))
    COND_GROUP(0xC8, m_f & FZ)
    COND_GROUP(0xD0, !(m_f & FC))
    COND_GROUP(0xD8, m_f & FC)
    COND_GROUP(0xE0, !(m_f & FP))
    COND_GROUP(0xE8, m_f & FP)
    COND_GROUP(0xF0, !(m_f & FS))
    COND_GROUP(0xF8, m_f & FS)
    RST(0xC7, 0x00)
    RST(0xCF, 0x08)
    RST(0xD7, 0x10)
    RST(0xDF, 0x18)
    RST(0xE7, 0x20)
    RST(0xEF, 0x28)
    RST(0xF7, 0x30)
    RST(0xFF, 0x38)
    case 0xC3: jumpTo(fetch16()); break;
    case 0xCD: {
        uint16_t target = fetch16();
        push(m_pw.pc);
        jumpTo(target);
        break;
    }
    case 0xC9: jumpTo(pop()); break;
    case 0xC1: setBc(pop()); break;
    case 0xD1: setDe(pop()); break;
    case 0xE1: setHl(pop()); break;
    case 0xF1: setAF(pop()); break;
    case 0xC5: push(bc()); break;
    case 0xD5: push(de()); break;
    case 0xE5: push(hl()); break;
    case 0xF5: push(uint16_t(m_a << 8 | m_f)); break;
    case 0xD3: {
        uint8_t n = fetch8();
        io_output(port(n, m_a), m_a);
        m_pw.wz = uint16_t(m_a << 8 | uint8_t(n + 1));
        break;
    }
    case 0xDB: {
        uint8_t n = fetch8();
        m_pw.wz = uint16_t((m_a << 8 | n) + 1);
        m_a = io_input(port(n, m_a));
        break;
    }
    case 0xD9: {
        uint16_t v = bc();
        setBc(m_bc2);
        m_bc2 = v;
        v = de();
        setDe(m_de2);
        m_de2 = v;
        v = hl();
        setHl(m_hl2);
        m_hl2 = v;
        break;
    }
    case 0xE3: {
        m_stackAccess = true;
        uint8_t lo = rd(m_sp);
        uint8_t hi = rd(uint16_t(m_sp + 1));
        wr(uint16_t(m_sp + 1), m_h);
        wr(m_sp, m_l);
        m_stackAccess = false;
        m_h = hi;
        m_l = lo;
        m_pw.wz = hl();
        break;
    }
    case 0xE9: m_pw.pc = hl(); break;
    case 0xEB: {
        uint8_t d = m_d, e = m_e;
        m_d = m_h;
        m_e = m_l;
        m_h = d;
        m_l = e;
        break;
    }
    case 0xF3:
        // DI also cancels an EI still waiting to take effect.
        m_iff = 0;
        m_eiDelay = 0;
        coreInte(false);
        break;
    case 0xFB:
        // Both flip-flops are set at once, but interrupts are refused until the
        // instruction behind the EI has run; the core hears of it when they may come
        // (and, when they could come until now, that they cannot for that instruction).
    {
        bool wasOn = getInte();
        m_iff = 3;
        m_eiDelay = 2;
        if (wasOn)
            coreInte(false);
        break;
    }
    case 0xF9: m_sp = hl(); break;
    case 0xCB: c = cb_prefix(hl(), false); break;
    case 0xDD: c = dfd_prefix<false>(); break;
    case 0xFD: c = dfd_prefix<true>(); break;
    case 0xED: c = ed_prefix(); break;
    }
    // The prefixed groups load Q themselves.
    if (!isPrefix(OP))
        m_qIsF = setsFlags(OP);
    return c;
}

template <size_t... OPS>
constexpr CpuZ80::OpcodeTable CpuZ80::makeOpcodeTable(std::index_sequence<OPS...>)
{
    return OpcodeTable{{&CpuZ80::executeOpcode<OPS>...}};
}

const CpuZ80::OpcodeTable CpuZ80::s_opcodeTable = CpuZ80::makeOpcodeTable(std::make_index_sequence<256>());

// The whole step of an unprefixed opcode after its fetch, ending the step itself: the
// dispatch in operate() is then a jump that does not come back. This path runs only
// without an EI pending, so the EI countdown has nothing to do here but count the EI.
template <unsigned OP>
void CpuZ80::operateOpcode(CpuZ80& cpu)
{
    if constexpr (isPrefix(OP)) {
        // The prefix's group finishes the step: its opcode's function is reached by a jump.
        uint8_t op = cpu.fetch8();
        cpu.incR();
        constexpr int group = OP == 0xCB ? c_groupCb : OP == 0xED ? c_groupEd : OP == 0xDD ? c_groupDd : c_groupFd;
        s_groupStepTables[group].handler[op](cpu);
    } else {
        int c = cpu.execute<OP>();
        // An EI counts down here.
        if (OP == 0xFB)
            cpu.m_eiDelay--;
        cpu.finishStep(c);
        if constexpr (OP == 0x20 || OP == 0x28) {
            // Only where the jump landed on a loop's first opcode, fetched in place.
            const uint16_t pc = cpu.m_pw.pc;
            const uint8_t* page = cpu.m_directReadPages[pc >> AddrSpace::c_directPageBits];
            const unsigned offset = pc & AddrSpace::c_directPageMask;
            const uint8_t landed = page ? page[offset] : 0;
            if (OP == 0x20 && landed == 0x0B && cpu.m_runLimit) {
                cpu.skipDelayLoopTurns();
            } else if (landed == 0xCB && cpu.m_runLimit) {
                // A BIT b,(HL) with this JR back to it behind, where the page shows it all.
                if (offset > AddrSpace::c_directPageMask - 3 ||
                    ((page[offset + 1] & 0xC7) == 0x46 && page[offset + 2] == OP && page[offset + 3] == 0xFC))
                    cpu.skipPollLoopTurns(OP);
            }
        }
    }
}

// The step of a prefixed opcode after its two fetches, as operateOpcode for the
// unprefixed ones.
template <unsigned OP, int GROUP>
void CpuZ80::operateGroupOpcode(CpuZ80& cpu)
{
    int c;
    if constexpr (GROUP == c_groupCb) {
        c = cpu.executeCb<OP, false>(cpu.hl());
    } else if constexpr (GROUP == c_groupEd) {
        c = cpu.executeEd<OP>();
    } else {
        c = cpu.executeXy<OP, GROUP == c_groupFd>();
        // An EI behind a dropped prefix runs in this step and counts down here.
        if (OP == 0xFB)
            cpu.m_eiDelay--;
    }
    cpu.finishStep(c);
}

template <int GROUP, size_t... OPS>
constexpr CpuZ80::StepTable CpuZ80::makeGroupStepTable(std::index_sequence<OPS...>)
{
    return StepTable{{&CpuZ80::operateGroupOpcode<OPS, GROUP>...}};
}

const CpuZ80::StepTable CpuZ80::s_groupStepTables[4] = {
    CpuZ80::makeGroupStepTable<c_groupCb>(std::make_index_sequence<256>()),
    CpuZ80::makeGroupStepTable<c_groupEd>(std::make_index_sequence<256>()),
    CpuZ80::makeGroupStepTable<c_groupDd>(std::make_index_sequence<256>()),
    CpuZ80::makeGroupStepTable<c_groupFd>(std::make_index_sequence<256>()),
};

template <size_t... OPS>
constexpr CpuZ80::StepTable CpuZ80::makeStepTable(std::index_sequence<OPS...>)
{
    return StepTable{{&CpuZ80::operateOpcode<OPS>...}};
}

const CpuZ80::StepTable CpuZ80::s_stepTable = CpuZ80::makeStepTable(std::make_index_sequence<256>());

// ---- CB group ----

// In the indexed forms (DD CB d op, FD CB d op) op is read as an operand: no M1, R
// untouched. They always act on memory at the index address, and a register code other
// than 6 also receives the result (BIT only tests memory).
OVRIX_ALWAYS_INLINE int CpuZ80::cb_prefix(unsigned addr, bool indexed)
{
    uint8_t op = fetch8();
    if (indexed)
        return s_xxcbTable.handler[op](*this, addr);
    incR();
    return s_cbTable.handler[op](*this, addr);
}

// One function per CB opcode and form: register, bit and operation are its constants.
template <unsigned OP, bool INDEXED>
OVRIX_ALWAYS_INLINE int CpuZ80::executeCb(unsigned addr)
{
    constexpr unsigned op = OP;
    constexpr bool indexed = INDEXED;
    int c = indexed ? cc_xxcb.value[op] : cc_cb.value[op];
    m_curInstrDuration = c;
    constexpr int reg = op & 7;
    constexpr int y = (op >> 3) & 7;
    uint8_t* r = nullptr;
    switch (reg) {
    case 0: r = &m_b; break;
    case 1: r = &m_c; break;
    case 2: r = &m_d; break;
    case 3: r = &m_e; break;
    case 4: r = &m_h; break;
    case 5: r = &m_l; break;
    case 7: r = &m_a; break;
    default: break;
    }
    bool memory = indexed || !r;
    uint8_t v = memory ? rd(uint16_t(addr)) : *r;
    switch (op >> 6) {
    case 0: v = rotShift(y, v); break;
    case 1:
        bit(y, v, memory ? uint8_t(m_pw.wz >> 8) : v);
        m_qIsF = true;
        return c;
    case 2: v = uint8_t(v & ~(1u << y)); break;
    default: v = uint8_t(v | (1u << y)); break;
    }
    m_qIsF = (op >> 6) == 0;
    if (memory)
        wr(uint16_t(addr), v);
    if (r)
        *r = v;
    return c;
}

template <bool INDEXED, size_t... OPS>
constexpr CpuZ80::CbTable CpuZ80::makeCbTable(std::index_sequence<OPS...>)
{
    return CbTable{{&CpuZ80::executeCbOpcode<OPS, INDEXED>...}};
}

const CpuZ80::CbTable CpuZ80::s_cbTable = CpuZ80::makeCbTable<false>(std::make_index_sequence<256>());
const CpuZ80::CbTable CpuZ80::s_xxcbTable = CpuZ80::makeCbTable<true>(std::make_index_sequence<256>());

// ---- DD and FD groups ----

#define XY_HI uint8_t(xy >> 8)
#define XY_LO uint8_t(xy)
#define SET_XY_HI(v) xy = uint16_t((v) << 8 | (xy & 0xFF))
#define SET_XY_LO(v) xy = uint16_t((xy & 0xFF00) | (v))
#define XY_ADDR indexAddr(xy)

// The ALU row of an index group: IXH, IXL and (IX+d) as operands.
#define XY_ALU(base, OP)                                                                    \
    case base + 4: OP(XY_HI); break;                                                        \
    case base + 5: OP(XY_LO); break;                                                        \
    case base + 6: OP(rd(XY_ADDR)); break;

// LD r,IXH / LD r,IXL / LD r,(IX+d) for r other than H and L.
#define XY_LD_ROW(base, dst)                                                                \
    case base + 4: dst = XY_HI; break;                                                      \
    case base + 5: dst = XY_LO; break;                                                      \
    case base + 6: dst = rd(XY_ADDR); break;

template <bool IY>
OVRIX_ALWAYS_INLINE int CpuZ80::dfd_prefix()
{
    uint8_t op = as_input(m_pw.pc);
    m_pw.pc = uint16_t(m_pw.pc + 1);
    incR();
    return (IY ? s_fdTable : s_ddTable).handler[op](*this);
}

// One function per opcode behind DD and behind FD.
template <unsigned OP, bool IY>
OVRIX_ALWAYS_INLINE int CpuZ80::executeXy()
{
    constexpr unsigned op = OP;
    uint16_t& xy = IY ? m_iy : m_ix;
    int c = cc_xy[op];
    m_curInstrDuration = c;
    switch (op) {
    case 0x09: xy = add16(xy, bc()); break;
    case 0x19: xy = add16(xy, de()); break;
    case 0x29: xy = add16(xy, xy); break;
    case 0x39: xy = add16(xy, m_sp); break;
    case 0x21: xy = fetch16(); break;
    case 0x22: wr16(operandAddr16(), xy); break;
    case 0x2A: xy = rd16(operandAddr16()); break;
    case 0x23: xy = uint16_t(xy + 1); break;
    case 0x2B: xy = uint16_t(xy - 1); break;
    case 0x24: SET_XY_HI(inc8(XY_HI)); break;
    case 0x25: SET_XY_HI(dec8(XY_HI)); break;
    case 0x26: SET_XY_HI(fetch8()); break;
    case 0x2C: SET_XY_LO(inc8(XY_LO)); break;
    case 0x2D: SET_XY_LO(dec8(XY_LO)); break;
    case 0x2E: SET_XY_LO(fetch8()); break;
    case 0x34: { uint16_t a = XY_ADDR; wr(a, inc8(rd(a))); break; }
    case 0x35: { uint16_t a = XY_ADDR; wr(a, dec8(rd(a))); break; }
    case 0x36: {
        uint16_t a = XY_ADDR;
        wr(a, fetch8());
        break;
    }
    XY_LD_ROW(0x40, m_b)
    XY_LD_ROW(0x48, m_c)
    XY_LD_ROW(0x50, m_d)
    XY_LD_ROW(0x58, m_e)
    XY_LD_ROW(0x78, m_a)
    case 0x60: SET_XY_HI(m_b); break;
    case 0x61: SET_XY_HI(m_c); break;
    case 0x62: SET_XY_HI(m_d); break;
    case 0x63: SET_XY_HI(m_e); break;
    case 0x64: break;
    case 0x65: SET_XY_HI(XY_LO); break;
    case 0x66: m_h = rd(XY_ADDR); break;
    case 0x67: SET_XY_HI(m_a); break;
    case 0x68: SET_XY_LO(m_b); break;
    case 0x69: SET_XY_LO(m_c); break;
    case 0x6A: SET_XY_LO(m_d); break;
    case 0x6B: SET_XY_LO(m_e); break;
    case 0x6C: SET_XY_LO(XY_HI); break;
    case 0x6D: break;
    case 0x6E: m_l = rd(XY_ADDR); break;
    case 0x6F: SET_XY_LO(m_a); break;
    case 0x70: wr(XY_ADDR, m_b); break;
    case 0x71: wr(XY_ADDR, m_c); break;
    case 0x72: wr(XY_ADDR, m_d); break;
    case 0x73: wr(XY_ADDR, m_e); break;
    case 0x74: wr(XY_ADDR, m_h); break;
    case 0x75: wr(XY_ADDR, m_l); break;
    case 0x77: wr(XY_ADDR, m_a); break;
    XY_ALU(0x80, OP_ADD)
    XY_ALU(0x88, OP_ADC)
    XY_ALU(0x90, OP_SUB)
    XY_ALU(0x98, OP_SBC)
    XY_ALU(0xA0, OP_AND)
    XY_ALU(0xA8, OP_XOR)
    XY_ALU(0xB0, OP_OR)
    XY_ALU(0xB8, OP_CP)
    case 0xCB: {
        uint16_t a = XY_ADDR;
        return cb_prefix(a, true);
    }
    case 0xE1: xy = pop(); break;
    case 0xE5: push(xy); break;
    case 0xE3: {
        m_stackAccess = true;
        uint8_t lo = rd(m_sp);
        uint8_t hi = rd(uint16_t(m_sp + 1));
        wr(uint16_t(m_sp + 1), XY_HI);
        wr(m_sp, XY_LO);
        m_stackAccess = false;
        xy = m_pw.wz = uint16_t(hi << 8 | lo);
        break;
    }
    case 0xE9: m_pw.pc = xy; break;
    case 0xF9: m_sp = xy; break;
    default:
        // No index form: the prefix is dropped after its own 4 T-states, as an M1 cycle
        // that counts R once, and the byte runs as itself, in the same step (the chip takes
        // no interrupt behind a prefix). A further prefix waits for the next step.
        m_pw.pc = uint16_t(m_pw.pc - 1);
        m_r--;
        if (op == 0xDD || op == 0xFD)
            return 4;
        return 4 + s_opcodeTable.handler[fetchOpcode()](*this);
    }
    m_qIsF = setsFlags(op);
    return c;
}

template <bool IY, size_t... OPS>
constexpr CpuZ80::OpcodeTable CpuZ80::makeXyTable(std::index_sequence<OPS...>)
{
    return OpcodeTable{{&CpuZ80::executeXyOpcode<OPS, IY>...}};
}

const CpuZ80::OpcodeTable CpuZ80::s_ddTable = CpuZ80::makeXyTable<false>(std::make_index_sequence<256>());
const CpuZ80::OpcodeTable CpuZ80::s_fdTable = CpuZ80::makeXyTable<true>(std::make_index_sequence<256>());

// ---- ED group ----

OVRIX_ALWAYS_INLINE int CpuZ80::ed_prefix()
{
    uint8_t op = as_input(m_pw.pc);
    m_pw.pc = uint16_t(m_pw.pc + 1);
    incR();
    return s_edTable.handler[op](*this);
}

// One function per ED opcode, as for the unprefixed ones: its clocks and whether it
// loads Q are constants of the function.
template <unsigned OP>
OVRIX_ALWAYS_INLINE int CpuZ80::executeEd()
{
    constexpr unsigned op = OP;
    int c = cc_ed[op];
    m_curInstrDuration = c;
    switch (op) {
    case 0x40: m_b = inC(); break;
    case 0x48: m_c = inC(); break;
    case 0x50: m_d = inC(); break;
    case 0x58: m_e = inC(); break;
    case 0x60: m_h = inC(); break;
    case 0x68: m_l = inC(); break;
    case 0x70: inC(); break;
    case 0x78: m_a = inC(); break;
    case 0x41: outC(m_b); break;
    case 0x49: outC(m_c); break;
    case 0x51: outC(m_d); break;
    case 0x59: outC(m_e); break;
    case 0x61: outC(m_h); break;
    case 0x69: outC(m_l); break;
    case 0x71: outC(0); break;
    case 0x79: outC(m_a); break;
    case 0x42: sbc16(bc()); break;
    case 0x52: sbc16(de()); break;
    case 0x62: sbc16(hl()); break;
    case 0x72: sbc16(m_sp); break;
    case 0x4A: adc16(bc()); break;
    case 0x5A: adc16(de()); break;
    case 0x6A: adc16(hl()); break;
    case 0x7A: adc16(m_sp); break;
    case 0x43: wr16(operandAddr16(), bc()); break;
    case 0x53: wr16(operandAddr16(), de()); break;
    case 0x63: wr16(operandAddr16(), hl()); break;
    case 0x73: wr16(operandAddr16(), m_sp); break;
    case 0x4B: setBc(rd16(operandAddr16())); break;
    case 0x5B: setDe(rd16(operandAddr16())); break;
    case 0x6B: setHl(rd16(operandAddr16())); break;
    case 0x7B: m_sp = rd16(operandAddr16()); break;
    // NEG, and its duplicates at every other even column of the 4 row.
    case 0x44: case 0x4C: case 0x54: case 0x5C: case 0x64: case 0x6C: case 0x74: case 0x7C: {
        uint8_t v = m_a;
        m_a = 0;
        sub8(v, 0);
        break;
    }
    // RETN, its duplicates and RETI: all copy IFF2 into IFF1.
    case 0x45: case 0x4D: case 0x55: case 0x5D: case 0x65: case 0x6D: case 0x75: case 0x7D:
        m_iff = uint16_t((m_iff & 2) | (m_iff >> 1 & 1));
        jumpTo(pop());
        break;
    case 0x46: case 0x4E: case 0x66: case 0x6E: m_im = 0; break;
    case 0x56: case 0x76: m_im = 1; break;
    case 0x5E: case 0x7E: m_im = 2; break;
    case 0x47: m_i = m_a; break;
    case 0x4F: setR(m_a); break;
    case 0x57:
        m_a = m_i;
        m_f = uint8_t((m_f & FC) | s_flags.sz53[m_a] | ((m_iff & 2) ? FV : 0));
        break;
    case 0x5F:
        m_a = getR();
        m_f = uint8_t((m_f & FC) | s_flags.sz53[m_a] | ((m_iff & 2) ? FV : 0));
        break;
    case 0x67: {
        uint16_t a = hl();
        uint8_t v = rd(a);
        wr(a, uint8_t(m_a << 4 | v >> 4));
        m_a = uint8_t((m_a & 0xF0) | (v & 0x0F));
        m_f = uint8_t((m_f & FC) | s_flags.sz53p[m_a]);
        m_pw.wz = uint16_t(a + 1);
        break;
    }
    case 0x6F: {
        uint16_t a = hl();
        uint8_t v = rd(a);
        wr(a, uint8_t(v << 4 | (m_a & 0x0F)));
        m_a = uint8_t((m_a & 0xF0) | (v >> 4));
        m_f = uint8_t((m_f & FC) | s_flags.sz53p[m_a]);
        m_pw.wz = uint16_t(a + 1);
        break;
    }

    // Block instructions: one iteration per step; a repeating one goes on by setting PC
    // back to itself (21 T-states), and MEMPTR then points behind its ED byte.
    case 0xA0:
    case 0xA8:
    case 0xB0:
    case 0xB8: {
        int step = (op & 0x08) ? -1 : 1;
        // The registers in locals, stored after each iteration: what an access's device
        // may look at is as a step of its own leaves it.
        uint16_t source = hl(), destination = de(), count = bc();
        for (;;) {
            uint8_t n = rd(source);
            wr<true>(destination, n);
            source = uint16_t(source + step);
            destination = uint16_t(destination + step);
            count = uint16_t(count - 1);
            setHl(source);
            setDe(destination);
            setBc(count);
            uint8_t sum = uint8_t(m_a + n);
            m_f = uint8_t((m_f & (FS | FZ | FC)) | (count ? FV : 0) | (sum & FX) | ((sum << 4) & FY));
            if (!((op & 0x10) && count))
                break;
            c = repeatBlock();
            if (!nextIterationInRun())
                break;
            c = cc_ed[op];
        }
        break;
    }
    case 0xA1:
    case 0xA9:
    case 0xB1:
    case 0xB9: {
        int step = (op & 0x08) ? -1 : 1;
        uint8_t n = rd(hl());
        uint8_t r = uint8_t(m_a - n);
        uint8_t h = (m_a ^ n ^ r) & FH;
        setHl(uint16_t(hl() + step));
        setBc(uint16_t(bc() - 1));
        m_pw.wz = uint16_t(m_pw.wz + step);
        uint8_t xy = uint8_t(r - (h >> 4));
        m_f = uint8_t((m_f & FC) | (s_flags.sz53[r] & (FS | FZ)) | h | (bc() ? FV : 0) | FN | (xy & FX) | ((xy << 4) & FY));
        if ((op & 0x10) && bc() && r != 0)
            c = repeatBlock();
        break;
    }
    case 0xA2:
    case 0xAA:
    case 0xB2:
    case 0xBA: {
        int step = (op & 0x08) ? -1 : 1;
        m_pw.wz = uint16_t(bc() + step);
        uint8_t v = io_input(port(m_c, m_b));
        wr(hl(), v);
        setHl(uint16_t(hl() + step));
        m_b = uint8_t(m_b - 1);
        blockIoFlags(v, unsigned(v) + uint8_t(m_c + step));
        if ((op & 0x10) && m_b)
            c = repeatBlock();
        break;
    }
    case 0xA3:
    case 0xAB:
    case 0xB3:
    case 0xBB: {
        int step = (op & 0x08) ? -1 : 1;
        m_b = uint8_t(m_b - 1);
        uint8_t v = rd(hl());
        io_output(port(m_c, m_b), v);
        setHl(uint16_t(hl() + step));
        m_pw.wz = uint16_t(bc() + step);
        blockIoFlags(v, unsigned(v) + m_l);
        if ((op & 0x10) && m_b)
            c = repeatBlock();
        break;
    }
    default: break; // ED 77, ED 7F and the unassigned codes: a two-byte NOP
    }
    m_qIsF = edSetsFlags(op);
    return c;
}

template <size_t... OPS>
constexpr CpuZ80::OpcodeTable CpuZ80::makeEdTable(std::index_sequence<OPS...>)
{
    return OpcodeTable{{&CpuZ80::executeEdOpcode<OPS>...}};
}

const CpuZ80::OpcodeTable CpuZ80::s_edTable = CpuZ80::makeEdTable(std::make_index_sequence<256>());

// ---- The step ----

#if defined(__GNUC__)
#define OVRIX_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define OVRIX_UNLIKELY(x) (x)
#endif

// A step with a wait-state policy (which sees the opcode bytes before they run) or with
// an EI still to take effect.
void CpuZ80::operateSpecial()
{
    int tag = 0;
    int opcodes = 0;
    if (m_cpuWaits && m_addrSpace) {
        if (m_waitsUseTag) {
            opcodes = m_addrSpace->readByteEx(m_pw.pc, tag);
            opcodes |= m_addrSpace->readByte(uint16_t(m_pw.pc + 1)) << 8;
        } else {
            // In-place pages hold what readByte gives, without its cost.
            auto peek = [this](uint16_t a) {
                const uint8_t* page = m_directReadPages[a >> AddrSpace::c_directPageBits];
                return page ? page[a & AddrSpace::c_directPageMask] : m_addrSpace->readByte(a);
            };
            opcodes = peek(m_pw.pc) | peek(uint16_t(m_pw.pc + 1)) << 8;
        }
    }
    int c = simz80();
    if (m_cpuWaits)
        c += m_cpuWaits->getCpuWaitStates(tag, opcodes, c);
    m_curClock += uint64_t(int64_t(m_kDiv) * c);
}

OVRIX_ALWAYS_INLINE void CpuZ80::finishStep(int c)
{
    m_curClock += uint64_t(int64_t(m_kDiv) * c);
    if (m_stepReq) {
        m_stepReq = false;
        postDebugRequest();
    }
}

OVRIX_ALWAYS_INLINE void CpuZ80::operateStep()
{
    if (hasHookAt(m_pw.pc) && !m_hooksDisabled && hookStep())
        return;
    if (m_cpuWaits || m_eiDelay) {
        operateSpecial();
        if (m_stepReq) {
            m_stepReq = false;
            postDebugRequest();
        }
        return;
    }
    // The opcode's function finishes the step.
    s_stepTable.handler[fetchOpcode()](*this);
}

void CpuZ80::operate()
{
    operateStep();
}

// The same step as operate(), without a virtual call and the scheduler's loop around each
// one: the card's processor spends most of its time in a polling loop of short steps.
bool CpuZ80::operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest)
{
    const unsigned clockEpoch = getClockEpoch();
    if (m_cpuWaits) {
        do {
            const uint64_t start = m_curClock;
            now = start;
            operateStep();
            if (m_curClock == start)
                m_curClock = start + 1;
        } while (m_curClock <= lastClock && clockEpoch == getClockEpoch() && !*debugRequest);
        return true;
    }
    // Without a policy (it is attached with the configuration, never during a run) only a
    // hook step or an EI's step can take no time; an opcode's own step always does, its
    // clocks times a divider of at least 1. Both rare cases leave the common path on one
    // test and take the whole step.
    m_runLimit = lastClock;
    m_runNow = &now;
    m_runDebugRequest = debugRequest;
    m_runEpoch = clockEpoch;
    do {
        const uint64_t start = m_curClock;
        now = start;
        if (OVRIX_UNLIKELY(hasHookAt(m_pw.pc) | (m_eiDelay != 0))) {
            // One iteration for a block instruction here: the hook or the EI sees each.
            m_runLimit = 0;
            operateStep();
            m_runLimit = lastClock;
            if (m_curClock == start)
                m_curClock = start + 1;
        } else {
            s_stepTable.handler[fetchOpcode()](*this);
        }
    } while (m_curClock <= lastClock && clockEpoch == getClockEpoch() && !*debugRequest);
    m_runLimit = 0;
    return true;
}
