/*
 * Keeps a latch for each of three 8-bit ports and passes what is written to the attached circuit.
 * Four direction flags, set by a reset or a control word, steer the port accesses: an output reads
 * back its latch, an input asks the circuit, and writes to an input are dropped. Port C has a
 * direction for each half, so its accesses work by nibble. With no circuit the latches still work
 * and inputs read 0.
 */
#include "devices/io/Ppi8255.h"

#include "host/Pal.h"

void Ppi8255::reset()
{
    // With the flag set, latches and directions outlive a machine reset.
    if (m_isNoReset)
        return;
    m_portA = m_portB = m_portC = 0;
    m_isPortAInput = m_isPortBInput = m_isPortCLoInput = m_isPortCHiInput = true;
    if (m_circuit) {
        m_circuit->setPortAMode(true);
        m_circuit->setPortBMode(true);
        m_circuit->setPortCLoMode(true);
        m_circuit->setPortCHiMode(true);
    }
}

uint8_t Ppi8255::readByte(int addr)
{
    switch (addr & 3) {
    case 0:
        if (!m_isPortAInput)
            return m_portA;
        return m_circuit ? uint8_t(m_circuit->getPortA()) : 0;
    case 1:
        if (!m_isPortBInput)
            return m_portB;
        return m_circuit ? uint8_t(m_circuit->getPortB()) : 0;
    case 2: {
        if (!m_isPortCLoInput && !m_isPortCHiInput)
            return m_portC;
        uint8_t input = m_circuit ? uint8_t(m_circuit->getPortC()) : 0;
        // With the low half an input, circuit value 0x5A and latch 0x30 read as 0x3A.
        uint8_t lo = m_isPortCLoInput ? (input & 0x0F) : (m_portC & 0x0F);
        uint8_t hi = m_isPortCHiInput ? (input & 0xF0) : (m_portC & 0xF0);
        return hi | lo;
    }
    default:
        return 0xFF;
    }
}

void Ppi8255::writeByte(int addr, uint8_t value)
{
    switch (addr & 3) {
    case 0:
        if (m_isPortAInput)
            return;
        m_portA = value;
        if (m_circuit)
            m_circuit->setPortA(value);
        break;
    case 1:
        if (m_isPortBInput)
            return;
        m_portB = value;
        if (m_circuit)
            m_circuit->setPortB(value);
        break;
    case 2: {
        if (m_isPortCLoInput && m_isPortCHiInput)
            return;
        uint8_t outMask = (m_isPortCLoInput ? 0x00 : 0x0F) | (m_isPortCHiInput ? 0x00 : 0xF0);
        // Bits of an input half keep their latched value: with only the high half an output,
        // writing 0xAB over 0x00 latches 0xA0.
        m_portC = uint8_t((m_portC & ~outMask) | (value & outMask));
        if (m_circuit)
            m_circuit->setPortC(m_portC);
        break;
    }
    default:
        writeControl(value);
        break;
    }
}

void Ppi8255::writeControl(uint8_t value)
{
    if (value & 0x80) { // mode set
        m_portA = m_portB = m_portC = 0;
        if (value & 0x40)
            return; // mode 2 for group A is not emulated
        // A set bit means input: 0x8A makes A and the low half of C outputs, B and the high half
        // inputs.
        m_isPortAInput = value & 0x10;
        m_isPortCHiInput = value & 0x08;
        m_isPortBInput = value & 0x02;
        m_isPortCLoInput = value & 0x01;
        if (!m_circuit)
            return;
        // The circuit learns each direction before the cleared latch value arrives.
        m_circuit->setPortAMode(m_isPortAInput);
        if (!m_isPortAInput)
            m_circuit->setPortA(0);
        m_circuit->setPortBMode(m_isPortBInput);
        if (!m_isPortBInput)
            m_circuit->setPortB(0);
        m_circuit->setPortCLoMode(m_isPortCLoInput);
        m_circuit->setPortCHiMode(m_isPortCHiInput);
        if (!m_isPortCLoInput || !m_isPortCHiInput)
            m_circuit->setPortC(0);
        return;
    }

    // Bit set/reset of port C; bits of an input half are left alone.
    int bit = (value >> 1) & 7;
    if ((bit >= 4 && m_isPortCHiInput) || (bit < 4 && m_isPortCLoInput))
        return;
    // Bit 0 is the new level: 0x0B sets bit 5, 0x0A clears it.
    if (value & 1)
        m_portC |= uint8_t(1 << bit);
    else
        m_portC &= uint8_t(~(1 << bit));
    if (m_circuit)
        m_circuit->setPortC(m_portC);
}

const EmuPropertyTable* Ppi8255::propertyTable() const
{
    using P = EmuProperties<Ppi8255>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("circuit", &Ppi8255::m_circuit, "Ppi8255Circuit"),
        P::yesNo("noReset", &Ppi8255::m_isNoReset, nullptr),
    });
    return &table;
}

