// Intel 8080 processor, instruction level, with the published Intel state counts.
//
//   register      width  note
//   A, F          8      F = S Z 0 AC 0 P 1 CY, rebuilt from the five flags when read
//   B C, D E, H L 8      pairs with the first-named register as high byte
//   SP, PC        16
//   INTE          1      set one instruction after EI; cleared by DI and by accepting
//                        an interrupt
//
//   status word (data-sheet bits: 7 MEMR, 6 INP, 5 M1, 4 OUT, 3 HLTA, 2 STACK,
//   1 WO active low, 0 INTA), as the machine cycle in progress sees it:
//   0xA2 opcode fetch     0x82 operand and data    0x84 stack write
//   0x86 stack read       0x42 IN                  0x80 a call's target address
//
// Deviations from the silicon: HLT takes 4 states per step (not 7) and repeats until an
// interrupt is accepted; interrupts are requests (intRst, intCall), not an INTA cycle.

#ifndef OVRIX_CPU8080_H
#define OVRIX_CPU8080_H

#include "core/Cpu.h"

class Cpu8080 : public Cpu8080Compatible
{
public:
    Cpu8080();
    ~Cpu8080() override;

    int getType() override { return 0; }
    void reset() override;
    void operate() override;
    bool operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest) override;

    void intRst(int n) override;
    void intCall(uint16_t addr) override;
    void ret() override;

    uint16_t getPC() override { return m_pc; }
    uint16_t getBC() override { return bc(); }
    uint16_t getDE() override { return de(); }
    uint16_t getHL() override { return hl(); }
    uint16_t getSP() override { return m_sp; }
    uint16_t getAF() override { return af(); }
    void setBC(uint16_t value) override { setBc(value); }
    void setDE(uint16_t value) override { setDe(value); }
    void setHL(uint16_t value) override { setHl(value); }
    void setSP(uint16_t value) override { m_sp = value; }
    void setPC(uint16_t value) override;
    void setAF(uint16_t value) override { setAf(value); }
    void setIFF(bool iff) override { m_iff = iff ? 1 : 0; }
    bool getInte() override { return m_iff == 1; }
    bool checkForStackOperation() override { return (m_statusWord & 0x04) != 0; }
    int getCurIoInstructionDuration() override { return 10; }

    // Executes one opcode (PC already past it) and returns its state count.
    int i8080_execute(int opcode);
    void i8080_store_flags() { m_f = uint8_t(m_szp | m_ac << 4 | 0x02 | m_cy); }
    void i8080_retrieve_flags()
    {
        m_szp = m_f & 0xC4;
        m_ac = (m_f >> 4) & 1;
        m_cy = m_f & 1;
    }

    uint8_t getStatusWord() const { return m_statusWord; }
    // Set by HLT, cleared when an interrupt is accepted, on reset and when PC is moved.
    bool isHalted() const { return m_isHalted; }
    bool isEiPending() const { return m_eiDelay > 0; }

private:
    // The body of every opcode, expanded on the bus and, for an opcode in an in-place page,
    // in place (t_inPlace): for the lone step of operate() and for the runs of
    // operateUntil. In a run, a data access to a page that is not in place goes through the
    // address space as on the bus. The opcodes that call out of the step (and IN and OUT
    // under a policy that must be asked, a CALL whose push is not in place, and in the lone
    // step any access that is not in place) end it with c_notInPlace before it has changed
    // any state.
    static constexpr int c_notInPlace = -1;
    // Set in place on the clocks of a body that called a device (IN, OUT, an access on the
    // bus) or started an EI's delay: the run in place then looks again at what only such a
    // step can change.
    static constexpr int c_checkAfter = 0x40;
    static constexpr int c_clocksMask = 0x1F;
    // t_waitsByTable: in place under a policy's opcode tables, which charge IN and OUT too.
    // t_busFallback: in place, a data access off the in-place pages goes on the bus (else
    // it refuses the instruction).
    template <bool t_inPlace, bool t_waitsByTable = false, bool t_busFallback = true>
    int execute(uint8_t opcode, uint16_t& pc, const uint8_t* codePage = nullptr);
    // In place, an opcode's operands are read from its own page: an instruction at the last
    // two bytes of a page, which may reach the next, is a step on the bus.
    static constexpr unsigned c_lastOpcodeInPage = AddrSpace::c_directPageMask - 1;
    bool passesWaitPolicy() const;
    bool commonStep();
    template <bool t_waitsByTable, bool t_beside>
    bool runInPlace(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest);
    void updateStepCosts();
    void learnOpcodeWaits();
    void learnFetchTag(uint16_t pc, const uint8_t* page);
    bool haltSkippable() const;
    void skipHalt(uint64_t lastClock, uint64_t& now);
    void operateOnBus();
    void operateSpecial(bool callWaits);
    void operateUncommon();
    // A write of the step in place to a page not in place, offered to the decoder.
    bool writeToDecoder(uint16_t addr, uint8_t value);
    void stepRequested();
    // The instruction's clocks with the wait-state policy's stretch table applied.
    int stretched(int clocks) const
    {
        return unsigned(clocks) < 32 ? clocks + m_clockStretch[clocks] : clocks;
    }
    OVRIX_ALWAYS_INLINE void setAf(uint16_t value)
    {
        m_a = uint8_t(value >> 8);
        m_f = uint8_t(value);
        i8080_retrieve_flags();
    }
    // Non-virtual register pairs for the instruction step.
    uint16_t bc() const { return uint16_t(m_b << 8 | m_c); }
    uint16_t de() const { return uint16_t(m_d << 8 | m_e); }
    uint16_t hl() const { return uint16_t(m_h << 8 | m_l); }
    void setBc(uint16_t value) { m_b = uint8_t(value >> 8); m_c = uint8_t(value); }
    void setDe(uint16_t value) { m_d = uint8_t(value >> 8); m_e = uint8_t(value); }
    void setHl(uint16_t value) { m_h = uint8_t(value >> 8); m_l = uint8_t(value); }
    OVRIX_ALWAYS_INLINE uint16_t af()
    {
        i8080_store_flags();
        return uint16_t(m_a << 8 | m_f);
    }

    // Memory accesses with the status word of their machine cycle. The step keeps the
    // program counter in pc, out of memory: a store through a byte pointer may alias any
    // member, and m_pc would be loaded again after every memory write. An in-place page
    // is read and written directly. Any other access is refused in place (false) or goes
    // through the address space (the bus), where a device can see the status word and
    // m_pc, and may move m_pc by taking an interrupt. Between accesses the status word
    // holds the opcode fetch's value.
    template <bool t_inPlace>
    OVRIX_ALWAYS_INLINE bool read(uint16_t& pc, uint8_t& value, uint16_t addr, uint8_t status)
    {
        if (const uint8_t* page = m_directReadPages[addr >> AddrSpace::c_directPageBits]) {
            value = page[addr & AddrSpace::c_directPageMask];
            return true;
        }
        if (t_inPlace)
            return false;
        // On the bus, a memory byte of a page shared with registers is still read in place.
        if (const uint8_t* byte = splitReadByte(addr)) {
            value = *byte;
            return true;
        }
        m_pc = pc;
        m_statusWord = status;
        value = as_inputSlow(addr);
        m_statusWord = 0xA2;
        pc = m_pc;
        return true;
    }
    template <bool t_inPlace>
    OVRIX_ALWAYS_INLINE bool write(uint16_t& pc, uint16_t addr, uint8_t value, uint8_t status)
    {
        if (uint8_t* page = m_directWritePages[addr >> AddrSpace::c_directPageBits]) {
            page[addr & AddrSpace::c_directPageMask] = value;
            return true;
        }
        if (t_inPlace)
            return m_inPlaceWriter && writeToDecoder(addr, value);
        if (uint8_t* byte = splitWriteByte(addr)) {
            *byte = value;
            return true;
        }
        m_pc = pc;
        m_statusWord = status;
        as_outputSlow(addr, value);
        m_statusWord = 0xA2;
        pc = m_pc;
        return true;
    }
    // Two writes in order; in place, both pages are checked before the first.
    template <bool t_inPlace>
    OVRIX_ALWAYS_INLINE bool write2(uint16_t& pc, uint16_t addr1, uint8_t value1, uint16_t addr2, uint8_t value2,
                                    uint8_t status)
    {
        if (t_inPlace) {
            uint8_t* page1 = m_directWritePages[addr1 >> AddrSpace::c_directPageBits];
            uint8_t* page2 = m_directWritePages[addr2 >> AddrSpace::c_directPageBits];
            if (!page1 || !page2)
                return false;
            page1[addr1 & AddrSpace::c_directPageMask] = value1;
            page2[addr2 & AddrSpace::c_directPageMask] = value2;
            return true;
        }
        write<false>(pc, addr1, value1, status);
        write<false>(pc, addr2, value2, status);
        return true;
    }
    // Whether an access would be taken, for a body that must know before it stores.
    template <bool t_inPlace>
    OVRIX_ALWAYS_INLINE bool writable(uint16_t addr) const
    {
        return !t_inPlace || m_directWritePages[addr >> AddrSpace::c_directPageBits];
    }
    uint8_t portIn(uint8_t port);
    void portOut(uint8_t port, uint8_t value);
    void setSZP(uint8_t r);
    void add(uint8_t v, int carry);
    void sub(uint8_t v, int borrow, bool store);
    void ana(uint8_t v);
    void xra(uint8_t v);
    void ora(uint8_t v);
    uint8_t inr(uint8_t v);
    uint8_t dcr(uint8_t v);
    void dad(uint16_t v);
    void daa();
    int illegal(uint16_t& pc, int clocks);
    int halt(uint16_t& pc);
    void enterInterrupt(uint16_t addr, int clocks);

    uint8_t m_a = 0, m_f = 2, m_b = 0, m_c = 0, m_d = 0, m_e = 0, m_h = 0, m_l = 0;
    uint16_t m_sp = 0, m_pc = 0;
    // S, Z and P kept in their F places (0x80, 0x40, 0x04); AC and CY as 0 or 1.
    uint8_t m_szp = 0, m_ac = 0, m_cy = 0;
    int m_iff = 0;
    int m_eiDelay = 0;
    uint8_t m_statusWord = 0xA2;
    bool m_isHalted = false;

    // The clocks a run in place charges for an instruction of n states: the divider and
    // the stretch table applied; rebuilt when either changes.
    uint64_t m_stepCost[c_clocksMask + 1] = {};
    int m_stepCostKDiv = 0;
    const uint8_t* m_stepCostStretch = nullptr;
    // A policy's opcode tables (null while it has none), for the policy last looked at;
    // and by 256-byte page of code, the in-place page whose opcode tag is known and the
    // offset of that tag's half of the tables. A memory's tag is fixed once it runs.
    const CpuWaits* m_opcodeWaitsOf = nullptr;
    const uint8_t* const* m_opcodeWaitTables = nullptr;
    const uint8_t* m_fetchTagPage[0x10000 >> AddrSpace::c_directPageBits] = {};
    uint16_t m_fetchTagOffset[0x10000 >> AddrSpace::c_directPageBits] = {};
};

#endif // OVRIX_CPU8080_H
