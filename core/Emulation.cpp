#include "Emulation.h"

#include <algorithm>

Emulation* g_emulation = nullptr;

Emulation::Emulation(CmdLine* cmdLine) : m_cmdLine(cmdLine)
{
    g_emulation = this;
    addObject(this);
    setName("emulation");
}

Emulation::~Emulation()
{
    // Delete what the index still holds (objects of the main configuration), newest first.
    while (m_objects.size() > 1) {
        EmuObject* obj = m_objects.back();
        if (obj == this) {
            m_objects.pop_back();
            continue;
        }
        delete obj; // its destructor removes it from the index
    }
    m_objects.clear();
    g_emulation = nullptr;
}

bool Emulation::setFrequency(int64_t freq)
{
    if (freq <= 0)
        return false;
    m_frequency = freq;
    m_effectiveFrequency = uint64_t(double(freq) * m_curSpeedFactor);
    return true;
}

bool Emulation::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    return EmuObject::setProperty(propertyName, values);
}

std::string Emulation::getPropertyStringValue(const std::string& propertyName)
{
    return EmuObject::getPropertyStringValue(propertyName);
}

void Emulation::addChild(EmuObject* child)
{
    (void)child;
}

void Emulation::addObject(EmuObject* obj)
{
    m_objects.push_back(obj);
}

void Emulation::removeObject(EmuObject* obj)
{
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), obj), m_objects.end());
}

EmuObject* Emulation::findObject(const std::string& objName) const
{
    for (EmuObject* obj : m_objects)
        if (obj->name() == objName)
            return obj;
    return nullptr;
}

void Emulation::registerActiveDevice(IActive* device)
{
    m_activeDevicesList.push_back(device);
    m_nActiveDevices = int(m_activeDevicesList.size());
}

void Emulation::unregisterActiveDevice(IActive* device)
{
    m_activeDevicesList.erase(std::remove(m_activeDevicesList.begin(), m_activeDevicesList.end(), device),
                              m_activeDevicesList.end());
    m_nActiveDevices = int(m_activeDevicesList.size());
}

void Emulation::restoreFocus()
{
}

void Emulation::setTemporarySpeedUpFactor(unsigned factor)
{
    setTemporarySpeedUpFactorDbl(double(factor));
}

void Emulation::setTemporarySpeedUpFactorDbl(double factor)
{
    m_curSpeedFactor = factor == 0 ? m_savedSpeedFactor : factor;
    if (m_frequency > 0)
        m_effectiveFrequency = uint64_t(double(m_frequency) * m_curSpeedFactor);
}

void Emulation::exec(uint64_t ticks, bool forced)
{
    (void)forced;
    uint64_t target = m_curClock + ticks;
    while (m_curClock < target && m_nActiveDevices > 0) {
        IActive* next = nullptr;
        for (IActive* device : m_activeDevicesList)
            if (!device->m_isSuspended && (!next || device->m_curClock < next->m_curClock))
                next = device;
        if (!next)
            break;
        if (next->m_curClock > m_curClock)
            m_curClock = next->m_curClock;
        if (m_curClock >= target)
            break;
        next->operate();
    }
    if (m_curClock < target)
        m_curClock = target;
}
