#include "devices/sound/GsCard.h"

#include "core/Emulation.h"

namespace {

uint64_t emulationTime()
{
    return g_emulation ? g_emulation->getCurClock() : 0;
}

} // namespace

// ---- GsCardRunner ----

const EmuPropertyTable* GsCardRunner::propertyTable() const
{
    using P = EmuProperties<GsCardRunner>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "device",
            [](GsCardRunner& runner, const EmuValuesList& values) {
                IActive* device = findObjectOfClass<IActive>(values[0].asString(), "IActive");
                if (!device)
                    return false;
                if (g_emulation)
                    g_emulation->unregisterActiveDevice(device);
                runner.m_devices.push_back(device);
                return true;
            },
            nullptr),
    });
    return &table;
}

void GsCardRunner::catchUp()
{
    // The card's own writes reach the host side's inputs, never its ports: no nesting, but
    // a guard costs nothing.
    if (m_isRunning || !g_emulation || m_devices.empty())
        return;
    m_isRunning = true;
    g_emulation->catchUp(m_devices.data(), int(m_devices.size()), g_emulation->getCurClock());
    m_isRunning = false;
}

// ---- GsPorts ----

void GsPorts::initConnections()
{
    m_dataOutput = registerOutput("dataOut");
    m_commandOutput = registerOutput("command");
    m_statusOutput = registerOutput("status");
    registerInput("dataIn", [this](unsigned value) { m_dataFromCard = uint8_t(value); });
    registerInput("status", [this](unsigned value) { m_status = uint8_t(value); });
}

const EmuPropertyTable* GsPorts::propertyTable() const
{
    using P = EmuProperties<GsPorts>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("runner", &GsPorts::m_runner, "GsCardRunner"),
    });
    return &table;
}

void GsPorts::writeByte(int addr, uint8_t value)
{
    if (m_runner)
        m_runner->catchUp();
    if (addr != 0) {
        m_command = value;
        m_status |= 0x01;
        if (m_commandOutput)
            m_commandOutput->setValue(value);
    } else {
        m_dataToCard = value;
        m_status |= 0x80;
        if (m_dataOutput)
            m_dataOutput->setValue(value);
    }
    if (m_statusOutput)
        m_statusOutput->setValue(m_status);
}

uint8_t GsPorts::readByte(int addr)
{
    if (m_runner)
        m_runner->catchUp();
    if (addr != 0)
        return m_status | 0x7E;
    m_status &= 0x7F;
    if (m_statusOutput)
        m_statusOutput->setValue(m_status);
    return m_dataFromCard;
}

// ---- GsInternalPorts ----

void GsInternalPorts::initConnections()
{
    m_dataOutput = registerOutput("dataOut");
    m_statusOutput = registerOutput("status");
    m_pageOutput = registerOutput("memPage");
    for (int i = 0; i < 4; i++)
        m_volumeOutputs[i] = registerOutput("volume" + std::to_string(i));
    registerInput("dataIn", [this](unsigned value) { m_dataFromHost = uint8_t(value); });
    registerInput("status", [this](unsigned value) { m_status = uint8_t(value); });
    registerInput("command", [this](unsigned value) { m_command = uint8_t(value); });
}

const EmuPropertyTable* GsInternalPorts::propertyTable() const
{
    using P = EmuProperties<GsInternalPorts>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::integer(
            "pageBits",
            [](GsInternalPorts& ports, int64_t bits) {
                bits = bits < 0 ? 0 : bits > 8 ? 8 : bits;
                ports.m_pageMask = uint8_t((1 << bits) - 1);
            },
            nullptr),
    });
    return &table;
}

void GsInternalPorts::sendStatus()
{
    if (m_statusOutput)
        m_statusOutput->setValue(m_status);
}

void GsInternalPorts::setStatusFromPage()
{
    m_status = uint8_t((m_status & 0x7F) | ((~unsigned(m_page) << 6) & 0x80));
    sendStatus();
}

void GsInternalPorts::writeByte(int addr, uint8_t value)
{
    int port = addr & 0x0F;
    switch (port) {
    case 0:
        m_page = value & m_pageMask;
        if (m_pageOutput)
            m_pageOutput->setValue(unsigned(m_page));
        break;
    case 3:
        m_dataToHost = value;
        m_status |= 0x80;
        if (m_dataOutput)
            m_dataOutput->setValue(value);
        sendStatus();
        break;
    case 5:
        m_status &= 0xFE;
        sendStatus();
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        if (EmuOutput* output = m_volumeOutputs[port - 6])
            output->setValue(value & 0x3F);
        break;
    case 10: setStatusFromPage(); break;
    default: break;
    }
}

uint8_t GsInternalPorts::readByte(int addr)
{
    switch (addr & 0x0F) {
    case 1: return m_command;
    case 2:
        m_status &= 0x7F;
        sendStatus();
        return m_dataFromHost;
    case 4: return m_status;
    case 5:
        m_status &= 0xFE;
        sendStatus();
        return 0;
    case 10: setStatusFromPage(); return 0;
    default: return 0;
    }
}

// ---- GsSoundMem ----

void GsSoundMem::initConnections()
{
    for (int i = 0; i < 4; i++)
        m_sampleOutputs[i] = registerOutput("sample" + std::to_string(i));
}

const EmuPropertyTable* GsSoundMem::propertyTable() const
{
    using P = EmuProperties<GsSoundMem>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "addrSpace",
            [](GsSoundMem& mem, const EmuValuesList& values) {
                AddressableDevice* memory = findObjectOfClass<AddressableDevice>(values[0].asString(), "AddressableDevice");
                if (!memory)
                    return false;
                mem.attachMemory(memory);
                return true;
            },
            nullptr),
    });
    return &table;
}

void GsSoundMem::writeByte(int addr, uint8_t value)
{
    if (m_memory)
        m_memory->writeByte(addr, value);
}

uint8_t GsSoundMem::readByte(int addr)
{
    if (!m_memory)
        return 0xFF;
    uint8_t value = m_memory->readByte(addr);
    if (addr >= 0x2000) {
        if (EmuOutput* output = m_sampleOutputs[(addr >> 8) & 3])
            output->setValue(value);
    }
    return value;
}

// ---- GsSoundSource ----

void GsSoundSource::initConnections()
{
    registerIndexedInput("sample", [this](int index, unsigned value) { setSample(index, uint8_t(value)); });
    registerIndexedInput("volume", [this](int index, unsigned value) { setVolume(index, int(value)); });
}

const EmuPropertyTable* GsSoundSource::propertyTable() const
{
    using P = EmuProperties<GsSoundSource>;
    static const EmuPropertyTable table(MixingSoundSource::propertyTable(), {
        P::link("runner", &GsSoundSource::m_runner, "GsCardRunner"),
    });
    return &table;
}

void GsSoundSource::updateStats()
{
    uint64_t now = emulationTime();
    int64_t elapsed = int64_t(now - m_lastUpdateTime);
    for (int i = 0; i < 4; i++)
        m_accumulators[i] += int64_t(m_samples[i] - 128) * elapsed * m_volumes[i];
    m_lastUpdateTime = now;
}

void GsSoundSource::setSample(int channel, uint8_t value)
{
    if (channel < 0 || channel > 3)
        return;
    updateStats();
    m_samples[channel] = value;
}

void GsSoundSource::setVolume(int channel, int volume)
{
    if (channel < 0 || channel > 3)
        return;
    updateStats();
    // The volume DACs take six bits: a wider value from a connection is cut to them.
    m_volumes[channel] = volume & 0x3F;
}

uint64_t GsSoundSource::getSample()
{
    if (m_runner)
        m_runner->catchUp();
    updateStats();
    uint64_t now = emulationTime();
    uint64_t span = now - m_lastSampleTime;
    m_lastSampleTime = now;
    if (span == 0)
        return 0;
    int out[4];
    for (int i = 0; i < 4; i++) {
        // 8064 = 128 x 63: a DAC at 0 and full volume for a whole period gives -16383.
        out[i] = int16_t(m_accumulators[i] * 0x3FFF / int64_t(span) / 8064);
        m_accumulators[i] = 0;
    }
    int64_t factor = getAmpFactor();
    int64_t left, right;
    if (m_isStereo) {
        left = (out[0] + out[1] + out[2] / 4 + out[3] / 4) * factor / 100;
        right = (out[2] + out[3] + out[0] / 4 + out[1] / 4) * factor / 100;
    } else {
        left = right = (out[0] + out[1] + out[2] + out[3]) * factor / 160;
    }
    return packSample(left, right);
}
