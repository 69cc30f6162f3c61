// Z80 disassembler. The five opcode tables (main, DD/FD, ED, CB, DD CB/FD CB) hold a
// mnemonic and an operand template each; they are built once from the regular layout of
// the instruction set. In a template these characters stand for the instruction's bytes
// (everything else is copied):
//   A N W   little-endian word, four hex digits          B P   byte, two hex digits
//   O       relative jump target                         V     restart address
//   I       "ix" or "iy"                                 X     displacement byte, then Y
//   Y       "(ix+05)", "(iy-02)"                         ?     the first two bytes, "dd, 76"

#include "cpu/DisasmZ80.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns the bytes of one Z80 instruction into lower-case text, its length and a stepping flag. The
// first call builds the opcode tables; later calls only read them. The prefix selects a table, the
// opcode byte selects an entry, and the entry's template is then expanded character by character,
// taking operand bytes as it goes. The position reached at the end is the instruction's length, so
// a template must name exactly the bytes that follow the opcode. The flag depends on the mnemonic
// alone.
const char* const s_mnemonic[69] = {
    "adc", "add", "and", "bit", "call", "ccf", "cp", "cpd", "cpdr", "cpi", "cpir", "cpl", "daa", "db",
    "dec", "di", "djnz", "ei", "ex", "exx", "halt", "im", "in", "inc", "ind", "indr", "ini", "inir",
    "jp", "jr", "ld", "ldd", "lddr", "ldi", "ldir", "neg", "nop", "or", "otdr", "otir", "out", "outd",
    "outi", "pop", "push", "res", "ret", "reti", "retn", "rl", "rla", "rlc", "rlca", "rld", "rr", "rra",
    "rrc", "rrca", "rrd", "rst", "sbc", "scf", "set", "sla", "sll", "sra", "srl", "sub", "xor"};

const STEP_FLAG O = STEP_FLAG::OVER;
const STEP_FLAG R = STEP_FLAG::RET;
const STEP_FLAG N = STEP_FLAG::NONE;
// Runs parallel to s_mnemonic: a name added there needs a flag at the same place here, and the
// count of 69 also stands in mnemonicIndex. OVER goes to call, rst, djnz, halt and the repeating
// block instructions, RET to ret, reti and retn. Conditional forms share the flag of their
// mnemonic.
const STEP_FLAG s_flags[69] = {
    N, N, N, N, O, N, N, N, O, N, O, N, N, N, N, N, O, N, N, N, O, N, N, N, N, O, N, O, N, N, N, N, O, N, O,
    N, N, N, O, O, N, N, N, N, N, N, R, R, R, N, N, N, N, N, N, N, N, N, N, O, N, N, N, N, N, N, N, N, N};

struct Entry
{
    // An index into s_mnemonic and s_flags. The default 0 is a real name, "adc", so the
    // constructor has to fill every slot.
    int mnemonic = 0;
    std::string operands; // empty: no template
};

struct Tables
{
    // The tables are indexed by the opcode byte: the first byte for main, the second for xx, ed
    // and cb, and the fourth for xxcb, where the displacement comes before the opcode.
    Entry main[256], xx[256], ed[256], cb[256], xxcb[256];
    Tables();
};

// A linear search, used only while the tables are being built.
int mnemonicIndex(const char* name)
{
    for (int i = 0; i < 69; i++)
        if (std::strcmp(s_mnemonic[i], name) == 0)
            return i;
    std::abort(); // a table row names a mnemonic missing from the list: a build fault
}

// Operands must keep plain text in lower case: "a" is copied as the register, whereas "A" would be
// replaced by a word from the instruction.
Entry entry(const char* name, const std::string& operands = std::string())
{
    return Entry{mnemonicIndex(name), operands};
}

// The order of these arrays is the encoding itself: the opcode's register, pair, condition or
// operation field is used directly as the index. Register code 6 means memory at (hl), and rp2 is
// the push and pop variant, with af in place of sp.
const char* const r8[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
const char* const rp[4] = {"bc", "de", "hl", "sp"};
const char* const rp2[4] = {"bc", "de", "hl", "af"};
const char* const cond[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
const char* const aluName[8] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};
const char* const aluPrefix[8] = {"a, ", "a, ", "", "a, ", "", "", "", ""};
const char* const rotName[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};

// The DD/FD bytes that are instructions of their own; any other byte drops the prefix.
bool isIndexedOpcode(int op)
{
    static const uint8_t list[] = {0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B,
                                   0x2C, 0x2D, 0x2E, 0x34, 0x35, 0x36, 0x39, 0x44, 0x45, 0x46, 0x4C,
                                   0x4D, 0x4E, 0x54, 0x55, 0x56, 0x5C, 0x5D, 0x5E, 0x70, 0x71, 0x72,
                                   0x73, 0x74, 0x75, 0x77, 0x7C, 0x7D, 0x7E, 0xE1, 0xE3, 0xE5, 0xE9,
                                   0xF9};
    // The second range covers the arithmetic rows, where only operand codes 4, 5 and 6 (h, l and
    // (hl)) involve the index register: 86 qualifies, 87 does not.
    if ((op >= 0x60 && op <= 0x6F) || (op >= 0x84 && op <= 0xBE && ((op & 7) >= 4 && (op & 7) <= 6)))
        return true;
    for (uint8_t o : list)
        if (o == op)
            return true;
    return false;
}

// The DD/FD form of a main-table row: (hl) becomes (ix+d), hl becomes ix and, where no
// memory operand is involved, h and l become the index register's halves.
std::string indexedOperands(const std::string& operands)
{
    // The operands are split first, so that whole names are compared: "hl" is replaced but "(hl)"
    // is not mistaken for it.
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        size_t comma = operands.find(", ", start);
        tokens.push_back(operands.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 2;
    }
    // With a memory operand h and l stay real registers: "h, (hl)" becomes "h, X", while "h, b"
    // becomes "Ih, b" and prints as "ixh, b".
    bool memory = operands.find("(hl)") != std::string::npos;
    std::string result;
    for (size_t i = 0; i < tokens.size(); i++) {
        std::string t = tokens[i];
        if (t == "(hl)")
            t = "X";
        else if (t == "hl")
            t = "I";
        else if (!memory && t == "h")
            t = "Ih";
        else if (!memory && t == "l")
            t = "Il";
        result += (i ? ", " : "") + t;
    }
    return result;
}

// Fills the tables from the bit fields of the opcode. The main table has to come first, because
// the DD/FD table is derived from its rows.
Tables::Tables()
{
    Entry unknown = entry("db", "?");
    for (int op = 0; op < 256; op++) {
        // x is the top two bits, y the middle three and z the low three; p is the upper part of y,
        // a register pair. 46 splits into x 1, y 0, z 6 and becomes "ld b, (hl)".
        int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1;
        Entry& e = main[op];
        if (x == 1) {
            // 76 would come out as a load from (hl) to (hl); that code is halt.
            e = op == 0x76 ? entry("halt") : entry("ld", std::string(r8[y]) + ", " + r8[z]);
        } else if (x == 2) {
            e = entry(aluName[y], std::string(aluPrefix[y]) + r8[z]);
        } else if (x == 0) {
            switch (z) {
            case 0: {
                static const char* const names[8] = {"nop", "ex", "djnz", "jr", "jr", "jr", "jr", "jr"};
                if (y == 0)
                    e = entry("nop");
                else if (y == 1)
                    e = entry("ex", "af, af'");
                else if (y < 4)
                    e = entry(names[y], "O");
                else
                    e = entry("jr", std::string(cond[y - 4]) + ", O");
                break;
            }
            case 1:
                e = (y & 1) ? entry("add", std::string("hl, ") + rp[p]) : entry("ld", std::string(rp[p]) + ", N");
                break;
            case 2: {
                static const char* const ops[8] = {"(bc), a", "a, (bc)", "(de), a", "a, (de)",
                                                   "(W), hl", "hl, (W)", "(W), a",  "a, (W)"};
                e = entry("ld", ops[y]);
                break;
            }
            case 3: e = entry((y & 1) ? "dec" : "inc", rp[p]); break;
            case 4: e = entry("inc", r8[y]); break;
            case 5: e = entry("dec", r8[y]); break;
            case 6: e = entry("ld", std::string(r8[y]) + ", B"); break;
            default: {
                static const char* const names[8] = {"rlca", "rrca", "rla", "rra", "daa", "cpl", "scf", "ccf"};
                e = entry(names[y]);
                break;
            }
            }
        } else {
            switch (z) {
            case 0: e = entry("ret", cond[y]); break;
            case 1: {
                static const char* const odd[4] = {"ret", "exx", "jp", "ld"};
                if (!(y & 1))
                    e = entry("pop", rp2[p]);
                else if (p == 2)
                    e = entry("jp", "(hl)");
                else if (p == 3)
                    e = entry("ld", "sp, hl");
                else
                    e = entry(odd[p]);
                break;
            }
            case 2: e = entry("jp", std::string(cond[y]) + ", A"); break;
            case 3: {
                static const char* const ops[8] = {nullptr, nullptr, "(P), a", "a, (P)", "(sp), hl", "de, hl", nullptr, nullptr};
                static const char* const names[8] = {"jp", "db", "out", "in", "ex", "ex", "di", "ei"};
                if (y == 0)
                    e = entry("jp", "A");
                else if (y == 1)
                    e = unknown;
                else
                    e = ops[y] ? entry(names[y], ops[y]) : entry(names[y]);
                break;
            }
            case 4: e = entry("call", std::string(cond[y]) + ", A"); break;
            case 5:
                if (!(y & 1))
                    e = entry("push", rp2[p]);
                else
                    e = p == 0 ? entry("call", "A") : unknown;
                break;
            case 6: e = entry(aluName[y], std::string(aluPrefix[y]) + "B"); break;
            default: e = entry("rst", "V"); break;
            }
        }
    }

    for (int op = 0; op < 256; op++) {
        xx[op] = unknown;
        if (isIndexedOpcode(op) && op != 0xCB) {
            xx[op] = main[op];
            // The jump takes the index register itself and has no displacement byte. Letting (hl)
            // become X would swallow a byte of the next instruction.
            xx[op].operands = op == 0xE9 ? "(I)" : indexedOperands(main[op].operands);
        }
    }

    for (int op = 0; op < 256; op++) {
        int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        std::string bit = std::to_string(y);
        if (x == 0)
            cb[op] = entry(rotName[y], r8[z]);
        else
            cb[op] = entry(x == 1 ? "bit" : x == 2 ? "res" : "set", bit + ", " + r8[z]);
        // The register forms name the register the undocumented instruction copies to.
        std::string copy = z == 6 ? std::string() : std::string(r8[z]) + "=";
        if (x == 0)
            xxcb[op] = entry(rotName[y], copy + "Y");
        else
            xxcb[op] = entry(x == 1 ? "bit" : x == 2 ? "res" : "set", copy + bit + ", Y");
    }

    // ED codes start as data bytes and only the defined ones are overwritten below, so gaps such
    // as ED 77 stay "db".
    for (int op = 0; op < 256; op++)
        ed[op] = unknown;
    for (int y = 0; y < 8; y++) {
        int p = y >> 1;
        int base = 0x40 + y * 8;
        // Code 6 has no register here, so "0" is shown in place of (hl).
        ed[base + 0] = entry("in", std::string(y == 6 ? "0" : r8[y]) + ", (c)");
        ed[base + 1] = entry("out", std::string("(c), ") + (y == 6 ? "0" : r8[y]));
        ed[base + 2] = entry((y & 1) ? "adc" : "sbc", std::string("hl, ") + rp[p]);
        ed[base + 3] = (y & 1) ? entry("ld", std::string(rp[p]) + ", (W)") : entry("ld", std::string("(W), ") + rp[p]);
        // The star marks the repeats of neg at the other seven codes; it is no template character
        // and is printed as it stands.
        ed[base + 4] = y == 0 ? entry("neg") : entry("neg", "*");
        ed[base + 5] = entry((y & 1) ? "reti" : "retn");
        static const char* const modes[8] = {"0", "0", "1", "2", "0", "0", "1", "2"};
        ed[base + 6] = entry("im", modes[y]);
    }
    // Must follow the loop: these two lines replace only the operands and keep the mnemonic set
    // there.
    ed[0x42].operands = "hl,bc";
    ed[0x43].operands = "(W),bc";
    ed[0x47] = entry("ld", "i,a");
    ed[0x4F] = entry("ld", "r, a");
    ed[0x57] = entry("ld", "a, i");
    ed[0x5F] = entry("ld", "a, r");
    ed[0x67] = entry("rrd");
    ed[0x6F] = entry("rld");
    static const char* const block[16] = {"ldi", "cpi", "ini", "outi", "ldd", "cpd", "ind", "outd",
                                          "ldir", "cpir", "inir", "otir", "lddr", "cpdr", "indr", "otdr"};
    for (int i = 0; i < 16; i++)
        ed[0xA0 + (i >> 2) * 8 + (i & 3)] = entry(block[i]);
}

const Tables& tables()
{
    // A local static is built on the first call and, being const, is shared by all later ones.
    static const Tables t;
    return t;
}

} // namespace

// The buffer must hold the whole instruction, up to four bytes. addr serves only to work out
// relative jump targets.
std::string cpu_disassemble_z80(uint16_t addr, const uint8_t* bytes, unsigned& len, STEP_FLAG& flag)
{
    const Tables& t = tables();
    const Entry* e;
    const char* index = "ix";
    // Starts as the offset of the first operand byte and moves on as the template consumes bytes.
    unsigned pos;
    int displacement = 0;
    switch (bytes[0]) {
    case 0xCB:
        e = &t.cb[bytes[1]];
        pos = 2;
        break;
    case 0xDD:
    case 0xFD:
        index = bytes[0] == 0xDD ? "ix" : "iy";
        if (bytes[1] == 0xCB) {
            // In this form the displacement is the third byte and the opcode the fourth. Both are
            // taken here, so pos is already the full length.
            e = &t.xxcb[bytes[3]];
            displacement = int8_t(bytes[2]);
            pos = 4;
        } else {
            e = &t.xx[bytes[1]];
            pos = 2;
        }
        break;
    case 0xED:
        e = &t.ed[bytes[1]];
        pos = 2;
        break;
    default:
        e = &t.main[bytes[0]];
        pos = 1;
        break;
    }

    std::string text = s_mnemonic[e->mnemonic];
    if (!e->operands.empty()) {
        text += ' ';
        char buf[16];
        for (char c : e->operands) {
            switch (c) {
            case 'A':
            case 'N':
            case 'W':
                // The three letters are treated alike: low byte first, two bytes consumed.
                std::snprintf(buf, sizeof buf, "%04X", unsigned(bytes[pos] | bytes[pos + 1] << 8));
                text += buf;
                pos += 2;
                break;
            case 'B':
            case 'P':
                std::snprintf(buf, sizeof buf, "%02X", bytes[pos]);
                text += buf;
                pos += 1;
                break;
            case 'O':
                // The offset is signed and counts from the end of the two-byte instruction: 18 FE
                // at 0100 gives 0100 - 2 + 2 = 0100, a jump to itself. The mask wraps the target
                // to 16 bits.
                std::snprintf(buf, sizeof buf, "%04X", unsigned(addr + int8_t(bytes[pos]) + 2) & 0xFFFF);
                text += buf;
                pos += 1;
                break;
            case 'V':
                // The restart address is held in bits 3 to 5 of the opcode, so no byte is
                // consumed: EF & 38 gives 28.
                std::snprintf(buf, sizeof buf, "%02X", bytes[0] & 0x38);
                text += buf;
                break;
            case 'I':
                text += index;
                break;
            case 'X':
            case 'Y':
                // X takes its byte at this point, which keeps the order right when an immediate
                // follows: DD 36 05 0A reads 05, then 0A, and gives "ld (ix+05), 0A".
                if (c == 'X')
                    displacement = int8_t(bytes[pos++]);
                // Sign and magnitude are printed separately: FE is -2 and shows as "-02", and 80
                // is -128 and shows as "-80".
                std::snprintf(buf, sizeof buf, "(%s%c%02x)", index, displacement < 0 ? '-' : '+',
                              unsigned(std::abs(displacement)));
                text += buf;
                break;
            case '?':
                // Consumes nothing, because pos already stands behind both bytes; the entry gets
                // length 2.
                std::snprintf(buf, sizeof buf, "%02x, %02x", bytes[0], bytes[1]);
                text += buf;
                break;
            default:
                text += c;
                break;
            }
        }
    }
    len = pos;
    flag = s_flags[e->mnemonic];
    return text;
}
