/*
 * Implements five small bus devices: an output port with readable inputs, a page switch, a write
 * fan-out, an address and data reshaper, and a timed interrupt source. Settings arrive as named
 * properties, through a table that is built once on top of the base class's, or in Translator
 * through setProperty. Translator and PeriodicInt8080 come from static create functions that look
 * up their target by name, so the target has to exist first. Bus reads and writes then work on the
 * state those properties set.
 */
#include "core/BusModules.h"

#include "core/AddrSpace.h"
#include "core/Cpu.h"
#include "host/Pal.h"

// ---- Register ----

void Register::initConnections()
{
    AddressableDevice::initConnections();
    // Until this has run m_output is null, which is why reset and writeByte test it. The callbacks
    // capture this, so the object has to stay at its address while they are registered.
    m_output = registerOutput("output");
    registerInput("input", EmuInputCallback([this](unsigned value) { setInput(value); }));
    registerIndexedInput("inputBit", EmuIndexedInputCallback([this](int index, unsigned value) { setInputBit(index, value); }));
}

void Register::reset()
{
    // A latching register reads back its output, so a reset has to show the default output there
    // too: with defaultOutput 0x80 and defaultInput 0xFF a read gives 0x80 when latching and 0xFF
    // when not.
    m_inputValue = m_latching ? m_defaultOutput : m_defaultInput;
    m_outputValue = m_defaultOutput;
    if (m_output)
        m_output->setValue(m_defaultOutput);
}

void Register::writeByte(int addr, uint8_t value)
{
    (void)addr;
    m_outputValue = value;
    if (m_latching)
        m_inputValue = value;
    if (m_output)
        m_output->setValue(value);
}

void Register::setInputBit(int index, unsigned value)
{
    // An index outside the byte is dropped, which also keeps the shift count valid. Only bit 0 of
    // value counts: with 0x0F held, index 4 and value 1 give 0x1F, and value 2 would clear the
    // bit.
    if (index < 0 || index > 7)
        return;
    uint8_t bit = uint8_t(1u << index);
    m_inputValue = uint8_t((value & 1) ? m_inputValue | bit : m_inputValue & ~bit);
}

const EmuPropertyTable* Register::propertyTable() const
{
    using P = EmuProperties<Register>;
    // Built on the first call and shared by every Register, so the setters get the object as a
    // parameter instead of capturing one.
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::yesNo("latching", &Register::m_latching, nullptr),
        // A missing value reads as 0.
        P::custom(
            "defaultInput",
            [](Register& reg, const EmuValuesList& values) {
                reg.m_defaultInput = uint8_t(values[0].asInt());
                return true;
            },
            nullptr),
        P::custom(
            "defaultOutput",
            [](Register& reg, const EmuValuesList& values) {
                reg.m_defaultOutput = uint8_t(values[0].asInt());
                return true;
            },
            nullptr),
    });
    return &table;
}

// ---- PageSelector ----

void PageSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    m_value = value;
    // Without a linked mapper the device is just a byte that can be written and read back.
    if (m_mapper)
        m_mapper->setCurPage(value);
}

const EmuPropertyTable* PageSelector::propertyTable() const
{
    using P = EmuProperties<PageSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("mapper", &PageSelector::m_mapper, "AddrSpaceMapper"),
    });
    return &table;
}

// ---- Splitter ----

const EmuPropertyTable* Splitter::propertyTable() const
{
    using P = EmuProperties<Splitter>;
    // "device" appends, so setting it again adds another target, and naming one device twice
    // writes to it twice.
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::attach<AddressableDevice>("device", &Splitter::addDevice, "AddressableDevice"),
        // A missing value reads as 0.
        P::custom(
            "readValue",
            [](Splitter& splitter, const EmuValuesList& values) {
                splitter.m_readValue = uint8_t(values[0].asInt());
                return true;
            },
            nullptr),
        P::yesNo("readLastWritten", &Splitter::m_readLastWritten, nullptr),
    });
    return &table;
}

// ---- Translator ----

Translator::Translator(AddressableDevice* device) : m_device(device)
{
}

EmuObject* Translator::create(const EmuValuesList& parameters)
{
    AddressableDevice* device = findObjectOfClass<AddressableDevice>(parameters[0].asString(), "AddressableDevice");
    // The read and write methods use m_device without a test, so a Translator must not be made
    // without its target.
    if (!device)
        return nullptr;
    return new Translator(device);
}

bool Translator::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // The base class goes first, so a property it accepts never reaches the prefixes below.
    // Otherwise the name splits in two: "addrRShift" selects m_addr and the field "RShift".
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    Transform* transform;
    uint32_t fieldBits;
    std::string field;
    if (propertyName.compare(0, 4, "addr") == 0) {
        transform = &m_addr;
        fieldBits = 0xFFFFFFFF;
        field = propertyName.substr(4);
    } else if (propertyName.compare(0, 5, "write") == 0) {
        transform = &m_write;
        fieldBits = 0xFF;
        field = propertyName.substr(5);
    } else if (propertyName.compare(0, 4, "read") == 0) {
        transform = &m_read;
        fieldBits = 0xFF;
        field = propertyName.substr(4);
    } else {
        return false;
    }
    // Converted to unsigned so that a negative setting still gives a valid shift: -1 becomes
    // 0xFFFFFFFF, and modulo 32 that is 31. A data mask of 0x1FF is cut to 0xFF.
    uint32_t value = uint32_t(values[0].asInt());
    if (field == "RShift")
        transform->rightShift = value % 32;
    else if (field == "LShift")
        transform->leftShift = value % 32;
    else if (field == "AndMask")
        transform->andMask = value & fieldBits;
    else if (field == "OrMask")
        transform->orMask = value & fieldBits;
    else if (field == "XorMask")
        transform->xorMask = value & fieldBits;
    else if (field == "AddValue")
        transform->addValue = value & fieldBits;
    else if (field == "SubValue")
        transform->subValue = value & fieldBits;
    else
        return false;
    return true;
}

// ---- PeriodicInt8080 ----

PeriodicInt8080::PeriodicInt8080(Cpu8080Compatible* cpu, unsigned rst, uint32_t period)
    : m_period(period), m_rst(rst), m_cpu(cpu)
{
}

EmuObject* PeriodicInt8080::create(const EmuValuesList& parameters)
{
    auto* cpu = findObjectOfClass<Cpu8080Compatible>(parameters[0].asString(), "Cpu8080Compatible");
    if (!cpu)
        return nullptr;
    // The division drops the remainder: with a master clock of 1000000 Hz, 60 Hz gives a period of
    // 16666 ticks. The test for zero stands before the division, and the last test keeps the
    // period within 32 bits.
    int64_t frequency = parameters[2].asInt();
    int64_t master = masterFrequency();
    // A period of 0 would hold the scheduler at one instant for ever.
    if (frequency <= 0 || frequency > master || master / frequency > UINT32_MAX) {
        emuLog << "PeriodicInt8080: frequency \"" << parameters[2].asString()
               << "\" refused, expected a positive number of Hz up to the master clock\n";
        return nullptr;
    }
    return new PeriodicInt8080(cpu, unsigned(parameters[1].asInt()), uint32_t(master / frequency));
}

void PeriodicInt8080::operate()
{
    // Moves on even while inactive; otherwise the next due time would stay at the present instant.
    m_curClock += m_period;
    if (m_active)
        m_cpu->intRst(int(m_rst));
}

const EmuPropertyTable* PeriodicInt8080::propertyTable() const
{
    using P = EmuProperties<PeriodicInt8080>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::yesNo("active", &PeriodicInt8080::m_active, nullptr),
    });
    return &table;
}

