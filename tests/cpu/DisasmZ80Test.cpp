// Z80 disassembler: texts and step flags of single instructions, then every opcode
// pattern of the main, CB, ED, DD, FD and DD CB/FD CB groups against two independent
// tools: z80dasm for each instruction's length, and pasmo assembling our own text of the
// documented instructions back to the same bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/DisasmZ80.h"

namespace {

struct Disassembled
{
    std::string text;
    unsigned len = 0;
    STEP_FLAG flag = STEP_FLAG::NONE;
};

Disassembled disassemble(uint16_t addr, std::vector<uint8_t> bytes)
{
    bytes.resize(8, 0);
    Disassembled d;
    d.text = cpu_disassemble_z80(addr, bytes.data(), d.len, d.flag);
    return d;
}

TEST(DisasmZ80, TextsLengthsAndStepFlags)
{
    struct Case
    {
        uint16_t addr;
        std::vector<uint8_t> bytes;
        const char* text;
        unsigned len;
        STEP_FLAG flag;
    };
    const Case cases[] = {
        {0x8000, {0x18, 0xFE}, "jr 8000", 2, STEP_FLAG::NONE},
        {0x8000, {0x20, 0x0E}, "jr nz, 8010", 2, STEP_FLAG::NONE},
        {0xFFFF, {0x10, 0x7F}, "djnz 0080", 2, STEP_FLAG::OVER},
        {0, {0xDD, 0x36, 0x05, 0x3F}, "ld (ix+05), 3F", 4, STEP_FLAG::NONE},
        {0, {0xFD, 0xCB, 0xFE, 0x46}, "bit 0, (iy-02)", 4, STEP_FLAG::NONE},
        {0, {0xDD, 0xCB, 0x05, 0x00}, "rlc b=(ix+05)", 4, STEP_FLAG::NONE},
        {0, {0xFD, 0xCB, 0xFE, 0x59}, "bit c=3, (iy-02)", 4, STEP_FLAG::NONE},
        {0, {0xDD, 0xCB, 0x80, 0xFF}, "set a=7, (ix-80)", 4, STEP_FLAG::NONE},
        {0, {0xDD, 0xCB, 0x05, 0x06}, "rlc (ix+05)", 4, STEP_FLAG::NONE},
        {0, {0xED, 0xB0}, "ldir", 2, STEP_FLAG::OVER},
        {0, {0xC9}, "ret", 1, STEP_FLAG::RET},
        {0, {0xED, 0x4D}, "reti", 2, STEP_FLAG::RET},
        {0, {0xC3, 0x00, 0x00}, "jp 0000", 3, STEP_FLAG::NONE},
        {0, {0xCD, 0x34, 0x12}, "call 1234", 3, STEP_FLAG::OVER},
        {0, {0xFF}, "rst 38", 1, STEP_FLAG::OVER},
        {0, {0x76}, "halt", 1, STEP_FLAG::OVER},
        {0, {0xED, 0x00}, "db ed, 00", 2, STEP_FLAG::NONE},
        {0, {0xDD, 0x76}, "db dd, 76", 2, STEP_FLAG::NONE},
        {0, {0x01, 0x34, 0x12}, "ld bc, 1234", 3, STEP_FLAG::NONE},
        {0, {0xDD, 0x66, 0x05}, "ld h, (ix+05)", 3, STEP_FLAG::NONE},
        {0, {0xFD, 0x65}, "ld iyh, iyl", 2, STEP_FLAG::NONE},
        {0, {0xDD, 0xE9}, "jp (ix)", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x4C}, "neg *", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x55}, "retn", 2, STEP_FLAG::RET},
        {0, {0xED, 0x6E}, "im 0", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x70}, "in 0, (c)", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x71}, "out (c), 0", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x77}, "db ed, 77", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x47}, "ld i,a", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x42}, "sbc hl,bc", 2, STEP_FLAG::NONE},
        {0, {0xED, 0x43, 0x34, 0x12}, "ld (1234),bc", 4, STEP_FLAG::NONE},
        {0, {0xED, 0x7B, 0x34, 0x12}, "ld sp, (1234)", 4, STEP_FLAG::NONE},
        {0, {0xDB, 0xFE}, "in a, (FE)", 2, STEP_FLAG::NONE},
        {0, {0x08}, "ex af, af'", 1, STEP_FLAG::NONE},
        {0, {0xCB, 0x30}, "sll b", 2, STEP_FLAG::NONE},
    };
    for (const Case& c : cases) {
        Disassembled d = disassemble(c.addr, c.bytes);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.len, c.len) << c.text;
        EXPECT_EQ(int(d.flag), int(c.flag)) << c.text;
    }
}

TEST(DisasmZ80, LongestTextIsSixteenCharacters)
{
    size_t longest = 0;
    for (int prefix : {0x00, 0xCB, 0xDD, 0xED, 0xFD})
        for (int op = 0; op < 256; op++)
            for (int third : {0x00, 0x80, 0xCB}) {
                std::vector<uint8_t> bytes = {uint8_t(op), 0x80, 0x80};
                if (prefix)
                    bytes = {uint8_t(prefix), uint8_t(op), uint8_t(third), 0x80};
                if (prefix == 0xDD && op == 0xCB)
                    bytes = {0xDD, 0xCB, 0x80, uint8_t(third)};
                longest = std::max(longest, disassemble(0, bytes).text.size());
            }
    EXPECT_EQ(longest, 16u);
}

// Every opcode pattern once, with operand bytes behind it.
std::vector<std::vector<uint8_t>> allPatterns()
{
    std::vector<std::vector<uint8_t>> patterns;
    for (int op = 0; op < 256; op++) {
        if (op != 0xCB && op != 0xDD && op != 0xED && op != 0xFD)
            patterns.push_back({uint8_t(op), 0x34, 0x12});
        patterns.push_back({0xCB, uint8_t(op)});
        patterns.push_back({0xED, uint8_t(op), 0x34, 0x12});
        for (uint8_t index : {0xDD, 0xFD}) {
            if (op != 0xCB)
                patterns.push_back({index, uint8_t(op), 0x05, 0x3F, 0x12});
            patterns.push_back({index, 0xCB, uint8_t(op & 1 ? 0xFB : 0x05), uint8_t(op)});
        }
    }
    return patterns;
}

bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string outputDir()
{
    std::string dir = std::string(OVRIX_TEST_OUTPUT_DIR) + "/disasm-z80";
    std::system(("mkdir -p '" + dir + "'").c_str());
    return dir;
}

std::string hexBytes(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

// Both tools decline the same undefined patterns, with one exception each side of the
// line: z80dasm does not decode the ED duplicates of NEG, RETN, RETI and IM nor the ED
// forms of LD (nn),HL and LD HL,(nn) (where we name the instruction the processor runs),
// and it decodes every DD/FD prefix in front of a
// byte without an index form as a run of data bytes of its own length (where we show a
// two-byte "db").
TEST(DisasmZ80, LengthsAgreeWithZ80dasm)
{
    if (!haveTool("z80dasm"))
        GTEST_SKIP() << "z80dasm not installed";
    std::vector<std::vector<uint8_t>> patterns = allPatterns();
    const unsigned slot = 8;
    std::string dir = outputDir();
    {
        std::ofstream bin(dir + "/patterns.bin", std::ios::binary);
        for (const auto& p : patterns) {
            std::vector<uint8_t> bytes = p;
            bytes.resize(slot, 0);
            bin.write(reinterpret_cast<const char*>(bytes.data()), slot);
        }
    }
    std::string listing = dir + "/patterns.z80dasm";
    ASSERT_EQ(std::system(("z80dasm -a -u -g 0 -o '" + listing + "' '" + dir + "/patterns.bin' 2>/dev/null").c_str()), 0);

    // Address of each decoded line -> its text.
    std::map<unsigned, std::string> lines;
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        size_t semi = line.rfind(';');
        if (line.empty() || line[0] != '\t' || semi == std::string::npos || line.size() < semi + 5)
            continue;
        lines[unsigned(std::stoul(line.substr(semi + 1, 4), nullptr, 16))] = line;
    }

    int compared = 0, edDuplicates = 0, undefined = 0;
    for (size_t i = 0; i < patterns.size(); i++) {
        unsigned start = unsigned(i) * slot;
        auto it = lines.find(start);
        ASSERT_NE(it, lines.end()) << "z80dasm is out of step at " << hexBytes(patterns[i]);
        bool theirsUndefined = it->second.find("defb") != std::string::npos;
        Disassembled ours = disassemble(0, patterns[i]);
        bool oursUndefined = ours.text.compare(0, 3, "db ") == 0;
        if (oursUndefined && theirsUndefined) {
            undefined++;
            continue;
        }
        bool edDuplicate = patterns[i][0] == 0xED &&
                           ((patterns[i][1] & 0xC4) == 0x44 || patterns[i][1] == 0x63 || patterns[i][1] == 0x6B);
        if (theirsUndefined && edDuplicate) {
            edDuplicates++;
            continue;
        }
        EXPECT_FALSE(oursUndefined || theirsUndefined) << hexBytes(patterns[i]) << ours.text << " / " << it->second;
        auto next = std::next(it);
        ASSERT_NE(next, lines.end());
        EXPECT_EQ(ours.len, next->first - start) << hexBytes(patterns[i]) << ours.text << " / " << it->second;
        compared++;
    }
    EXPECT_GT(compared, 1200);
    RecordProperty("compared", compared);
    RecordProperty("edDuplicates", edDuplicates);
    RecordProperty("undefined", undefined);
}

// The documented instructions, by opcode: no undocumented register, no SLL, no register
// copy of DD CB, none of the ED duplicates, IN F or OUT (C),0. The ED forms of
// LD (nn),HL and LD HL,(nn) are left out too: an assembler picks the shorter main-group form.
bool isDocumented(const std::vector<uint8_t>& p, const std::string& text)
{
    if (text.compare(0, 3, "db ") == 0 || text.find("sll") != std::string::npos ||
        text.find('=') != std::string::npos || std::regex_search(text, std::regex("i[xy][hl]")))
        return false;
    if (p[0] == 0xED) {
        uint8_t op = p[1];
        if (op >= 0xA0)
            return true; // the block instructions; the rest are "db"
        if (op == 0x70 || op == 0x71 || op == 0x63 || op == 0x6B)
            return false;
        if ((op & 7) <= 3)
            return true;
        static const uint8_t documented[] = {0x44, 0x45, 0x4D, 0x46, 0x56, 0x5E, 0x47, 0x4F, 0x57, 0x5F, 0x67, 0x6F};
        for (uint8_t d : documented)
            if (op == d)
                return true;
        return false;
    }
    return true;
}

TEST(DisasmZ80, DocumentedTextsAssembleBackWithPasmo)
{
    if (!haveTool("pasmo"))
        GTEST_SKIP() << "pasmo not installed";
    const std::regex hexWord("\\b([0-9A-F]{2,4})\\b");
    const std::regex displacement("([+-])([0-9a-f]{2})\\)");
    std::vector<std::vector<uint8_t>> instructions;
    std::vector<std::string> texts;
    std::ostringstream source;
    source << "\torg 8000h\n";
    uint16_t addr = 0x8000;
    for (const auto& p : allPatterns()) {
        Disassembled d = disassemble(addr, p);
        if (!isDocumented(p, d.text))
            continue;
        // Only the number syntax changes: 1234 -> 01234h, (ix+05) -> (ix+05h).
        std::string text = std::regex_replace(d.text, hexWord, "0$1h");
        text = std::regex_replace(text, displacement, "$1$2h)");
        source << "\t" << text << "\n";
        instructions.emplace_back(p.begin(), p.begin() + d.len);
        texts.push_back(d.text);
        addr = uint16_t(addr + d.len);
    }
    std::string dir = outputDir();
    std::ofstream(dir + "/documented.asm") << source.str();
    ASSERT_EQ(std::system(("pasmo '" + dir + "/documented.asm' '" + dir + "/documented.bin' >'" + dir +
                           "/pasmo.log' 2>&1")
                              .c_str()),
              0)
        << "pasmo refused the text, see " << dir << "/pasmo.log";

    std::ifstream bin(dir + "/documented.bin", std::ios::binary);
    std::vector<uint8_t> assembled((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    for (size_t i = 0; i < instructions.size(); i++) {
        ASSERT_LE(pos + instructions[i].size(), assembled.size()) << texts[i];
        std::vector<uint8_t> got(assembled.begin() + long(pos), assembled.begin() + long(pos + instructions[i].size()));
        ASSERT_EQ(hexBytes(got), hexBytes(instructions[i])) << texts[i];
        pos += instructions[i].size();
    }
    EXPECT_EQ(pos, assembled.size());
    EXPECT_GT(instructions.size(), 650u);
}

} // namespace
