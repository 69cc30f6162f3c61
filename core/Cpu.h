// Processor base classes: Cpu, the clocked device every core derives from, and
// Cpu8080Compatible, the common register and interrupt interface of the 8080 and the Z80.
//
// A processor is an active device: each operate() runs one instruction (or lets a code
// hook take it over) and moves the next-event clock on by the instruction's clocks times
// the clock divider. Memory goes through the address space "addrSpace", ports through
// "ioAddrSpace" or, without one, through memory at port x 257.

#ifndef OVRIX_CPU_H
#define OVRIX_CPU_H

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/AddrSpace.h"
#include "core/EmuObjects.h"
#include "core/CpuWaits.h"

// OVRIX_ALWAYS_INLINE, for the few helpers of the instruction step that must not stay calls,
// comes with core/AddrSpace.h.

class PlatformCore;
class CpuHook;
class CpuWaits;
class CpuCycleWaits;

class Cpu : public ActiveDevice
{
public:
    Cpu();
    ~Cpu() override;

    bool setFrequency(int64_t freq) override;
    const EmuPropertyTable* propertyTable() const override;

    // 0 for Cpu8080, 1 for CpuZ80: the register layout and disassembler to use.
    virtual int getType() = 0;
    virtual void interrupt(int) {}
    // Bus masters (DMA) and machine cores take processor time: master ticks added to the clock.
    virtual void hrq(int ticks) { (void)ticks; }
    // False (logged) when the hook belongs to another processor already.
    virtual bool addHook(CpuHook* hook);
    virtual void removeHook(CpuHook* hook);

    void attachAddrSpace(AddressableDevice* addrSpace);
    void attachIoAddrSpace(AddressableDevice* ioAddrSpace) { m_ioAddrSpace = ioAddrSpace; }
    void attachCore(PlatformCore* core) { m_core = core; }
    void attachCpuWaits(CpuWaits* cpuWaits);
    void attachCpuCycleWaits(CpuCycleWaits* cpuCycleWaits);
    // A device of the memory space, beside it, that takes some of the writes to pages not
    // in place exactly as the space would route them (InPlaceWriter): the processor hands
    // them to it before it takes the bus. Used unless the space offers a writer of its own
    // or a per-access wait policy must see every access; for a processor with steps in
    // place (the 8080) it must look at nothing of the processor's. One at a time: false
    // when another one is attached.
    bool attachInPlaceWriter(InPlaceWriter* writer);

    AddressableDevice* getAddrSpace() const { return m_addrSpace; }
    AddressableDevice* getIoAddrSpace() const { return m_ioAddrSpace; }
    PlatformCore* getCore() const { return m_core; }
    unsigned getStartAddr() const { return m_startAddr; }
    const std::vector<CpuHook*>& getHooks() const { return m_hooks; }

    void disableHooks() { m_hooksDisabled = true; }
    void enableHooks() { m_hooksDisabled = false; }
    bool hooksDisabled() const { return m_hooksDisabled; }
    void setStepReq() { m_stepReq = true; }
    bool isStepRequested() const { return m_stepReq; }
    void setDebugOnHalt(bool on) { m_debugOnHalt = on; }
    void setDebugOnIllegalCmd(bool on) { m_debugOnIllegalCmd = on; }

    // The memory access path of the cores. A processor without a memory space reads an
    // unconnected bus (0xFF) and its writes go nowhere.
    // A page of plain RAM or ROM is read (and the RAM written) in place, and so is a byte of
    // plain memory in a page shared with registers (code running beside them is fetched
    // without a call).
    OVRIX_ALWAYS_INLINE uint8_t as_input(int addr)
    {
        unsigned a = unsigned(addr);
        if (a <= 0xFFFF) {
            if (const uint8_t* page = m_directReadPages[a >> AddrSpace::c_directPageBits])
                return page[a & AddrSpace::c_directPageMask];
            if (const uint8_t* byte = splitReadByte(a))
                return *byte;
        }
        return as_inputSlow(addr);
    }
    OVRIX_ALWAYS_INLINE void as_output(int addr, uint8_t value)
    {
        unsigned a = unsigned(addr);
        if (a <= 0xFFFF) {
            if (uint8_t* page = m_directWritePages[a >> AddrSpace::c_directPageBits]) {
                page[a & AddrSpace::c_directPageMask] = value;
                return;
            }
            if (uint8_t* byte = splitWriteByte(a)) {
                *byte = value;
                return;
            }
        }
        as_outputSlow(addr, value);
    }

    // In a page of the plain space that memory shares with registers, the byte at addr
    // (below 64 KiB) that may be read or written in place, or null: where the page is not
    // in place, a core asks these before it takes the bus.
    OVRIX_ALWAYS_INLINE const uint8_t* splitReadByte(unsigned addr) const
    {
        return m_splitByteSpace ? m_splitByteSpace->getSplitReadByte(addr) : nullptr;
    }
    OVRIX_ALWAYS_INLINE uint8_t* splitWriteByte(unsigned addr) const
    {
        return m_splitByteSpace ? m_splitByteSpace->getSplitWriteByte(addr) : nullptr;
    }

    // The same page's run of memory that holds the whole instruction at addr, as its page
    // pointer (indexed by addr's low byte), or null.
    OVRIX_ALWAYS_INLINE const uint8_t* splitCodePage(unsigned addr) const
    {
        return m_splitByteSpace ? m_splitByteSpace->getSplitCodePage(addr) : nullptr;
    }

protected:
    // Tells the platform core that the interrupt-enable output changed.
    void coreInte(bool isActive);
    void postDebugRequest();
    // Detaches every hook (hooks without a name are deleted); cores call it from their
    // destructor while their own hook bookkeeping still exists.
    void detachAllHooks();

    AddressableDevice* m_addrSpace = nullptr;
    AddressableDevice* m_ioAddrSpace = nullptr;
    PlatformCore* m_core = nullptr;
    unsigned m_startAddr = 0;
    std::vector<CpuHook*> m_hooks;
    bool m_hooksDisabled = false;
    bool m_stepReq = false;
    bool m_debugOnHalt = false;
    bool m_debugOnIllegalCmd = false;
    CpuWaits* m_cpuWaits = nullptr;
    // The policy's clock-stretch table (all zero without a policy); whether the policy
    // must be called instead (it has no table), and whether it must see every instruction,
    // which keeps the processor off its common step.
    static inline const uint8_t s_noStretch[32] = {};
    const uint8_t* m_clockStretch = s_noStretch;
    bool m_callCpuWaits = false;
    bool m_waitsOffFastPath = false;
    bool m_waitsUseTag = false;
    CpuCycleWaits* m_cpuCycleWaits = nullptr;
    // The plain address space's in-place pages, or a table without any.
    static inline uint8_t* const s_noDirectPages[0x10000 >> AddrSpace::c_directPageBits] = {};
    uint8_t* const* m_directReadPages = s_noDirectPages;
    uint8_t* const* m_directWritePages = s_noDirectPages;
    // The decoder that takes writes to pages not in place during the step in place, or null.
    InPlaceWriter* m_inPlaceWriter = nullptr;
    // The writer attached beside the memory space, or null.
    InPlaceWriter* m_attachedInPlaceWriter = nullptr;

    // The accesses as_input and as_output make when the page is not in place.
    uint8_t as_inputSlow(int addr);
    void as_outputSlow(int addr, uint8_t value);

private:
    void updateMemoryPath();

    // How an access reaches memory. Most machines give the processor a plain address
    // space: its decoder is then called directly, without the virtual call. Any other
    // device, no memory space or a per-access wait-state policy take the call below.
    enum class MemoryPath : uint8_t { PlainAddrSpace, Other };
    MemoryPath m_memoryPath = MemoryPath::Other;
    AddrSpace* m_plainAddrSpace = nullptr;
    // The plain space on the plain path (whose split pages' memory bytes are taken in place),
    // or null.
    AddrSpace* m_splitByteSpace = nullptr;
};

class Cpu8080Compatible : public Cpu
{
public:
    Cpu8080Compatible();
    ~Cpu8080Compatible() override;

    void hrq(int ticks) override
    {
        if (ticks > 0)
            m_curClock += uint64_t(ticks);
    }
    bool addHook(CpuHook* hook) override;
    void removeHook(CpuHook* hook) override;

    // Interrupt request: a restart to n x 8 (the Z80 in mode 2 uses its vector table).
    virtual void intRst(int n) = 0;
    // Interrupt request that calls addr (vectors of an 8259).
    virtual void intCall(uint16_t addr) = 0;
    // Pops PC as a RET would: hooks use it to return from the routine they replace.
    virtual void ret() = 0;

    virtual uint16_t getPC() = 0;
    virtual uint16_t getBC() = 0;
    virtual uint16_t getDE() = 0;
    virtual uint16_t getHL() = 0;
    virtual uint16_t getSP() = 0;
    virtual uint16_t getAF() = 0;
    virtual void setBC(uint16_t value) = 0;
    virtual void setDE(uint16_t value) = 0;
    virtual void setHL(uint16_t value) = 0;
    virtual void setSP(uint16_t value) = 0;
    virtual void setPC(uint16_t value) = 0;
    virtual void setAF(uint16_t value) = 0;
    // Sets the interrupt-enable state at once, without telling the core.
    virtual void setIFF(bool iff) = 0;
    virtual bool getInte() = 0;
    // True while the memory access in progress is a stack access.
    virtual bool checkForStackOperation() = 0;
    virtual int getCurIoInstructionDuration() = 0;

    uint8_t io_input(int port)
    {
        if (m_ioAddrSpace)
            return m_ioAddrSpace->readByte(port);
        return m_addrSpace ? m_addrSpace->readByte((port & 0xFF) * 257) : 0xFF;
    }
    void io_output(int port, uint8_t value)
    {
        if (m_ioAddrSpace)
            m_ioAddrSpace->writeByte(port, value);
        else if (m_addrSpace)
            m_addrSpace->writeByte((port & 0xFF) * 257, value);
    }

    // The hooks filed at a 16-bit address, in attachment order; null when there are none.
    const std::vector<CpuHook*>* hooksAt(uint16_t addr) const { return m_hookTable[addr]; }

protected:
    // Cheap test run before every instruction: is any hook filed at this address?
    bool hasHookAt(uint16_t addr) const { return m_hasHook[addr] != 0; }
    // Runs the hooks at addr in order until one takes the instruction over (true).
    bool runHooks(uint16_t addr);
    // The hooks at the current PC as a step; true when one took the step over.
    bool hookStep();

private:
    void releaseHookTable();

    struct FreeHookTable {
        void operator()(std::vector<CpuHook*>** table) const { std::free(table); }
    };
    std::unique_ptr<std::vector<CpuHook*>*[], FreeHookTable> m_hookTable;
    // The clock at the last hook step that took no time: a second one at the same clock
    // is charged a state, so the scheduler always moves on.
    uint64_t m_freeStepClock = ~uint64_t(0);
    uint8_t m_hasHook[65536] = {};
};

#endif // OVRIX_CPU_H
