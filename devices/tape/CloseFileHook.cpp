/*
 * Closes tape files on two occasions: when the CPU reaches a hooked address, or when a timer on
 * the emulated clock runs out. Both end in a call to a TapeRedirector, which does the actual
 * closing.
 */
#include "devices/tape/CloseFileHook.h"

#include "devices/tape/TapeRedirector.h"

// ---- CloseFileHook ----

EmuObject* CloseFileHook::create(const EmuValuesList& parameters)
{
    if (!parameters[0].isInt())
        return nullptr;
    // Keeps the low 16 bits: 0x1F800 becomes 0xF800.
    return new CloseFileHook(int(uint16_t(parameters[0].asInt())));
}

const EmuPropertyTable* CloseFileHook::propertyTable() const
{
    using P = EmuProperties<CloseFileHook>;
    static const EmuPropertyTable table(CpuHook::propertyTable(), {
        // A name that is no redirector is taken and adds nothing.
        P::custom(
            "addTapeRedirector",
            [](CloseFileHook& hook, const EmuValuesList& values) {
                if (auto redirector = findObjectOfClass<TapeRedirector>(values[0].asString(), "TapeRedirector"))
                    hook.addTapeRedirector(redirector);
                return true;
            },
            nullptr),
    });
    return &table;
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
    // Multiplies before dividing, in 64 bits, so spans under a second aren't lost to rounding.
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
    // Stopping first makes the timer one-shot yet lets onElapse() call start() again without its
    // new time being wiped.
    stop();
    onElapse();
}

// ---- CloseFileTimer ----

void CloseFileTimer::onElapse()
{
    if (m_redirector)
        m_redirector->idleTimeElapsed();
}
