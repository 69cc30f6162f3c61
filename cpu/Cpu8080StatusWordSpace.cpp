#include "cpu/Cpu8080StatusWordSpace.h"

#include "cpu/Cpu8080.h"

EmuObject* Cpu8080StatusWordSpace::create(const EmuValuesList& parameters)
{
    // Anything but an 8080 has no status word to read: refuse the line.
    auto* cpu = findObjectOfClass<Cpu8080>(parameters[0].asString(), "Cpu8080");
    if (!cpu)
        return nullptr;
    return new Cpu8080StatusWordSpace(cpu);
}

uint8_t Cpu8080StatusWordSpace::readByte(int addr)
{
    (void)addr;
    return m_cpu->getStatusWord();
}
