// Intel 8259 programmable interrupt controller, 8080 call-vector mode.
//
//   addr  read                     write
//   even  IRR, ISR (OCW3) or poll  ICW1 (bit 4), OCW3 (bit 3), else OCW2
//   odd   IMR                      ICW2-ICW4 while initialising, else OCW1 (IMR)
//
// An accepted request is delivered as a CALL to the base address of ICW1/ICW2 plus 4 or 8
// times the level, and only while the processor can take it: a request made while its
// interrupts are off waits in the IRR. The machine core passes the processor's INTE
// output to inte(); devices drive the request lines with irq().
//
// Not emulated: cascading (ICW3 is read and ignored), the 8086 mode of ICW4, buffered
// mode, the special fully nested mode.

#ifndef OVRIX_PIC8259_H
#define OVRIX_PIC8259_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"

class Cpu8080Compatible;

class Pic8259 : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    void attachCpu(Cpu8080Compatible* cpu) { m_cpu = cpu; }
    void irq(int line, bool level);
    void inte(bool isActive);

    uint8_t getIrr() const { return m_irr; }
    uint8_t getIsr() const { return m_isr; }
    uint8_t getImr() const { return m_imr; }

private:
    enum class InitWord { None, Icw2, Icw3, Icw4 };

    void writeIcw1(uint8_t value);
    void writeOcw2(uint8_t value);
    void writeOcw3(uint8_t value);
    void recalcLevels();
    void offerForService();
    void endOfInterrupt(int level, bool isAuto);
    void acknowledge(int level);
    uint8_t poll();
    int rank(int level) const { return (level - m_highestPriority) & 7; }
    bool isRequestAccepted() const;

    Cpu8080Compatible* m_cpu = nullptr;
    std::string m_addrSpaceName; // accepted for the configurations that name it; unused
    uint8_t m_lineLevels = 0;
    uint8_t m_imr = 0;
    uint8_t m_irr = 0;
    uint8_t m_isr = 0;
    InitWord m_initSequence[3] = {InitWord::None, InitWord::None, InitWord::None};
    int m_initPosition = 0; // words of m_initSequence taken; the sequence ends at None
    bool m_isInitialising = false;
    int m_callInterval = 8;
    uint16_t m_callBase = 0;
    bool m_isLevelTriggered = false;
    int m_currentLevel = 8; // highest priority in service, 8 for none
    int m_pendingLevel = 8; // highest priority unmasked request, 8 for none
    int m_highestPriority = 0;
    bool m_readIsr = false;
    bool m_isPollPending = false;
    bool m_isSpecialMaskMode = false;
    bool m_isAutoEoi = false;
    bool m_rotateOnAutoEoi = false;
    bool m_cpuInte = false;
};

#endif // OVRIX_PIC8259_H
