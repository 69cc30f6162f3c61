// Wait-state policies: machine models implement these to slow the processor the way
// their hardware does. The processor calls them only when its configuration names one.

#ifndef OVRIX_CPUWAITS_H
#define OVRIX_CPUWAITS_H

#include "EmuObjects.h"

// Extra clocks per instruction.
class CpuWaits : public EmuObject
{
public:
    // tag: tag of the device that served the opcode fetch (0 for untagged devices);
    // opcode: the opcode byte (Z80: plus 256 x the following byte);
    // clocks: the instruction's clocks as executed, taken branches included.
    // Returns the extra processor clocks for the instruction.
    virtual int getCpuWaitStates(int tag, int opcode, int clocks) = 0;
};

// Extra clocks per memory access (ports are not reported).
class CpuCycleWaits : public EmuObject
{
public:
    // Called after every memory read (write false) and write (write true) with the tag of
    // the device that served it; returns the extra processor clocks for that access.
    virtual int getCpuCycleWaitStates(int tag, bool write) = 0;
};

#endif // OVRIX_CPUWAITS_H
