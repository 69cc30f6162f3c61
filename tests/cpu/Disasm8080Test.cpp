// 8080 disassembler against the opcode summary of Intel's 8080 manual: each row is an
// instruction's bit pattern (DDD/SSS a register field, RP a register pair, CCC a condition,
// NNN a restart number) with its mnemonic and length. Every opcode must be matched by
// exactly one row and disassemble to the row's text.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cpu/Disasm8080.h"

namespace {

struct ManualRow
{
    const char* bits;     // 8 characters, high bit first
    const char* mnemonic; // %r register (DDD or SSS), %s source, %p pair, %c condition, %n number
    int length;
};

const ManualRow c_manual[] = {
    {"01DDDSSS", "MOV %r, %s", 1}, {"00DDD110", "MVI %r,", 2}, {"00RP0001", "LXI %p,", 3},
    {"00111010", "LDA", 3},        {"00110010", "STA", 3},     {"00101010", "LHLD", 3},
    {"00100010", "SHLD", 3},       {"00001010", "LDAX B", 1},  {"00011010", "LDAX D", 1},
    {"00000010", "STAX B", 1},     {"00010010", "STAX D", 1},  {"11101011", "XCHG", 1},
    {"10000SSS", "ADD %s", 1},     {"11000110", "ADI", 2},     {"10001SSS", "ADC %s", 1},
    {"11001110", "ACI", 2},        {"10010SSS", "SUB %s", 1},  {"11010110", "SUI", 2},
    {"10011SSS", "SBB %s", 1},     {"11011110", "SBI", 2},     {"00DDD100", "INR %r", 1},
    {"00DDD101", "DCR %r", 1},     {"00RP0011", "INX %p", 1},  {"00RP1011", "DCX %p", 1},
    {"00RP1001", "DAD %p", 1},     {"00100111", "DAA", 1},     {"10100SSS", "ANA %s", 1},
    {"11100110", "ANI", 2},        {"10101SSS", "XRA %s", 1},  {"11101110", "XRI", 2},
    {"10110SSS", "ORA %s", 1},     {"11110110", "ORI", 2},     {"10111SSS", "CMP %s", 1},
    {"11111110", "CPI", 2},        {"00000111", "RLC", 1},     {"00001111", "RRC", 1},
    {"00010111", "RAL", 1},        {"00011111", "RAR", 1},     {"00101111", "CMA", 1},
    {"00111111", "CMC", 1},        {"00110111", "STC", 1},     {"11000011", "JMP", 3},
    {"11CCC010", "J%c", 3},        {"11001101", "CALL", 3},    {"11CCC100", "C%c", 3},
    {"11001001", "RET", 1},        {"11CCC000", "R%c", 1},     {"11NNN111", "RST %n", 1},
    {"11101001", "PCHL", 1},       {"11RP0101", "PUSH %q", 1}, {"11RP0001", "POP %q", 1},
    {"11100011", "XTHL", 1},       {"11111001", "SPHL", 1},    {"11011011", "IN", 2},
    {"11010011", "OUT", 2},        {"11111011", "EI", 1},      {"11110011", "DI", 1},
    {"01110110", "HLT", 1},        {"00000000", "NOP", 1},
    // Not in the manual's table: shown as data. The four prefixes of the Z80 take a word along.
    {"00NNN000", "DB %xH", 1},     {"11011001", "DB D9H", 1},  {"11001011", "DB CBH", 3},
    {"11011101", "DB DDH", 3},     {"11101101", "DB EDH", 3},  {"11111101", "DB FDH", 3},
};

const char* const c_regs[8] = {"B", "C", "D", "E", "H", "L", "M", "A"};
const char* const c_pairs[4] = {"B", "D", "H", "SP"};
const char* const c_pushPairs[4] = {"B", "D", "H", "PSW"};
const char* const c_conds[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};

// The row's text for the opcode, or "" when the opcode does not fit the pattern.
std::string matchRow(const ManualRow& row, int opcode)
{
    int ddd = 0, sss = 0, rp = 0, ccc = 0, nnn = 0;
    for (int i = 0; i < 8; i++) {
        int bit = (opcode >> (7 - i)) & 1;
        switch (row.bits[i]) {
        case '0':
        case '1':
            if (bit != row.bits[i] - '0')
                return "";
            break;
        case 'D': ddd = ddd << 1 | bit; break;
        case 'S': sss = sss << 1 | bit; break;
        case 'R':
        case 'P': rp = rp << 1 | bit; break;
        case 'C': ccc = ccc << 1 | bit; break;
        case 'N': nnn = nnn << 1 | bit; break;
        }
    }
    if (opcode == 0x76 && row.bits[1] == '1' && row.bits[2] == 'D')
        return ""; // MOV M, M is HLT
    if (opcode == 0x00 && row.bits[2] == 'N')
        return ""; // 00NNN000 with NNN = 0 is NOP
    std::string text;
    for (const char* p = row.mnemonic; *p; p++) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        char buf[8];
        switch (*++p) {
        case 'r': text += c_regs[ddd]; break;
        case 's': text += c_regs[sss]; break;
        case 'p': text += c_pairs[rp]; break;
        case 'q': text += c_pushPairs[rp]; break;
        case 'c': text += c_conds[ccc]; break;
        case 'n': text += std::to_string(nnn); break;
        case 'x':
            std::snprintf(buf, sizeof buf, "%02X", opcode);
            text += buf;
            break;
        }
    }
    return text;
}

TEST(Disasm8080, EveryOpcodeMatchesTheManualTable)
{
    for (int opcode = 0; opcode < 256; opcode++) {
        const ManualRow* found = nullptr;
        std::string expected;
        for (const ManualRow& row : c_manual) {
            std::string text = matchRow(row, opcode);
            if (text.empty())
                continue;
            EXPECT_EQ(found, nullptr) << "opcode " << opcode << " fits two rows";
            found = &row;
            expected = text;
        }
        ASSERT_NE(found, nullptr) << "opcode " << opcode << " fits no row";
        uint8_t bytes[3] = {uint8_t(opcode), 0xD0, 0x76};
        EXPECT_EQ(i8080GetInstructionLength(bytes), found->length) << expected;
        if (found->length == 2)
            expected += " D0";
        else if (found->length == 3)
            expected += " 76D0";
        EXPECT_EQ(i8080GetInstructionMnemonic(bytes), expected);
    }
}

TEST(Disasm8080, TextsWithOperands)
{
    struct Case
    {
        uint8_t bytes[3];
        const char* text;
        int length;
    };
    const Case cases[] = {
        {{0x3A, 0x34, 0x12}, "LDA 1234", 3},     {{0xCB, 0x00, 0xF8}, "DB CBH F800", 3},
        {{0x06, 0x0A, 0x00}, "MVI B, 0A", 2},    {{0x21, 0xD0, 0x76}, "LXI H, 76D0", 3},
        {{0xC3, 0x00, 0xF8}, "JMP F800", 3},     {{0xD3, 0xA0, 0x00}, "OUT A0", 2},
        {{0x31, 0x00, 0x01}, "LXI SP, 0100", 3}, {{0x08, 0x12, 0x34}, "DB 08H", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(i8080GetInstructionMnemonic(c.bytes), c.text);
        EXPECT_EQ(i8080GetInstructionLength(c.bytes), c.length) << c.text;
    }
}

} // namespace
