#include "devices/tape/CloseFileHook.h"

#include "devices/tape/TapeRedirector.h"

// ---- CloseFileHook ----

EmuObject* CloseFileHook::create(const EmuValuesList& parameters)
{
    if (!parameters[0].isInt())
        return nullptr;
    return new CloseFileHook(int(uint16_t(parameters[0].asInt())));
}

bool CloseFileHook::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (CpuHook::setProperty(propertyName, values))
        return true;
    if (propertyName == "addTapeRedirector") {
        if (auto redirector = findObjectOfClass<TapeRedirector>(values[0].asString(), "TapeRedirector"))
            addTapeRedirector(redirector);
        return true;
    }
    return false;
}

bool CloseFileHook::hookProc()
{
    if (m_isEnabled && checkSignature())
        for (TapeRedirector* redirector : m_redirectors)
            redirector->closeFile();
    return false;
}

// ---- ElapsedTimer ----

ElapsedTimer::ElapsedTimer()
{
    stop();
}

void ElapsedTimer::start(unsigned ms)
{
    int64_t freq = masterFrequency();
    uint64_t now = masterClock();
    setClock(now + uint64_t(int64_t(ms) * freq / 1000));
    resume();
}

void ElapsedTimer::stop()
{
    suspend();
    setClock(UINT64_MAX);
}

void ElapsedTimer::operate()
{
    stop();
    onElapse();
}

// ---- CloseFileTimer ----

void CloseFileTimer::onElapse()
{
    if (m_redirector)
        m_redirector->idleTimeElapsed();
}
