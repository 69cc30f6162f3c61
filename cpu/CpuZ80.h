// Zilog Z80 processor, instruction level, with the published Zilog T-state counts and what
// an NMOS Zilog part does beyond its manual: the flag bits 3 (X) and 5 (Y), SLL, the
// IXH/IXL/IYH/IYL instructions, the DD CB / FD CB forms that copy their result into a
// register, IN F,(C), OUT (C),0, the ED duplicates of NEG, RETN and IM, MEMPTR (the
// internal address register, seen in the X and Y of BIT n,(HL)), the Q latch (seen in the
// X and Y of SCF and CCF) and the flags of the block I/O instructions.
//
//   register            width  note
//   A F, A' F'          8      F = S Z Y H X P/V N C
//   BC DE HL, BC' ...   16     EXX swaps the sets, EX AF,AF' the accumulators
//   IX IY SP PC         16
//   I R                 8      R counts M1 cycles in its low 7 bits
//   IFF1 IFF2, IM       1, 2   EI takes effect after the instruction behind it
//   MEMPTR (WZ)         16     set by jumps, calls, indexed and 16-bit memory accesses
//   Q                   8      F when the last instruction computed the flags, else 0
//
// A repeating block instruction runs one iteration per step (21 T-states, 16 on the last)
// with PC held on it, so interrupts come between two bytes; within a run of operateUntil,
// LDIR and LDDR go on through the iterations that start before the run's end in the same
// call, each at its own time, as separate steps would; the turns of a DEC BC / LD A,B /
// OR C / JR NZ delay loop and of a BIT b,(HL) / JR Z wait within a run are added at once. A DD or FD prefix in front of
// a byte it does not modify costs its own 4 T-states and one R count, in the same step as
// that byte (the chip takes no interrupt behind a prefix); in a chain of prefixes each
// further one takes a step of its own, so an interrupt can come between two of them.
//
// Not emulated: the non-maskable interrupt; the bus cycle by cycle (an instruction's
// accesses all happen at its start); X and Y taken from PC, and the further H and P/V
// changes of block I/O, while a repeating block instruction goes on (only an interrupt
// between two iterations would show them); getM1() is true for the first opcode fetch of a
// step alone, not for the byte behind a prefix. In mode 2 the vector's low byte is 0xFF.

#ifndef OVRIX_CPUZ80_H
#define OVRIX_CPUZ80_H

#include <cstring>
#include <utility>

#include "core/Cpu.h"

class CpuZ80 : public Cpu8080Compatible
{
public:
    CpuZ80();
    ~CpuZ80() override;

    const EmuPropertyTable* propertyTable() const override;

    int getType() override { return 1; }
    void reset() override;
    void operate() override;
    bool operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest) override;

    void intRst(int n) override;
    void intCall(uint16_t addr) override;
    void ret() override;

    uint16_t getPC() override { return m_pw.pc; }
    uint16_t getBC() override { return bc(); }
    uint16_t getDE() override { return de(); }
    uint16_t getHL() override { return hl(); }
    uint16_t getSP() override { return m_sp; }
    uint16_t getAF() override { return uint16_t(m_a << 8 | m_f); }
    void setBC(uint16_t value) override { setBc(value); }
    void setDE(uint16_t value) override { setDe(value); }
    void setHL(uint16_t value) override { setHl(value); }
    void setSP(uint16_t value) override { m_sp = value; }
    void setPC(uint16_t value) override;
    void setAF(uint16_t value) override
    {
        m_a = uint8_t(value >> 8);
        m_f = uint8_t(value);
    }
    void setIFF(bool iff) override { m_iff = iff ? 3 : 0; }
    // Whether an interrupt would be accepted now: IFF1 set and no EI still pending.
    bool getInte() override { return (m_iff & 1) && !m_eiDelay; }
    bool checkForStackOperation() override { return m_stackAccess; }
    int getCurIoInstructionDuration() override { return m_curInstrDuration; }

    // One instruction; returns its T-states (0 for a dropped DD or FD prefix).
    int simz80();

    uint16_t getAF2() const { return m_af2; }
    uint16_t getBC2() const { return m_bc2; }
    uint16_t getDE2() const { return m_de2; }
    uint16_t getHL2() const { return m_hl2; }
    uint16_t getIX() const { return m_ix; }
    uint16_t getIY() const { return m_iy; }
    int getIM() const { return m_im; }
    uint8_t getI() const { return m_i; }
    uint8_t getR() const { return uint8_t((m_r & 0x7F) | m_r7); }
    // Bit 0 IFF1, bit 1 IFF2.
    int getIFF() const { return m_iff; }
    bool getM1() const { return m_m1; }
    bool isHalted() const { return m_halted; }
    // MEMPTR, the internal address register (WZ).
    uint16_t getWZ() const { return m_pw.wz; }
    // The Q latch: the flags as the last instruction computed them, 0 when it computed none.
    uint8_t getQ() const { return m_qIsF ? m_f : 0; }
    void setAF2(uint16_t value) { m_af2 = value; }
    void setBC2(uint16_t value) { m_bc2 = value; }
    void setDE2(uint16_t value) { m_de2 = value; }
    void setHL2(uint16_t value) { m_hl2 = value; }
    void setIX(uint16_t value) { m_ix = value; }
    void setIY(uint16_t value) { m_iy = value; }
    void setI(uint8_t value) { m_i = value; }
    void setR(uint8_t value)
    {
        m_r = value;
        m_r7 = value & 0x80;
    }
    void setIM(int mode) { m_im = mode; }
    // IFF1 and IFF2 apart (a saved state; the core itself sets both or neither).
    void setIFF1IFF2(bool iff1, bool iff2) { m_iff = uint16_t((iff1 ? 1 : 0) | (iff2 ? 2 : 0)); }
    void setHalted(bool halted) { m_halted = halted; }
    void setWZ(uint16_t value) { m_pw.wz = value; }
    // Q is F or 0 after every instruction; any other value is taken as 0.
    void setQ(uint8_t value) { m_qIsF = value == m_f; }

private:
    struct OpcodeTable {
        int (*handler[256])(CpuZ80&);
    };
    template <unsigned OP>
    int execute();
    template <unsigned OP>
    static int executeOpcode(CpuZ80& cpu) { return cpu.execute<OP>(); }
    template <size_t... OPS>
    static constexpr OpcodeTable makeOpcodeTable(std::index_sequence<OPS...>);
    static const OpcodeTable s_opcodeTable;
    struct StepTable {
        void (*handler[256])(CpuZ80&);
    };
    template <unsigned OP>
    static void operateOpcode(CpuZ80& cpu);
    template <size_t... OPS>
    static constexpr StepTable makeStepTable(std::index_sequence<OPS...>);
    static const StepTable s_stepTable;
    void finishStep(int c);
    // The prefixed groups' step tables, by group.
    static constexpr int c_groupCb = 0, c_groupEd = 1, c_groupDd = 2, c_groupFd = 3;
    template <unsigned OP, int GROUP>
    static void operateGroupOpcode(CpuZ80& cpu);
    template <int GROUP, size_t... OPS>
    static constexpr StepTable makeGroupStepTable(std::index_sequence<OPS...>);
    static const StepTable s_groupStepTables[4];
    template <unsigned OP>
    int executeEd();
    template <unsigned OP>
    static int executeEdOpcode(CpuZ80& cpu) { return cpu.executeEd<OP>(); }
    template <size_t... OPS>
    static constexpr OpcodeTable makeEdTable(std::index_sequence<OPS...>);
    static const OpcodeTable s_edTable;
    // addr: (HL), or the index address of DD CB d op and FD CB d op.
    struct CbTable {
        int (*handler[256])(CpuZ80&, unsigned addr);
    };
    template <unsigned OP, bool INDEXED>
    int executeCb(unsigned addr);
    template <unsigned OP, bool INDEXED>
    static int executeCbOpcode(CpuZ80& cpu, unsigned addr) { return cpu.executeCb<OP, INDEXED>(addr); }
    template <bool INDEXED, size_t... OPS>
    static constexpr CbTable makeCbTable(std::index_sequence<OPS...>);
    static const CbTable s_cbTable;
    static const CbTable s_xxcbTable;

    uint8_t fetchOpcode();
    int step();
    void operateStep();
    void operateSpecial();
    int cb_prefix(unsigned addr, bool indexed);
    // IY: the FD group (IY), else the DD group (IX).
    template <bool IY>
    int dfd_prefix();
    template <unsigned OP, bool IY>
    int executeXy();
    template <unsigned OP, bool IY>
    static int executeXyOpcode(CpuZ80& cpu) { return cpu.executeXy<OP, IY>(); }
    template <bool IY, size_t... OPS>
    static constexpr OpcodeTable makeXyTable(std::index_sequence<OPS...>);
    static const OpcodeTable s_ddTable;
    static const OpcodeTable s_fdTable;
    int ed_prefix();
    void enterInterrupt(uint16_t addr, int clocks, bool fromNow);

    uint16_t bc() const { return uint16_t(m_b << 8 | m_c); }
    uint16_t de() const { return uint16_t(m_d << 8 | m_e); }
    uint16_t hl() const { return uint16_t(m_h << 8 | m_l); }
    void setBc(uint16_t value) { m_b = uint8_t(value >> 8); m_c = uint8_t(value); }
    void setDe(uint16_t value) { m_d = uint8_t(value >> 8); m_e = uint8_t(value); }
    void setHl(uint16_t value) { m_h = uint8_t(value >> 8); m_l = uint8_t(value); }

    OVRIX_ALWAYS_INLINE uint8_t rd(uint16_t addr) { return as_input(addr); }
    // t_writerInline: the in-place writer's test in the caller (a block copy's loop, where
    // the call costs more than the test); elsewhere out of line, as the bus is.
    template <bool t_writerInline = false>
    OVRIX_ALWAYS_INLINE void wr(uint16_t addr, uint8_t value)
    {
        if (uint8_t* page = m_directWritePages[addr >> AddrSpace::c_directPageBits]) {
            page[addr & AddrSpace::c_directPageMask] = value;
            return;
        }
        if (uint8_t* byte = splitWriteByte(addr)) {
            *byte = value;
            return;
        }
        if (t_writerInline)
            writeOffPageInline(addr, value);
        else
            writeOffPage(addr, value);
    }
    // A write that no page in place takes: the in-place writer's, or the bus's.
    OVRIX_ALWAYS_INLINE void writeOffPageInline(uint16_t addr, uint8_t value)
    {
        if (m_inPlaceWriter && m_inPlaceWriter->writeInPlace(addr, value))
            return;
        as_outputSlow(addr, value);
    }
    void writeOffPage(uint16_t addr, uint8_t value);
    OVRIX_ALWAYS_INLINE uint8_t fetch8() { return as_input(m_pw.pc++); }
    // The in-place page that holds both addr and addr + 1, or null. Accesses in place are
    // seen by no device, so the two bytes may be taken in either order, and without the
    // stack-access flag.
    OVRIX_ALWAYS_INLINE const uint8_t* readPairPage(unsigned addr) const
    {
        if ((addr & AddrSpace::c_directPageMask) == AddrSpace::c_directPageMask)
            return nullptr;
        return m_directReadPages[addr >> AddrSpace::c_directPageBits];
    }
    OVRIX_ALWAYS_INLINE uint8_t* writePairPage(unsigned addr) const
    {
        if ((addr & AddrSpace::c_directPageMask) == AddrSpace::c_directPageMask)
            return nullptr;
        return m_directWritePages[addr >> AddrSpace::c_directPageBits];
    }
    static OVRIX_ALWAYS_INLINE uint16_t pairAt(const uint8_t* page, unsigned addr)
    {
        unsigned offset = addr & AddrSpace::c_directPageMask;
        return uint16_t(page[offset] | page[offset + 1] << 8);
    }
    static OVRIX_ALWAYS_INLINE void setPairAt(uint8_t* page, unsigned addr, uint16_t value)
    {
        unsigned offset = addr & AddrSpace::c_directPageMask;
        page[offset] = uint8_t(value);
        page[offset + 1] = uint8_t(value >> 8);
    }
    // Two-byte operands are read high byte first.
    OVRIX_ALWAYS_INLINE uint16_t fetch16()
    {
        const unsigned pc = m_pw.pc;
        if (const uint8_t* page = readPairPage(pc)) {
            m_pw.pc = uint16_t(pc + 2);
            return pairAt(page, pc);
        }
        uint8_t hi = as_input(uint16_t(m_pw.pc + 1));
        uint8_t lo = as_input(m_pw.pc);
        m_pw.pc = uint16_t(m_pw.pc + 2);
        return uint16_t(hi << 8 | lo);
    }
    // The address operand nn of a 16-bit load or store, MEMPTR then nn + 1.
    OVRIX_ALWAYS_INLINE uint16_t operandAddr16()
    {
        uint16_t addr = fetch16();
        m_pw.wz = uint16_t(addr + 1);
        return addr;
    }
    // LD (BC),A, LD (DE),A and LD (nn),A: MEMPTR is A over the low byte of addr + 1.
    OVRIX_ALWAYS_INLINE void storeA(uint16_t addr)
    {
        wr(addr, m_a);
        m_pw.wz = uint16_t(m_a << 8 | uint8_t(addr + 1));
    }
    // (IX+d) or (IY+d): the displacement is the next byte; MEMPTR takes the address.
    OVRIX_ALWAYS_INLINE uint16_t indexAddr(uint16_t indexReg)
    {
        m_pw.wz = uint16_t(indexReg + int8_t(fetch8()));
        return m_pw.wz;
    }
    OVRIX_ALWAYS_INLINE uint16_t rd16(uint16_t addr)
    {
        if (const uint8_t* page = readPairPage(addr))
            return pairAt(page, addr);
        uint8_t hi = rd(uint16_t(addr + 1));
        return uint16_t(hi << 8 | rd(addr));
    }
    OVRIX_ALWAYS_INLINE void wr16(uint16_t addr, uint16_t value)
    {
        if (uint8_t* page = writePairPage(addr)) {
            setPairAt(page, addr, value);
            return;
        }
        wr(addr, uint8_t(value));
        wr(uint16_t(addr + 1), uint8_t(value >> 8));
    }
    OVRIX_ALWAYS_INLINE void push(uint16_t value)
    {
        const uint16_t sp = uint16_t(m_sp - 2);
        if (uint8_t* page = writePairPage(sp)) {
            setPairAt(page, sp, value);
            m_sp = sp;
            return;
        }
        m_stackAccess = true;
        wr(uint16_t(m_sp - 1), uint8_t(value >> 8));
        wr(uint16_t(m_sp - 2), uint8_t(value));
        m_sp = uint16_t(m_sp - 2);
        m_stackAccess = false;
    }
    OVRIX_ALWAYS_INLINE uint16_t pop()
    {
        const uint16_t sp = m_sp;
        if (const uint8_t* page = readPairPage(sp)) {
            m_sp = uint16_t(sp + 2);
            return pairAt(page, sp);
        }
        m_stackAccess = true;
        uint8_t lo = rd(m_sp);
        uint8_t hi = rd(uint16_t(m_sp + 1));
        m_sp = uint16_t(m_sp + 2);
        m_stackAccess = false;
        return uint16_t(hi << 8 | lo);
    }
    OVRIX_ALWAYS_INLINE void incR() { ++m_r; }
    // The word is built in an integer register: from a vector register (as a compiler
    // would build the pair) the store is as slow to read back as two.
    OVRIX_ALWAYS_INLINE void setPcAndMemptr(uint16_t pc, uint16_t wz)
    {
        static_assert(sizeof(PcAndMemptr) == sizeof(uint32_t), "PC and MEMPTR fill one word");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        uint32_t both = uint32_t(pc) << 16 | wz;
#else
        uint32_t both = uint32_t(wz) << 16 | pc;
#endif
        std::memcpy(&m_pw, &both, sizeof both);
    }
    // A jump, a call or a return: PC and MEMPTR both take the target.
    OVRIX_ALWAYS_INLINE void jumpTo(uint16_t target) { setPcAndMemptr(target, target); }
    uint16_t port(uint8_t low, uint8_t high) const { return m_16bitPorts ? uint16_t(high << 8 | low) : low; }

    void add8(uint8_t v, unsigned carry);
    void sub8(uint8_t v, unsigned borrow);
    void cp8(uint8_t v);
    void and8(uint8_t v);
    void xor8(uint8_t v);
    void or8(uint8_t v);
    uint8_t inc8(uint8_t v);
    uint8_t dec8(uint8_t v);
    uint16_t add16(uint16_t a, uint16_t b);
    void adc16(uint16_t v);
    void sbc16(uint16_t v);
    void daa();
    uint8_t rotShift(int kind, uint8_t v);
    void bit(int b, uint8_t v, uint8_t xy);
    uint8_t inC();
    void outC(uint8_t value);
    void blockIoFlags(uint8_t value, unsigned k);
    int repeatBlock();
    // Whether the next iteration of a repeating LDIR or LDDR (PC on its ED byte) starts
    // within the run, as a step of its own would (one that may find another instruction,
    // the copy having reached its bytes, is left to the step): moves the clock and the
    // present to its start and does its two opcode fetches.
    bool nextIterationInRun();
    // Behind a JR NZ that went back to a DEC BC; LD A,B; OR C delay loop: the turns that
    // a run would go through step by step, added at once.
    void skipDelayLoopTurns();
    // Behind a JR Z or JR NZ that went back to a BIT b,(HL) waiting for the bit: the
    // turns of the run added at once.
    void skipPollLoopTurns(uint8_t jumpOpcode);
    int halt();

    // Each pair low byte first: on a little-endian host the compiler reads and writes BC,
    // DE, HL and AF as one 16-bit word.
    uint8_t m_f = 0, m_a = 0, m_c = 0, m_b = 0, m_e = 0, m_d = 0, m_l = 0, m_h = 0;
    uint16_t m_af2 = 0, m_bc2 = 0, m_de2 = 0, m_hl2 = 0;
    uint16_t m_ix = 0, m_iy = 0, m_sp = 0;
    // PC and MEMPTR in one word, so that a jump sets both with one store: as two stores
    // the next step's read of PC waited for them, costing a third of the speed measured.
    struct PcAndMemptr {
        uint16_t pc;
        uint16_t wz;
    };
    alignas(4) PcAndMemptr m_pw{};
    // Q as whether it equals F (the last instruction computed the flags) or is 0: a
    // constant stored per instruction, not a second copy of F.
    bool m_qIsF = false;
    uint8_t m_i = 0;
    uint8_t m_r = 0;  // counts on through bit 7; only its low 7 bits are R's
    uint8_t m_r7 = 0; // bit 7 of R as last loaded
    uint16_t m_iff = 0;
    int m_im = 0;
    int m_eiDelay = 0;
    bool m_stackAccess = false;
    bool m_m1 = false;
    bool m_16bitPorts = false;
    bool m_halted = false;
    int m_curInstrDuration = 0;
    // While operateUntil runs its common path: the last clock at which a step may start,
    // the scheduler's present (set to each step's start), and what ends the run early.
    // LDIR and LDDR go on through further iterations within their step up to it, as the
    // loop would run them. 0: one iteration a step.
    uint64_t m_runLimit = 0;
    uint64_t* m_runNow = nullptr;
    Cpu* const* m_runDebugRequest = nullptr;
    unsigned m_runEpoch = 0;
};

#endif // OVRIX_CPUZ80_H
