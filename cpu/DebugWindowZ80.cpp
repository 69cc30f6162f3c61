// The debugger's Z80 side: what the Z80 core really executes, and its second register set.

#include "cpu/DebugWindow.h"

#include "core/Cpu.h"
#include "cpu/CpuZ80.h"

namespace {

// The bytes after DD or FD that the core runs with the index register; after any other the
// prefix is dropped and the byte behind it runs as itself.
bool isIndexedCode(uint8_t op)
{
    static const uint8_t c_codes[] = {
        0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x34, 0x35, 0x36,
        0x39, 0x44, 0x45, 0x46, 0x4C, 0x4D, 0x4E, 0x54, 0x55, 0x56, 0x5C, 0x5D, 0x5E, 0x70, 0x71, 0x72, 0x73,
        0x74, 0x75, 0x77, 0x7C, 0x7D, 0x7E, 0x84, 0x85, 0x86, 0x8C, 0x8D, 0x8E, 0x94, 0x95, 0x96, 0x9C, 0x9D,
        0x9E, 0xA4, 0xA5, 0xA6, 0xAC, 0xAD, 0xAE, 0xB4, 0xB5, 0xB6, 0xBC, 0xBD, 0xBE, 0xCB, 0xE1, 0xE3, 0xE5,
        0xE9, 0xF9,
    };
    // This whole range counts as indexed, so the table above leaves it out.
    if (op >= 0x60 && op <= 0x6F)
        return true;
    for (uint8_t code : c_codes)
        if (code == op)
            return true;
    return false;
}

} // namespace

// Disassembles as usual, then, with asCore set, corrects the result for a prefix the core drops.
// DD 00 first comes back as "db dd, 00" with length 2; the correction makes it "db dd" with length
// 1, so the next row starts at 00 and shows it as an instruction of its own.
std::string DebugWindow::disassembleZ80AsCore(uint16_t addr, const uint8_t* bytes, unsigned& len, STEP_FLAG& flag,
                                              bool asCore)
{
    std::string text = cpu_disassemble_z80(addr, bytes, len, flag);
    if (!asCore)
        return text;
    uint8_t prefix = bytes[0];
    if ((prefix == 0xDD || prefix == 0xFD) && !isIndexedCode(bytes[1])) {
        len = 1;
        flag = STEP_FLAG::NONE;
        return prefix == 0xDD ? "db dd" : "db fd";
    }
    return text;
}

// Gives null for any other core and for a null pointer, so the result has to be tested before use.
CpuZ80* DebugWindow::asZ80(Cpu8080Compatible* cpu)
{
    return dynamic_cast<CpuZ80*>(cpu);
}

void DebugWindow::fillZ80Status(CpuStatus& status)
{
    // Without a Z80 core the Z80 fields of status keep what they held.
    if (!m_z80Cpu)
        return;
    CpuZ80& z80 = *m_z80Cpu;
    status.af2 = z80.getAF2();
    status.bc2 = z80.getBC2();
    status.de2 = z80.getDE2();
    status.hl2 = z80.getHL2();
    uint16_t pairs[4] = {status.af2, status.bc2, status.de2, status.hl2};
    for (int i = 0; i < 4; ++i) {
        // Each pair is stored high byte first: 1234 becomes 12, 34.
        status.regs2[2 * i] = uint8_t(pairs[i] >> 8);
        status.regs2[2 * i + 1] = uint8_t(pairs[i]);
    }
    status.ix = z80.getIX();
    status.iy = z80.getIY();
    status.i = z80.getI();
    status.im = uint8_t(z80.getIM());
    uint16_t bases[2] = {status.ix, status.iy};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 29; ++k)
            status.z80Mem[r][k] = peek(uint16_t(bases[r] - 13 + k));
}

uint16_t DebugWindow::getZ80Register(int index) const
{
    if (!m_z80Cpu)
        return 0;
    // The numbers continue the main register list and equal m_regCursor; setZ80Register has to
    // keep the same order.
    switch (index) {
    case 6: return m_z80Cpu->getAF2();
    case 7: return m_z80Cpu->getBC2();
    case 8: return m_z80Cpu->getDE2();
    case 9: return m_z80Cpu->getHL2();
    case 10: return m_z80Cpu->getIX();
    case 11: return m_z80Cpu->getIY();
    default: return 0;
    }
}

void DebugWindow::setZ80Register(int index, uint16_t value)
{
    // A missing core or an index outside 6 to 11 changes nothing. The status is not refreshed
    // here; regsSetCurRegValue does that afterwards.
    if (!m_z80Cpu)
        return;
    switch (index) {
    case 6: m_z80Cpu->setAF2(value); break;
    case 7: m_z80Cpu->setBC2(value); break;
    case 8: m_z80Cpu->setDE2(value); break;
    case 9: m_z80Cpu->setHL2(value); break;
    case 10: m_z80Cpu->setIX(value); break;
    case 11: m_z80Cpu->setIY(value); break;
    default: break;
    }
}
