#include "devices/io/Pic8259.h"

#include "core/Cpu.h"

const EmuPropertyTable* Pic8259::propertyTable() const
{
    using P = EmuProperties<Pic8259>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("cpu", &Pic8259::m_cpu, "Cpu8080Compatible"),
        P::text("addrSpace", &Pic8259::m_addrSpaceName, nullptr),
    });
    return &table;
}

std::string Pic8259::getDebugInfo()
{
    auto bits = [](uint8_t value) {
        std::string s;
        for (int bit = 7; bit >= 0; bit--)
            s += (value >> bit) & 1 ? '1' : '0';
        return s;
    };
    return "PIC i8259:\nIRR " + bits(m_irr) + "\nIMR " + bits(m_imr) + "\nISR " + bits(m_isr) + "\n";
}

void Pic8259::writeIcw1(uint8_t value)
{
    m_isLevelTriggered = value & 0x08;
    m_callInterval = (value & 0x04) ? 4 : 8;
    // Interval 8 takes A7-A6 from ICW1, A5 from the level.
    uint8_t low = value & (m_callInterval == 8 ? 0xC0 : 0xE0);
    m_callBase = uint16_t((m_callBase & 0xFF00) | low);
    m_highestPriority = 0;
    m_imr = 0;
    m_irr = 0;
    m_currentLevel = m_pendingLevel = 8;
    m_isAutoEoi = false;
    m_rotateOnAutoEoi = false;
    m_isSpecialMaskMode = false;
    m_readIsr = false;
    m_isPollPending = false;
    // ICW2 always; ICW3 only when cascaded (SNGL = 0); ICW4 only when IC4 asks for it.
    int n = 0;
    m_initSequence[n++] = InitWord::Icw2;
    if (!(value & 0x02))
        m_initSequence[n++] = InitWord::Icw3;
    if (value & 0x01)
        m_initSequence[n++] = InitWord::Icw4;
    while (n < 3)
        m_initSequence[n++] = InitWord::None;
    m_initPosition = 0;
    m_isInitialising = true;
}

void Pic8259::writeOcw2(uint8_t value)
{
    int level = (value & 0x40) ? (value & 7) : m_currentLevel;
    switch (value >> 5) {
    case 0: m_rotateOnAutoEoi = false; break;
    case 4: m_rotateOnAutoEoi = true; break;
    case 1:
    case 3: endOfInterrupt(level, false); break;
    case 5:
    case 7:
        if (level < 8)
            m_highestPriority = (level + 1) & 7;
        endOfInterrupt(level, false);
        break;
    case 6: // set priority: the level named becomes the lowest
        m_highestPriority = (level + 1) & 7;
        offerForService();
        break;
    default: break;
    }
}

void Pic8259::writeOcw3(uint8_t value)
{
    if (value & 0x02)
        m_readIsr = value & 0x01;
    m_isPollPending = value & 0x04;
    if (value & 0x40) {
        m_isSpecialMaskMode = value & 0x20;
        offerForService();
    }
}

void Pic8259::writeByte(int addr, uint8_t value)
{
    if (m_isInitialising && (addr & 1)) {
        switch (m_initSequence[m_initPosition]) {
        case InitWord::Icw2: m_callBase = uint16_t((m_callBase & 0x00FF) | (value << 8)); break;
        case InitWord::Icw4: m_isAutoEoi = value & 0x02; break;
        default: break; // ICW3: no cascade
        }
        ++m_initPosition;
        if (m_initPosition == 3 || m_initSequence[m_initPosition] == InitWord::None) {
            m_isInitialising = false;
            offerForService();
        }
        return;
    }
    if (addr & 1) {
        m_imr = value;
        // Unmasking a waiting request raises INT at once, as on the chip.
        offerForService();
    } else if (value & 0x10) {
        writeIcw1(value);
    } else if (value & 0x08) {
        writeOcw3(value);
    } else {
        writeOcw2(value);
    }
}

uint8_t Pic8259::readByte(int addr)
{
    if (addr & 1)
        return m_imr;
    if (m_isPollPending) {
        m_isPollPending = false;
        return poll();
    }
    return m_readIsr ? m_isr : m_irr;
}

uint8_t Pic8259::peekByte(int addr)
{
    // A pending poll stays pending: its read would acknowledge an interrupt.
    if (addr & 1)
        return m_imr;
    return m_readIsr ? m_isr : m_irr;
}

uint8_t Pic8259::poll()
{
    // The read acts as the interrupt acknowledge: the highest request that would be
    // served goes into service, and its level is the answer.
    recalcLevels();
    if (m_pendingLevel == 8 || !isRequestAccepted())
        return 0;
    int level = m_pendingLevel;
    acknowledge(level);
    return uint8_t(0x80 | level);
}

void Pic8259::irq(int line, bool level)
{
    if (line < 0 || line > 7)
        return;
    uint8_t bit = uint8_t(1 << line);
    if (!level) {
        m_lineLevels &= uint8_t(~bit);
        m_irr &= uint8_t(~bit);
        recalcLevels();
        return;
    }
    if (m_isLevelTriggered || !(m_lineLevels & bit))
        m_irr |= bit;
    m_lineLevels |= bit;
    offerForService();
}

void Pic8259::inte(bool isActive)
{
    m_cpuInte = isActive;
    if (isActive)
        offerForService();
}

void Pic8259::endOfInterrupt(int level, bool isAuto)
{
    if (level >= 8)
        return;
    m_isr &= uint8_t(~(1 << level));
    if (isAuto && m_rotateOnAutoEoi)
        m_highestPriority = (level + 1) & 7;
    offerForService();
}

void Pic8259::acknowledge(int level)
{
    uint8_t bit = uint8_t(1 << level);
    m_isr |= bit;
    // A level-triggered request follows its line: still high, it asks again once the
    // level is out of service.
    if (!m_isLevelTriggered || !(m_lineLevels & bit))
        m_irr &= uint8_t(~bit);
    recalcLevels();
}

void Pic8259::recalcLevels()
{
    m_currentLevel = m_pendingLevel = 8;
    if (m_isInitialising)
        return;
    for (int i = 0; i < 8; i++) {
        int level = (m_highestPriority + i) & 7;
        uint8_t bit = uint8_t(1 << level);
        if (m_pendingLevel == 8 && (m_irr & bit) && !(m_imr & bit))
            m_pendingLevel = level;
        if (m_currentLevel == 8 && (m_isr & bit))
            m_currentLevel = level;
    }
}

bool Pic8259::isRequestAccepted() const
{
    // In special mask mode a level that is in service and masked does not hold back
    // lower ones; otherwise a request must outrank every level in service.
    uint8_t blocking = m_isSpecialMaskMode ? uint8_t(m_isr & ~m_imr) : m_isr;
    for (int level = 0; level < 8; level++)
        if ((blocking & (1 << level)) && rank(level) <= rank(m_pendingLevel))
            return false;
    return true;
}

void Pic8259::offerForService()
{
    recalcLevels();
    if (m_pendingLevel == 8 || !isRequestAccepted())
        return;
    // Only a processor that takes the call acknowledges it: otherwise the request stays
    // in the IRR and no in-service bit is left behind.
    if (!m_cpuInte || !m_cpu || !m_cpu->getInte())
        return;
    int level = m_pendingLevel;
    acknowledge(level);
    m_cpu->intCall(uint16_t(m_callBase + m_callInterval * level));
    if (m_isAutoEoi)
        endOfInterrupt(level, true);
}
