// Wait-state policies: machine models implement these to slow the processor the way
// their hardware does. The processor calls them only when its configuration names one.

#ifndef OVRIX_CPUWAITS_H
#define OVRIX_CPUWAITS_H

#include "core/EmuObjects.h"

// Extra clocks per instruction.
class CpuWaits : public EmuObject
{
public:
    // The longest instruction a stretch table covers, in clocks.
    static constexpr int c_maxStretchClocks = 31;

    // tag: tag of the device that served the opcode fetch (0 for untagged devices);
    // opcode: the opcode byte (Z80: plus 256 x the following byte);
    // clocks: the instruction's clocks as executed, taken branches included.
    // Returns the extra processor clocks for the instruction.
    virtual int getCpuWaitStates(int tag, int opcode, int clocks) = 0;

    // A policy whose extra clocks depend on the instruction's clocks alone may give them
    // as a table (c_maxStretchClocks + 1 entries, index: the clocks), equal to
    // getCpuWaitStates for every tag and opcode: the processor then stretches its
    // instructions without the call and without reading the opcode's tag. Null otherwise.
    virtual const uint8_t* getClockStretchTable() const { return nullptr; }

    // An 8080 policy whose extra clocks depend on the opcode, on whether the opcode fetch's
    // tag is 0 and on a state of its own, and on the clocks only where an opcode has two
    // counts (a conditional RET, 5 or 11; a conditional CALL, 11 or 17), may give them as
    // tables equal to getCpuWaitStates: the processor then charges them in place, without
    // the call. The address of the policy's pointer to its current tables, which it moves
    // when its state changes; each holds c_opcodeWaitTableSize entries, at
    // opcodeWaitIndex. Null for a policy without them.
    static constexpr int c_opcodeWaitTableSize = 1024;
    static constexpr int opcodeWaitIndex(bool taggedFetch, int opcode, int clocks)
    {
        // Of the two counts of an opcode, 11 is the one with bit 1 set.
        return (taggedFetch ? 512 : 0) | (clocks & 2) << 7 | (opcode & 0xFF);
    }
    virtual const uint8_t* const* getOpcodeWaitTables() const { return nullptr; }

    // True for a policy that charges nothing but the 8080's IN and OUT: the processor may
    // then run every other instruction on its fast path without asking.
    virtual bool chargesOnlyPortInstructions() const { return false; }
    // False for a policy that ignores the tag: the processor may then read the opcode bytes
    // it reports from its in-place pages.
    virtual bool usesTag() const { return true; }
};

// Extra clocks per memory access (ports are not reported).
class CpuCycleWaits : public EmuObject
{
public:
    // Called after every memory read (write false) and write (write true) with the tag of
    // the device that served it; returns the extra processor clocks for that access.
    virtual int getCpuCycleWaitStates(int tag, bool write) = 0;
    // True for a policy under which an access of tag 0 costs nothing and changes nothing:
    // the processor may then make such accesses in place without asking.
    virtual bool untaggedAccessesAreFree() const { return false; }
};

#endif // OVRIX_CPUWAITS_H
