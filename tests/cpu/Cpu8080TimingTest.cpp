// State counts of every 8080 opcode against the published Intel 8080 timing.

#include <gtest/gtest.h>

#include "tests/cpu/Cpu8080Fixture.h"

namespace {

struct PublishedTiming {
    const char* mnemonic; // null: not in the published instruction set
    int states;           // the only count, or the count when a condition fails
    int statesTaken;      // conditional returns, jumps and calls: when the condition holds
};

// Intel 8080 Microcomputer Systems User's Manual, instruction set summary.
const PublishedTiming published[256] = {
{"NOP", 4, 0},         // 00
    {"LXI B", 10, 0},       // 01
    {"STAX B", 7, 0},      // 02
    {"INX B", 5, 0},       // 03
    {"INR B", 5, 0},       // 04
    {"DCR B", 5, 0},       // 05
    {"MVI B", 7, 0},       // 06
    {"RLC", 4, 0},         // 07
    {nullptr, 0, 0},        // 08 not in the published set
    {"DAD B", 10, 0},       // 09
    {"LDAX B", 7, 0},      // 0A
    {"DCX B", 5, 0},       // 0B
    {"INR C", 5, 0},       // 0C
    {"DCR C", 5, 0},       // 0D
    {"MVI C", 7, 0},       // 0E
    {"RRC", 4, 0},         // 0F
    {nullptr, 0, 0},        // 10 not in the published set
    {"LXI D", 10, 0},       // 11
    {"STAX D", 7, 0},      // 12
    {"INX D", 5, 0},       // 13
    {"INR D", 5, 0},       // 14
    {"DCR D", 5, 0},       // 15
    {"MVI D", 7, 0},       // 16
    {"RAL", 4, 0},         // 17
    {nullptr, 0, 0},        // 18 not in the published set
    {"DAD D", 10, 0},       // 19
    {"LDAX D", 7, 0},      // 1A
    {"DCX D", 5, 0},       // 1B
    {"INR E", 5, 0},       // 1C
    {"DCR E", 5, 0},       // 1D
    {"MVI E", 7, 0},       // 1E
    {"RAR", 4, 0},         // 1F
    {nullptr, 0, 0},        // 20 not in the published set
    {"LXI H", 10, 0},       // 21
    {"SHLD", 16, 0},        // 22
    {"INX H", 5, 0},       // 23
    {"INR H", 5, 0},       // 24
    {"DCR H", 5, 0},       // 25
    {"MVI H", 7, 0},       // 26
    {"DAA", 4, 0},         // 27
    {nullptr, 0, 0},        // 28 not in the published set
    {"DAD H", 10, 0},       // 29
    {"LHLD", 16, 0},        // 2A
    {"DCX H", 5, 0},       // 2B
    {"INR L", 5, 0},       // 2C
    {"DCR L", 5, 0},       // 2D
    {"MVI L", 7, 0},       // 2E
    {"CMA", 4, 0},         // 2F
    {nullptr, 0, 0},        // 30 not in the published set
    {"LXI SP", 10, 0},      // 31
    {"STA", 13, 0},         // 32
    {"INX SP", 5, 0},      // 33
    {"INR M", 10, 0},       // 34
    {"DCR M", 10, 0},       // 35
    {"MVI M", 10, 0},       // 36
    {"STC", 4, 0},         // 37
    {nullptr, 0, 0},        // 38 not in the published set
    {"DAD SP", 10, 0},      // 39
    {"LDA", 13, 0},         // 3A
    {"DCX SP", 5, 0},      // 3B
    {"INR A", 5, 0},       // 3C
    {"DCR A", 5, 0},       // 3D
    {"MVI A", 7, 0},       // 3E
    {"CMC", 4, 0},         // 3F
    {"MOV B,B", 5, 0},     // 40
    {"MOV B,C", 5, 0},     // 41
    {"MOV B,D", 5, 0},     // 42
    {"MOV B,E", 5, 0},     // 43
    {"MOV B,H", 5, 0},     // 44
    {"MOV B,L", 5, 0},     // 45
    {"MOV B,M", 7, 0},     // 46
    {"MOV B,A", 5, 0},     // 47
    {"MOV C,B", 5, 0},     // 48
    {"MOV C,C", 5, 0},     // 49
    {"MOV C,D", 5, 0},     // 4A
    {"MOV C,E", 5, 0},     // 4B
    {"MOV C,H", 5, 0},     // 4C
    {"MOV C,L", 5, 0},     // 4D
    {"MOV C,M", 7, 0},     // 4E
    {"MOV C,A", 5, 0},     // 4F
    {"MOV D,B", 5, 0},     // 50
    {"MOV D,C", 5, 0},     // 51
    {"MOV D,D", 5, 0},     // 52
    {"MOV D,E", 5, 0},     // 53
    {"MOV D,H", 5, 0},     // 54
    {"MOV D,L", 5, 0},     // 55
    {"MOV D,M", 7, 0},     // 56
    {"MOV D,A", 5, 0},     // 57
    {"MOV E,B", 5, 0},     // 58
    {"MOV E,C", 5, 0},     // 59
    {"MOV E,D", 5, 0},     // 5A
    {"MOV E,E", 5, 0},     // 5B
    {"MOV E,H", 5, 0},     // 5C
    {"MOV E,L", 5, 0},     // 5D
    {"MOV E,M", 7, 0},     // 5E
    {"MOV E,A", 5, 0},     // 5F
    {"MOV H,B", 5, 0},     // 60
    {"MOV H,C", 5, 0},     // 61
    {"MOV H,D", 5, 0},     // 62
    {"MOV H,E", 5, 0},     // 63
    {"MOV H,H", 5, 0},     // 64
    {"MOV H,L", 5, 0},     // 65
    {"MOV H,M", 7, 0},     // 66
    {"MOV H,A", 5, 0},     // 67
    {"MOV L,B", 5, 0},     // 68
    {"MOV L,C", 5, 0},     // 69
    {"MOV L,D", 5, 0},     // 6A
    {"MOV L,E", 5, 0},     // 6B
    {"MOV L,H", 5, 0},     // 6C
    {"MOV L,L", 5, 0},     // 6D
    {"MOV L,M", 7, 0},     // 6E
    {"MOV L,A", 5, 0},     // 6F
    {"MOV M,B", 7, 0},     // 70
    {"MOV M,C", 7, 0},     // 71
    {"MOV M,D", 7, 0},     // 72
    {"MOV M,E", 7, 0},     // 73
    {"MOV M,H", 7, 0},     // 74
    {"MOV M,L", 7, 0},     // 75
    {"HLT", 7, 0},         // 76
    {"MOV M,A", 7, 0},     // 77
    {"MOV A,B", 5, 0},     // 78
    {"MOV A,C", 5, 0},     // 79
    {"MOV A,D", 5, 0},     // 7A
    {"MOV A,E", 5, 0},     // 7B
    {"MOV A,H", 5, 0},     // 7C
    {"MOV A,L", 5, 0},     // 7D
    {"MOV A,M", 7, 0},     // 7E
    {"MOV A,A", 5, 0},     // 7F
    {"ADD B", 4, 0},       // 80
    {"ADD C", 4, 0},       // 81
    {"ADD D", 4, 0},       // 82
    {"ADD E", 4, 0},       // 83
    {"ADD H", 4, 0},       // 84
    {"ADD L", 4, 0},       // 85
    {"ADD M", 7, 0},       // 86
    {"ADD A", 4, 0},       // 87
    {"ADC B", 4, 0},       // 88
    {"ADC C", 4, 0},       // 89
    {"ADC D", 4, 0},       // 8A
    {"ADC E", 4, 0},       // 8B
    {"ADC H", 4, 0},       // 8C
    {"ADC L", 4, 0},       // 8D
    {"ADC M", 7, 0},       // 8E
    {"ADC A", 4, 0},       // 8F
    {"SUB B", 4, 0},       // 90
    {"SUB C", 4, 0},       // 91
    {"SUB D", 4, 0},       // 92
    {"SUB E", 4, 0},       // 93
    {"SUB H", 4, 0},       // 94
    {"SUB L", 4, 0},       // 95
    {"SUB M", 7, 0},       // 96
    {"SUB A", 4, 0},       // 97
    {"SBB B", 4, 0},       // 98
    {"SBB C", 4, 0},       // 99
    {"SBB D", 4, 0},       // 9A
    {"SBB E", 4, 0},       // 9B
    {"SBB H", 4, 0},       // 9C
    {"SBB L", 4, 0},       // 9D
    {"SBB M", 7, 0},       // 9E
    {"SBB A", 4, 0},       // 9F
    {"ANA B", 4, 0},       // A0
    {"ANA C", 4, 0},       // A1
    {"ANA D", 4, 0},       // A2
    {"ANA E", 4, 0},       // A3
    {"ANA H", 4, 0},       // A4
    {"ANA L", 4, 0},       // A5
    {"ANA M", 7, 0},       // A6
    {"ANA A", 4, 0},       // A7
    {"XRA B", 4, 0},       // A8
    {"XRA C", 4, 0},       // A9
    {"XRA D", 4, 0},       // AA
    {"XRA E", 4, 0},       // AB
    {"XRA H", 4, 0},       // AC
    {"XRA L", 4, 0},       // AD
    {"XRA M", 7, 0},       // AE
    {"XRA A", 4, 0},       // AF
    {"ORA B", 4, 0},       // B0
    {"ORA C", 4, 0},       // B1
    {"ORA D", 4, 0},       // B2
    {"ORA E", 4, 0},       // B3
    {"ORA H", 4, 0},       // B4
    {"ORA L", 4, 0},       // B5
    {"ORA M", 7, 0},       // B6
    {"ORA A", 4, 0},       // B7
    {"CMP B", 4, 0},       // B8
    {"CMP C", 4, 0},       // B9
    {"CMP D", 4, 0},       // BA
    {"CMP E", 4, 0},       // BB
    {"CMP H", 4, 0},       // BC
    {"CMP L", 4, 0},       // BD
    {"CMP M", 7, 0},       // BE
    {"CMP A", 4, 0},       // BF
    {"RNZ", 5, 11},         // C0
    {"POP B", 10, 0},       // C1
    {"JNZ", 10, 10},         // C2
    {"JMP", 10, 0},         // C3
    {"CNZ", 11, 17},         // C4
    {"PUSH B", 11, 0},      // C5
    {"ADI", 7, 0},         // C6
    {"RST 0", 11, 0},       // C7
    {"RZ", 5, 11},          // C8
    {"RET", 10, 0},         // C9
    {"JZ", 10, 10},          // CA
    {nullptr, 0, 0},        // CB not in the published set
    {"CZ", 11, 17},          // CC
    {"CALL", 17, 0},        // CD
    {"ACI", 7, 0},         // CE
    {"RST 1", 11, 0},       // CF
    {"RNC", 5, 11},         // D0
    {"POP D", 10, 0},       // D1
    {"JNC", 10, 10},         // D2
    {"OUT", 10, 0},         // D3
    {"CNC", 11, 17},         // D4
    {"PUSH D", 11, 0},      // D5
    {"SUI", 7, 0},         // D6
    {"RST 2", 11, 0},       // D7
    {"RC", 5, 11},          // D8
    {nullptr, 0, 0},        // D9 not in the published set
    {"JC", 10, 10},          // DA
    {"IN", 10, 0},          // DB
    {"CC", 11, 17},          // DC
    {nullptr, 0, 0},        // DD not in the published set
    {"SBI", 7, 0},         // DE
    {"RST 3", 11, 0},       // DF
    {"RPO", 5, 11},         // E0
    {"POP H", 10, 0},       // E1
    {"JPO", 10, 10},         // E2
    {"XTHL", 18, 0},        // E3
    {"CPO", 11, 17},         // E4
    {"PUSH H", 11, 0},      // E5
    {"ANI", 7, 0},         // E6
    {"RST 4", 11, 0},       // E7
    {"RPE", 5, 11},         // E8
    {"PCHL", 5, 0},        // E9
    {"JPE", 10, 10},         // EA
    {"XCHG", 4, 0},        // EB
    {"CPE", 11, 17},         // EC
    {nullptr, 0, 0},        // ED not in the published set
    {"XRI", 7, 0},         // EE
    {"RST 5", 11, 0},       // EF
    {"RP", 5, 11},          // F0
    {"POP PSW", 10, 0},     // F1
    {"JP", 10, 10},          // F2
    {"DI", 4, 0},          // F3
    {"CP", 11, 17},          // F4
    {"PUSH PSW", 11, 0},    // F5
    {"ORI", 7, 0},         // F6
    {"RST 6", 11, 0},       // F7
    {"RM", 5, 11},          // F8
    {"SPHL", 5, 0},        // F9
    {"JM", 10, 10},          // FA
    {"EI", 4, 0},          // FB
    {"CM", 11, 17},          // FC
    {nullptr, 0, 0},        // FD not in the published set
    {"CPI", 7, 0},         // FE
    {"RST 7", 11, 0},       // FF
};

// Where the core knowingly differs from the published table, by name.
struct Deviation {
    int opcode;
    const char* name;
    int states;
    const char* reason;
};
const Deviation deviations[] = {
    {0x76, "HLT", 4, "the processor stays on its HLT and repeats it, one 4-state step at a time"},
};

// The opcodes missing from the published set behave like documented twins.
const Deviation undocumented[] = {
    {0x08, "NOP", 4, ""}, {0x10, "NOP", 4, ""}, {0x18, "NOP", 4, ""}, {0x20, "NOP", 4, ""},
    {0x28, "NOP", 4, ""}, {0x30, "NOP", 4, ""}, {0x38, "NOP", 4, ""}, {0xCB, "JMP", 10, ""},
    {0xD9, "RET", 10, ""}, {0xDD, "CALL", 17, ""}, {0xED, "CALL", 17, ""}, {0xFD, "CALL", 17, ""},
};

const Deviation* findIn(const Deviation* list, size_t count, int opcode)
{
    for (size_t i = 0; i < count; i++)
        if (list[i].opcode == opcode)
            return &list[i];
    return nullptr;
}

using Cpu8080Timing = Cpu8080Fixture;

bool isConditional(int opcode)
{
    int low = opcode & 0xC7;
    return low == 0xC0 || low == 0xC2 || low == 0xC4;
}

} // namespace

// Runs each opcode once from 0x1000 (operand 0x2000, SP 0x8000, HL 0x3000) and compares
// the states it takes; conditional ones run with all flags clear and with all set, one of
// which makes the condition hold.
TEST_F(Cpu8080Timing, EveryOpcodeTakesThePublishedStates)
{
    for (int opcode = 0; opcode < 256; opcode++) {
        const PublishedTiming& row = published[opcode];
        const Deviation* deviation = findIn(deviations, std::size(deviations), opcode);
        const Deviation* twin = findIn(undocumented, std::size(undocumented), opcode);
        ASSERT_TRUE(row.mnemonic || twin) << std::hex << opcode;
        for (int flagsSet = 0; flagsSet < (isConditional(opcode) ? 2 : 1); flagsSet++) {
            resetAt(0x1000);
            load(0x1000, {uint8_t(opcode), 0x00, 0x20});
            cpu->setSP(0x8000);
            cpu->setHL(0x3000);
            cpu->setAF(flagsSet ? 0x00FF : 0x0000);
            // With every flag set, the odd condition codes (Z, C, PE, M) hold.
            bool taken = isConditional(opcode) && ((opcode >> 3) & 1) == flagsSet;
            int expected = taken ? row.statesTaken : (row.mnemonic ? row.states : twin->states);
            if (deviation)
                expected = deviation->states;
            std::string name = row.mnemonic ? row.mnemonic : std::string(twin->name) + " (undocumented)";
            EXPECT_EQ(step(), expected) << name << ", opcode 0x" << std::hex << opcode
                                        << (flagsSet ? ", flags set" : ", flags clear");
        }
    }
}

TEST_F(Cpu8080Timing, ConditionalBranchesTakeTheirOperandOnlyWhenTaken)
{
    struct Case {
        const char* name;
        uint8_t opcode;
        uint16_t flags;
        uint16_t pcAfter;
    } cases[] = {
        {"JZ not taken skips the operand", 0xCA, 0x0000, 0x1003},
        {"JZ taken", 0xCA, 0x0040, 0x2000},
        {"CNZ not taken", 0xC4, 0x0040, 0x1003},
        {"CNZ taken", 0xC4, 0x0000, 0x2000},
        {"RC not taken", 0xD8, 0x0000, 0x1001},
        {"RC taken", 0xD8, 0x0001, 0x4321},
    };
    for (const Case& c : cases) {
        resetAt(0x1000);
        load(0x1000, {c.opcode, 0x00, 0x20});
        load(0x8000, {0x21, 0x43});
        cpu->setSP(0x8000);
        cpu->setAF(c.flags);
        step();
        EXPECT_EQ(cpu->getPC(), c.pcAfter) << c.name;
    }
}
