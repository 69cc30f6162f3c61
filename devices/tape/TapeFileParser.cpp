/*
 * Splits a tape file held in memory into data blocks. The constructor picks the format once from
 * the first bytes, and each getNextBlock() call then moves that format's own position forward and
 * returns an offset and a length into the caller's data. Nothing is copied, so that data must
 * outlive the parser.
 */
#include "devices/tape/TapeFileParser.h"

#include <cstring>

const uint8_t c_casHeaderSeq[8] = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
const uint8_t c_lvtHeaderSeq[9] = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/'};

bool isCasHeaderAt(const uint8_t* data, int64_t size, int64_t pos)
{
    return pos >= 0 && pos + 8 <= size && std::memcmp(data + pos, c_casHeaderSeq, 8) == 0;
}

bool isLvtFileName(const std::string& name)
{
    if (name.size() <= 3)
        return false;
    std::string tail = name.substr(name.size() - 4, 3);
    return tail == ".lv" || tail == ".LV";
}

std::string nextLvtFileName(const std::string& name)
{
    std::string next = name;
    if (isLvtFileName(next)) {
        // The last letter counts through the parts: .lvt is followed by .lv0, then .lv1.
        char& last = next.back();
        last = (last == 't' || last == 'T') ? '0' : char(last + 1);
    }
    return next;
}

namespace {
const uint8_t c_tsxSignature[8] = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};
} // namespace

TapeFileParser::TapeFileParser(const uint8_t* data, int size) : m_data(data), m_size(size > 0 && data ? size : 0)
{
    // This size test must come first, as the later ones read up to 8 bytes.
    if (m_size < 8)
        m_format = Raw;
    else if (isCasHeaderAt(m_data, m_size, 0))
        m_format = MsxCas;
    else if (std::memcmp(m_data, c_tsxSignature, 8) == 0)
        m_format = Tsx;
    else if (read16(0) == 19)
        m_format = ZxTap;
    else
        m_format = Raw;
}

// Use start and length only when the result is true; a finished raw file sets them and still
// returns false.
bool TapeFileParser::getNextBlock(int& start, int& length)
{
    switch (m_format) {
    case MsxCas:
        return nextCasBlock(start, length);
    case Tsx:
        return nextTsxBlock(start, length);
    case ZxTap:
        return nextTapBlock(start, length);
    default:
        return nextRawBlock(start, length);
    }
}

bool TapeFileParser::nextRawBlock(int& start, int& length)
{
    start = m_blockPos;
    length = m_size - m_blockPos;
    m_blockPos = m_size;
    return length != 0;
}

bool TapeFileParser::nextCasBlock(int& start, int& length)
{
    // Rounds up to a multiple of 8, the only places headers are looked for: 13 becomes 16.
    int64_t pos = (int64_t(m_blockPos) + 7) & ~int64_t(7);
    for (;; pos += 8) {
        if (pos + 8 > m_size) {
            m_blockPos = m_size;
            return false;
        }
        if (isCasHeaderAt(m_data, m_size, pos))
            break;
    }
    start = int(pos + 8);
    for (pos = start; pos + 8 <= m_size; pos += 8)
        if (isCasHeaderAt(m_data, m_size, pos)) {
            length = int(pos - start);
            // Stops on the next header, not after it, so the next call finds it. Headers at 0 and
            // 32 give start 8 and length 24.
            m_blockPos = int(pos);
            return true;
        }
    length = m_size - start;
    m_blockPos = m_size;
    return true;
}

bool TapeFileParser::nextTsxBlock(int& start, int& length)
{
    auto read = [this](int64_t pos, uint8_t* buffer, size_t n) -> size_t {
        if (pos >= m_size)
            return 0;
        // Clips a read that crosses the end of the data and reports the shorter count.
        size_t got = m_size - pos < int64_t(n) ? size_t(m_size - pos) : n;
        std::memcpy(buffer, m_data + pos, got);
        return got;
    };
    TzxData data;
    if (walkTzx(m_tzxWalk, m_size, read, data) != TzxStep::Data)
        return false;
    start = int(data.pos);
    length = int(data.length);
    return true;
}

bool TapeFileParser::nextTapBlock(int& start, int& length)
{
    int64_t pos = m_walkPos;
    if (pos + 2 > m_size)
        return false;
    int64_t blockLen = read16(pos);
    // A block cut short is refused and m_walkPos stays put, so further calls return false too.
    if (pos + 2 + blockLen > m_size)
        return false;
    start = int(pos + 2);
    length = int(blockLen);
    m_walkPos = int(pos + 2 + blockLen);
    return true;
}
