// Intel 8255 programmable peripheral interface, mode 0 only.
//
//   addr  read          write
//   0     port A        port A latch
//   1     port B        port B latch
//   2     port C        port C latch (output halves)
//   3     0xFF          control word / bit set-reset
//
// Inputs come from the machine's Ppi8255Circuit, which also receives every output value
// and every change of direction. Not emulated: modes 1 and 2 (mode 1 requests run as
// mode 0, a mode 2 request only clears the latches), strobed input latches.

#ifndef OVRIX_PPI8255_H
#define OVRIX_PPI8255_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"

// What a machine wires to the ports; the defaults read all ones and ignore outputs.
class Ppi8255Circuit : public EmuObject
{
public:
    virtual int getPortA() { return int(0xFFFFFFFF); }
    virtual int getPortB() { return int(0xFFFFFFFF); }
    virtual int getPortC() { return int(0xFFFFFFFF); }
    virtual void setPortA(uint8_t value) { (void)value; }
    virtual void setPortB(uint8_t value) { (void)value; }
    virtual void setPortC(uint8_t value) { (void)value; }
    virtual void setPortAMode(bool isInput) { (void)isInput; }
    virtual void setPortBMode(bool isInput) { (void)isInput; }
    virtual void setPortCLoMode(bool isInput) { (void)isInput; }
    virtual void setPortCHiMode(bool isInput) { (void)isInput; }
};

class Ppi8255 : public AddressableDevice
{
public:
    Ppi8255() = default;

    void reset() override;
    const EmuPropertyTable* propertyTable() const override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    void attachPpi8255Circuit(Ppi8255Circuit* circuit) { m_circuit = circuit; }

private:
    void writeControl(uint8_t value);

    Ppi8255Circuit* m_circuit = nullptr;
    uint8_t m_portA = 0;
    uint8_t m_portB = 0;
    uint8_t m_portC = 0;
    bool m_isPortAInput = true;
    bool m_isPortBInput = true;
    bool m_isPortCLoInput = true;
    bool m_isPortCHiInput = true;
    bool m_isNoReset = false;
};

#endif // OVRIX_PPI8255_H
