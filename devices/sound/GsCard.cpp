#include "devices/sound/GsCard.h"

#include "core/AddrSpace.h"
#include "core/BusModules.h"
#include "cpu/CpuZ80.h"
#include "devices/sound/SoundMixer.h"

namespace {

uint64_t emulationTime()
{
    return EmuObject::masterClock();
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
                if (scheduler())
                    scheduler()->unregisterActiveDevice(device);
                if (runner.m_devices.empty()) {
                    runner.m_cpu = dynamic_cast<CpuZ80*>(device);
                } else {
                    auto* interrupt = dynamic_cast<PeriodicInt8080*>(device);
                    if (!interrupt || !runner.m_cpu || interrupt->getCpu() != runner.m_cpu)
                        runner.m_othersAreInterrupts = false;
                }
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
    if (m_isRunning || !scheduler() || m_devices.empty())
        return;
    m_isRunning = true;
    uint64_t present = scheduler()->getCurClock();
    if (m_cpu && m_othersAreInterrupts)
        skipIdleTurns(present);
    catchUpTo(present);
    m_isRunning = false;
}

void GsCardRunner::catchUpForSound()
{
    if (m_isRunning || !scheduler() || m_devices.empty())
        return;
    m_isRunning = true;
    uint64_t present = scheduler()->getCurClock();
    // An idle card's DACs hold still: the CPU may wait at the loop's head for less than a
    // turn, and its interrupts (lost on it while IFF1 is off) may wait too; the host's
    // next access to the ports runs them.
    if (!(m_cpu && m_othersAreInterrupts && skipIdleTurns(present)))
        catchUpTo(present);
    m_isRunning = false;
}

void GsCardRunner::catchUpTo(uint64_t clock)
{
    scheduler()->catchUp(m_devices.data(), int(m_devices.size()), clock);
}

namespace {

// The idle loop's bytes, -1 for any (the JR C displacement, the flag's address), and where
// each of its instructions starts, in bytes and in T-states.
const int c_idleLoopBytes = 11;
const int c_idleLoopTStates = 51;
const int c_idleLoopPattern[c_idleLoopBytes] = {0xDB, 0x04, 0x0F, 0x38, -1, 0x3A, -1, -1, 0xB7, 0x28, 0xF5};
const struct {
    int byteOffset, tStateOffset;
} c_idleLoopSteps[] = {{0, 0}, {2, 11}, {3, 15}, {5, 22}, {8, 35}, {9, 39}};

} // namespace

inline uint8_t GsCardRunner::peek(uint16_t addr)
{
    AddressableDevice* memory = m_cpu->getAddrSpace();
    if (memory != m_memorySeen) {
        m_memorySeen = memory;
        m_memorySpace = dynamic_cast<AddrSpace*>(memory);
    }
    if (m_memorySpace) {
        // Plain memory: what a read would give, and a read has no effects there.
        if (const uint8_t* page = m_memorySpace->getDirectReadPages()[addr >> AddrSpace::c_directPageBits])
            return page[addr & AddrSpace::c_directPageMask];
    }
    return memory ? memory->peekByte(addr) : 0xFF;
}

int GsCardRunner::idleLoopHead(int& offset)
{
    AddressableDevice* memory = m_cpu->getAddrSpace();
    if (!memory)
        return -1;
    auto isLoopAt = [this](uint16_t head) {
        for (int i = 0; i < c_idleLoopBytes; i++)
            if (c_idleLoopPattern[i] >= 0 && peek(uint16_t(head + i)) != c_idleLoopPattern[i])
                return false;
        return true;
    };
    uint16_t pc = m_cpu->getPC();
    // The loop found last time is looked at first: most often it is the only one.
    if (m_lastLoopHead >= 0 && uint16_t(pc - m_lastLoopHead) < c_idleLoopBytes) {
        if (isLoopAt(uint16_t(m_lastLoopHead))) {
            for (const auto& step : c_idleLoopSteps)
                if (step.byteOffset == uint16_t(pc - m_lastLoopHead)) {
                    offset = step.tStateOffset;
                    return m_lastLoopHead;
                }
            return -1;
        }
        m_lastLoopHead = -1;
    }
    // The byte at PC tells which instruction of the loop it would be, if any.
    uint8_t opcode = peek(pc);
    for (const auto& step : c_idleLoopSteps) {
        uint16_t head = uint16_t(pc - step.byteOffset);
        if (opcode == c_idleLoopPattern[step.byteOffset] && isLoopAt(head)) {
            m_lastLoopHead = head;
            m_hasTurnEnd = false;
            offset = step.tStateOffset;
            return head;
        }
    }
    return -1;
}

bool GsCardRunner::skipIdleTurns(uint64_t present)
{
    // IFF1 off: the interrupts of the card are lost on its CPU until an EI, which the loop
    // has not. No step of the debugger may be lost either.
    if ((m_cpu->getIFF() & 1) || m_cpu->isHalted() || m_cpu->isStepRequested() || scheduler()->getDebugRequest())
        return false;
    if (m_cpu->getIoAddrSpace() != m_portsSeen) {
        m_portsSeen = m_cpu->getIoAddrSpace();
        m_cardPorts = dynamic_cast<GsInternalPorts*>(m_portsSeen);
    }
    AddressableDevice* memory = m_cpu->getAddrSpace();
    if (!m_cardPorts || !memory)
        return false;
    const uint64_t turnTicks = uint64_t(c_idleLoopTStates) * uint64_t(m_cpu->getKDiv());
    // A turn goes the same way as the last while no command has come and the flag stays 0.
    auto turnsRepeat = [&]() {
        if (!m_cpu->getHooks().empty()) {
            for (int i = 0; i < c_idleLoopBytes; i++)
                if (m_cpu->hooksAt(uint16_t(m_lastLoopHead + i)))
                    return false;
        }
        return !(m_cardPorts->getStatus() & 0x01) && peek(m_idleFlagAddr) == 0;
    };
    auto isAtTurnEnd = [&]() {
        return m_hasTurnEnd && m_cpu->CpuZ80::getPC() == m_lastLoopHead && m_cpu->CpuZ80::getAF() == m_turnEndAF &&
               m_cpu->getWZ() == m_turnEndWZ && m_cpu->getQ() == m_turnEndQ;
    };
    uint64_t clock = m_cpu->getClock();
    if (clock > present)
        return false;
    // Left at the loop's head by the last skip and not run since.
    bool idle = m_idleClock == clock && isAtTurnEnd() && turnsRepeat();
    if (!idle) {
        int offset = 0;
        int head = idleLoopHead(offset);
        if (head < 0)
            return false;
        m_idleFlagAddr = uint16_t(peek(uint16_t(head + 6)) | peek(uint16_t(head + 7)) << 8);
        if (!turnsRepeat())
            return false;
        auto runTo = [&](uint64_t target) {
            if (m_cpu->getClock() < target)
                catchUpTo(target);
            // A command that came, or a timing that differs, ends the skip.
            return m_cpu->getClock() == target && m_cpu->getPC() == head && !(m_cpu->getIFF() & 1);
        };
        // To the loop's head first.
        clock += uint64_t((c_idleLoopTStates - offset) % c_idleLoopTStates) * uint64_t(m_cpu->getKDiv());
        if (clock + turnTicks > present || !runTo(clock) || !turnsRepeat())
            return false;
        // A turn leaves A, F, MEMPTR and Q as every later turn does: from any other state
        // one turn runs as usual first, and its end is noted.
        if (!isAtTurnEnd()) {
            clock += turnTicks;
            if (clock + turnTicks > present || !runTo(clock))
                return false;
            m_hasTurnEnd = true;
            m_turnEndAF = m_cpu->getAF();
            m_turnEndWZ = m_cpu->getWZ();
            m_turnEndQ = m_cpu->getQ();
        }
    }
    // Every instruction of the turns skipped starts before the present.
    uint64_t turns = (present - clock) / turnTicks;
    uint8_t r = m_cpu->getR();
    m_cpu->setR(uint8_t((r & 0x80) | ((r + 6 * turns) & 0x7F)));
    m_idleClock = clock + turns * turnTicks;
    m_cpu->setClock(m_idleClock);
    m_skippedTurns += turns;
    return true;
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

uint8_t GsSoundMem::peekByte(int addr)
{
    return m_memory ? m_memory->peekByte(addr) : 0xFF;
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
    SoundMixer::catchUpSound();
    updateStats();
    m_samples[channel] = value;
}

void GsSoundSource::setVolume(int channel, int volume)
{
    if (channel < 0 || channel > 3)
        return;
    SoundMixer::catchUpSound();
    updateStats();
    // The volume DACs take six bits: a wider value from a connection is cut to them.
    m_volumes[channel] = volume & 0x3F;
}

uint64_t GsSoundSource::getSample()
{
    if (m_runner)
        m_runner->catchUpForSound();
    // DACs at their middle level or at volume 0 all through the period, as an idle card's
    // are, give silence.
    auto isSilent = [this](int i) { return m_samples[i] == 128 || m_volumes[i] == 0; };
    if (isSilent(0) && isSilent(1) && isSilent(2) && isSilent(3) &&
        !(m_accumulators[0] | m_accumulators[1] | m_accumulators[2] | m_accumulators[3])) {
        m_lastUpdateTime = m_lastSampleTime = emulationTime();
        return packSample(0, 0);
    }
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
