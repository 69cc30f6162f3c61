// Closing tape files when the emulated program is done with them, so that the next tape
// access asks for a file again:
//   CloseFileHook    a code hook on a ROM address the machine passes when a tape operation
//                    has finished (the return to the monitor's command loop, say); it closes
//                    the files of its redirectors and lets the instruction run
//   ElapsedTimer     a one-shot timer on the emulated clock
//   CloseFileTimer   closes one redirector's file after an idle span of emulated time (a
//                    recording of a few stray changes of the signal starts again instead)

#ifndef OVRIX_CLOSEFILEHOOK_H
#define OVRIX_CLOSEFILEHOOK_H

#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/CpuHook.h"

class TapeRedirector;

class CloseFileHook : public CpuHook
{
public:
    explicit CloseFileHook(int addr) : CpuHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    bool hookProc() override;

    void addTapeRedirector(TapeRedirector* redirector) { m_redirectors.push_back(redirector); }

private:
    std::vector<TapeRedirector*> m_redirectors;
};

class ElapsedTimer : public ActiveDevice
{
public:
    ElapsedTimer();

    void operate() override;
    virtual void onElapse() = 0;

    // Fires once, ms milliseconds of emulated time from now (whatever the speed factor).
    void start(unsigned ms);
    void stop();
};

class CloseFileTimer : public ElapsedTimer
{
public:
    explicit CloseFileTimer(TapeRedirector* redirector) : m_redirector(redirector) {}
    void onElapse() override;

private:
    TapeRedirector* m_redirector;
};

#endif // OVRIX_CLOSEFILEHOOK_H
