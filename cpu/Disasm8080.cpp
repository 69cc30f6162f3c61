// Intel 8080 disassembler: Intel mnemonics, registers B C D E H L M A, pairs B D H SP PSW.

#include "cpu/Disasm8080.h"

#include <cstdio>

namespace {

// An instruction whose immediate follows keeps its comma ("MVI B,"): the blank before
// the value then gives "MVI B, 0A". The undocumented opcodes show as data bytes; the
// four that are prefixes on the Z80 take the next two bytes along as a word.
// clang-format off
const int cmd_len[256] = {
    1, 3, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1,
    1, 3, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1,
    1, 3, 3, 1, 1, 1, 2, 1, 1, 1, 3, 1, 1, 1, 2, 1,
    1, 3, 3, 1, 1, 1, 2, 1, 1, 1, 3, 1, 1, 1, 2, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 3, 3, 3, 1, 2, 1, 1, 1, 3, 3, 3, 3, 2, 1,
    1, 1, 3, 2, 3, 1, 2, 1, 1, 1, 3, 2, 3, 3, 2, 1,
    1, 1, 3, 1, 3, 1, 2, 1, 1, 1, 3, 1, 3, 3, 2, 1,
    1, 1, 3, 1, 3, 1, 2, 1, 1, 1, 3, 1, 3, 3, 2, 1,
};

// Indexed by opcode, eight to a row, and to be kept in step with cmd_len: the length there decides
// whether an operand is added to the text here. Opcode 3E is row 7, column 6, "MVI A,", and its
// length of 2 adds one byte.
const char* const mnemo[256] = {
    "NOP", "LXI B,", "STAX B", "INX B", "INR B", "DCR B", "MVI B,", "RLC",
    "DB 08H", "DAD B", "LDAX B", "DCX B", "INR C", "DCR C", "MVI C,", "RRC",
    "DB 10H", "LXI D,", "STAX D", "INX D", "INR D", "DCR D", "MVI D,", "RAL",
    "DB 18H", "DAD D", "LDAX D", "DCX D", "INR E", "DCR E", "MVI E,", "RAR",
    "DB 20H", "LXI H,", "SHLD", "INX H", "INR H", "DCR H", "MVI H,", "DAA",
    "DB 28H", "DAD H", "LHLD", "DCX H", "INR L", "DCR L", "MVI L,", "CMA",
    "DB 30H", "LXI SP,", "STA", "INX SP", "INR M", "DCR M", "MVI M,", "STC",
    "DB 38H", "DAD SP", "LDA", "DCX SP", "INR A", "DCR A", "MVI A,", "CMC",
    "MOV B, B", "MOV B, C", "MOV B, D", "MOV B, E", "MOV B, H", "MOV B, L", "MOV B, M", "MOV B, A",
    "MOV C, B", "MOV C, C", "MOV C, D", "MOV C, E", "MOV C, H", "MOV C, L", "MOV C, M", "MOV C, A",
    "MOV D, B", "MOV D, C", "MOV D, D", "MOV D, E", "MOV D, H", "MOV D, L", "MOV D, M", "MOV D, A",
    "MOV E, B", "MOV E, C", "MOV E, D", "MOV E, E", "MOV E, H", "MOV E, L", "MOV E, M", "MOV E, A",
    "MOV H, B", "MOV H, C", "MOV H, D", "MOV H, E", "MOV H, H", "MOV H, L", "MOV H, M", "MOV H, A",
    "MOV L, B", "MOV L, C", "MOV L, D", "MOV L, E", "MOV L, H", "MOV L, L", "MOV L, M", "MOV L, A",
    "MOV M, B", "MOV M, C", "MOV M, D", "MOV M, E", "MOV M, H", "MOV M, L", "HLT", "MOV M, A",
    "MOV A, B", "MOV A, C", "MOV A, D", "MOV A, E", "MOV A, H", "MOV A, L", "MOV A, M", "MOV A, A",
    "ADD B", "ADD C", "ADD D", "ADD E", "ADD H", "ADD L", "ADD M", "ADD A",
    "ADC B", "ADC C", "ADC D", "ADC E", "ADC H", "ADC L", "ADC M", "ADC A",
    "SUB B", "SUB C", "SUB D", "SUB E", "SUB H", "SUB L", "SUB M", "SUB A",
    "SBB B", "SBB C", "SBB D", "SBB E", "SBB H", "SBB L", "SBB M", "SBB A",
    "ANA B", "ANA C", "ANA D", "ANA E", "ANA H", "ANA L", "ANA M", "ANA A",
    "XRA B", "XRA C", "XRA D", "XRA E", "XRA H", "XRA L", "XRA M", "XRA A",
    "ORA B", "ORA C", "ORA D", "ORA E", "ORA H", "ORA L", "ORA M", "ORA A",
    "CMP B", "CMP C", "CMP D", "CMP E", "CMP H", "CMP L", "CMP M", "CMP A",
    "RNZ", "POP B", "JNZ", "JMP", "CNZ", "PUSH B", "ADI", "RST 0",
    "RZ", "RET", "JZ", "DB CBH", "CZ", "CALL", "ACI", "RST 1",
    "RNC", "POP D", "JNC", "OUT", "CNC", "PUSH D", "SUI", "RST 2",
    "RC", "DB D9H", "JC", "IN", "CC", "DB DDH", "SBI", "RST 3",
    "RPO", "POP H", "JPO", "XTHL", "CPO", "PUSH H", "ANI", "RST 4",
    "RPE", "PCHL", "JPE", "XCHG", "CPE", "DB EDH", "XRI", "RST 5",
    "RP", "POP PSW", "JP", "DI", "CP", "PUSH PSW", "ORI", "RST 6",
    "RM", "SPHL", "JM", "EI", "CM", "DB FDH", "CPI", "RST 7",
};
// clang-format on

} // namespace

// The table has an entry for each of the 256 byte values, so no range check is needed and
// undocumented opcodes get a length too. Only the first byte is read.
int i8080GetInstructionLength(const uint8_t* bytes)
{
    return cmd_len[bytes[0]];
}

// Copies the fixed text and appends the operand that the length calls for. Bytes beyond that
// length are not read, so a one-byte instruction needs only one byte in the buffer.
std::string i8080GetInstructionMnemonic(const uint8_t* bytes)
{
    std::string text = mnemo[bytes[0]];
    // The longest operand is a blank, four digits and the closing zero, six characters in all.
    char operand[8];
    switch (cmd_len[bytes[0]]) {
    case 2:
        // The blank is part of the operand, which is why the table's texts end without one: 3E 0A
        // gives "MVI A," plus " 0A".
        std::snprintf(operand, sizeof operand, " %02X", bytes[1]);
        text += operand;
        break;
    case 3:
        // Words are stored low byte first, and the shift binds tighter than the OR. 21 34 12 gives
        // 34 | 1200 = 1234, shown as "LXI H, 1234". The same path prints the word behind the
        // undocumented prefixes: CB 12 34 becomes "DB CBH 3412".
        std::snprintf(operand, sizeof operand, " %04X", unsigned(bytes[1] | bytes[2] << 8));
        text += operand;
        break;
    // One-byte instructions are complete as they stand in the table, register operands included.
    default:
        break;
    }
    return text;
}
