// Generic bus modules: the small pieces of machine glue that configuration files combine
// instead of a class per machine.
//
//   class            read                              write
//   Register         input value                       output value, drives "output"
//   PageSelector     last written value                selects the mapper's page
//   Splitter         read value or last written        every device, in the order added
//   Translator       target, address and data reshaped target, address and data reshaped
//   PeriodicInt8080  0xFF                              bit 0: requests on or off
//
// None of them owns the devices it refers to. The address is ignored by all but Translator.

#ifndef OVRIX_BUSMODULES_H
#define OVRIX_BUSMODULES_H

#include <cstdint>
#include <vector>

#include "core/EmuObjects.h"

class AddrSpaceMapper;
class Cpu8080Compatible;

// A port latch: writes drive the output signal, reads give what the inputs delivered
// (or, latching, the value written last).
class Register : public AddressableDevice
{
public:
    void initConnections() override;
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;

    uint8_t readByte(int addr) override
    {
        (void)addr;
        return m_inputValue;
    }
    void writeByte(int addr, uint8_t value) override;

    void setInput(unsigned value) { m_inputValue = uint8_t(value); }
    void setInputBit(int index, unsigned value);

private:
    bool m_latching = false;
    uint8_t m_defaultInput = 0;
    uint8_t m_defaultOutput = 0;
    uint8_t m_inputValue = 0;
    uint8_t m_outputValue = 0;
    EmuOutput* m_output = nullptr;
};

class PageSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return m_value;
    }
    void writeByte(int addr, uint8_t value) override;

private:
    AddrSpaceMapper* m_mapper = nullptr;
    uint8_t m_value = 0;
};

class Splitter : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return m_readLastWritten ? m_lastWritten : m_readValue;
    }
    void writeByte(int addr, uint8_t value) override
    {
        m_lastWritten = value;
        for (AddressableDevice* device : m_devices)
            device->writeByte(addr, value);
    }
    void addDevice(AddressableDevice* device) { m_devices.push_back(device); }

private:
    std::vector<AddressableDevice*> m_devices;
    uint8_t m_lastWritten = 0;
    bool m_readLastWritten = false;
    uint8_t m_readValue = 0xFF;
};

// Reshapes the address and the data on the way to one device: each transform takes, in
// this order, a right shift, a left shift, an AND, an OR and an XOR mask. The values work
// on unsigned 32 bits and the shift counts are taken modulo 32, so no configuration can
// ask for an undefined shift. The add and subtract values are kept but take no part.
class Translator : public AddressableDevice
{
public:
    explicit Translator(AddressableDevice* device);
    static EmuObject* create(const EmuValuesList& parameters);

    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    void writeByte(int addr, uint8_t value) override
    {
        m_device->writeByte(int(m_addr.apply(unsigned(addr))), uint8_t(m_write.apply(value)));
    }
    uint8_t readByte(int addr) override
    {
        return uint8_t(m_read.apply(m_device->readByte(int(m_addr.apply(unsigned(addr))))));
    }
    uint8_t peekByte(int addr) override
    {
        return uint8_t(m_read.apply(m_device->peekByte(int(m_addr.apply(unsigned(addr))))));
    }

    struct Transform
    {
        unsigned rightShift = 0;
        unsigned leftShift = 0;
        uint32_t andMask;
        uint32_t orMask = 0;
        uint32_t xorMask = 0;
        uint32_t addValue = 0;
        uint32_t subValue = 0;
        explicit Transform(uint32_t allBits) : andMask(allBits) {}
        uint32_t apply(uint32_t v) const { return ((((v >> rightShift) << leftShift) & andMask) | orMask) ^ xorMask; }
    };

private:
    AddressableDevice* m_device;
    Transform m_write{0xFF};
    Transform m_read{0xFF};
    Transform m_addr{0xFFFFFFFF};
};

// Requests a restart interrupt of an 8080-compatible processor at a fixed rate. The
// rhythm runs on while inactive: enabling it does not reset the phase.
class PeriodicInt8080 : public AddressableDevice, public IActive
{
public:
    PeriodicInt8080(Cpu8080Compatible* cpu, unsigned rst, uint32_t period);
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override
    {
        (void)addr;
        m_active = (value & 1) != 0;
    }
    void operate() override;

    uint32_t getPeriod() const { return m_period; }
    Cpu8080Compatible* getCpu() const { return m_cpu; }
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    uint32_t m_period;
    unsigned m_rst;
    Cpu8080Compatible* m_cpu;
};

#endif // OVRIX_BUSMODULES_H
