/*
 * Ties a code address to an optional byte signature and an enabled flag, and supplies a hook that
 * answers with an immediate return. The processor files a hook under its address and calls
 * hookProc when PC gets there: true takes the step over, false leaves it to the next hook or the
 * instruction. Cpu::addHook links the two, and whichever is destroyed first undoes the link.
 */
#include "core/CpuHook.h"

#include <cctype>

#include "core/Cpu.h"

CpuHook::CpuHook(int addr) : m_addr(addr)
{
}

CpuHook::~CpuHook()
{
    // The processor lists raw pointers, so a hook still attached must leave them; one the
    // processor has already detached finds null here.
    if (m_cpu) {
        Cpu* cpu = m_cpu;
        m_cpu = nullptr;
        cpu->removeHook(this);
    }
}

const EmuPropertyTable* CpuHook::propertyTable() const
{
    using P = EmuProperties<CpuHook>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        // Any other word is taken and changes nothing.
        P::custom(
            "enabled",
            [](CpuHook& hook, const EmuValuesList& values) {
                const std::string& text = values[0].asString();
                if (text == "yes")
                    hook.m_isEnabled = true;
                else if (text == "no")
                    hook.m_isEnabled = false;
                return true;
            },
            [](CpuHook& hook) { return yesNoText(hook.m_isEnabled); }),
        P::text("signature", &CpuHook::setSignature, nullptr),
    });
    return &table;
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void CpuHook::setSignature(const std::string& text)
{
    // Two characters make one byte and an odd last one is dropped: "C5D5E" gives C5 and D5.
    for (size_t pos = 0; pos + 2 <= text.size(); pos += 2) {
        // Leading hexadecimal digits of the pair: "7G" reads 7, "G7" reads 0.
        int value = 0;
        for (size_t i = pos; i < pos + 2; i++) {
            int digit = hexDigit(text[i]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        m_signature.push_back(uint8_t(value));
    }
    m_hasSignature = !m_signature.empty();
}

bool CpuHook::checkSignature()
{
    if (!m_hasSignature)
        return true;
    AddressableDevice* as = m_cpu ? m_cpu->getAddrSpace() : nullptr;
    for (size_t i = 0; i < m_signature.size(); i++) {
        // The signature wraps at the end of the 16-bit address space, as the program
        // counter does.
        uint8_t byte = as ? as->readByte((m_addr + int(i)) & 0xFFFF) : 0xFF;
        if (byte != m_signature[i])
            return false;
    }
    return true;
}

EmuObject* Ret8080Hook::create(const EmuValuesList& parameters)
{
    if (!parameters[0].isInt())
        return nullptr;
    // Cut to 16 bits, the range of the processor's hook table: 0x1F800 becomes 0xF800.
    return new Ret8080Hook(int(uint16_t(parameters[0].asInt())));
}

bool Ret8080Hook::hookProc()
{
    if (!m_isEnabled)
        return false;
    if (m_hasSignature && !checkSignature())
        return false;
    // ret() belongs to the 8080-compatible interface, not to Cpu; the cast also gives null for a
    // hook with no processor.
    Cpu8080Compatible* cpu = dynamic_cast<Cpu8080Compatible*>(m_cpu);
    if (!cpu)
        return false;
    cpu->ret();
    return true;
}
