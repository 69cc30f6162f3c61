// The 8080's status word as an address space: a read gives the status byte the processor
// put out at the start of the machine cycle in progress (the byte the 8228 or an 8212
// latches on SYNC), which some machines decode to select memory or ports.
//
//   read                              write
//   the status word of the cycle      ignored

#ifndef OVRIX_CPU8080STATUSWORDSPACE_H
#define OVRIX_CPU8080STATUSWORDSPACE_H

#include <cstdint>

#include "core/EmuObjects.h"

class Cpu8080;

class Cpu8080StatusWordSpace : public AddressableDevice
{
public:
    explicit Cpu8080StatusWordSpace(Cpu8080* cpu) : m_cpu(cpu) {}
    static EmuObject* create(const EmuValuesList& parameters);

    void writeByte(int addr, uint8_t value) override
    {
        (void)addr;
        (void)value;
    }
    uint8_t readByte(int addr) override;

private:
    Cpu8080* m_cpu;
};

#endif // OVRIX_CPU8080STATUSWORDSPACE_H
