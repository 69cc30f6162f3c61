// Code hooks: objects bound to one program-counter address that run before the
// instruction there and may take it over. Ret8080Hook, the simplest, makes the routine
// at its address return at once.

#ifndef OVRIX_CPUHOOK_H
#define OVRIX_CPUHOOK_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"

class Cpu;

class CpuHook : public EmuObject
{
public:
    explicit CpuHook(int addr);
    // Leaves its processor first, so that a platform may delete a hook and its processor
    // in either order.
    ~CpuHook() override;

    const EmuPropertyTable* propertyTable() const override;

    // Called by Cpu::addHook with the processor and on detaching with null.
    virtual void setCpu(Cpu* cpu) { m_cpu = cpu; }
    // The hook's work; true: the instruction at the address is skipped and the step
    // takes no time.
    virtual bool hookProc() = 0;
    // A debugger breakpoint runs before every other hook at its address: the machine stops
    // there before a tape hook's file dialog, and the hook runs when the user resumes.
    virtual bool isBreakpoint() const { return false; }

    int getAddr() const { return m_addr; }
    Cpu* getCpu() const { return m_cpu; }
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }
    const std::vector<uint8_t>& getSignature() const { return m_signature; }

    // Appends the bytes of a hexadecimal text, two digits a byte.
    void setSignature(const std::string& text);
    // True without a signature, or when memory at the hook's address holds it.
    bool checkSignature();

protected:
    Cpu* m_cpu = nullptr;
    int m_addr;
    bool m_isEnabled = true;
    std::vector<uint8_t> m_signature;
    bool m_hasSignature = false;
};

// Placed at the entry of a routine, makes the routine return at once to its caller.
class Ret8080Hook : public CpuHook
{
public:
    explicit Ret8080Hook(int addr) : CpuHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);

    bool hookProc() override;
};

#endif // OVRIX_CPUHOOK_H
