/*
 * Turns configuration text into values readable as text, integer or floating point, and gathers
 * them in lists that own each value on the heap. Reading past a list's end gives a placeholder, so
 * callers such as setYesNo index without checking the count.
 */
#include "core/Parameters.h"

#include <sstream>

EmuValue::EmuValue(const std::string& text) : m_text(text), m_isInt(true), m_isFloat(true)
{
    // Stream extraction semantics: leading blanks skipped, optional sign, digits up to the
    // first non-digit; an out-of-range number saturates. Only a lower-case "0x" means hex.
    std::istringstream intStream;
    // "0x1F" loses its prefix and reads as hex 31; "0X1F" is read as decimal and stops at the X,
    // giving 0.
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        intStream.str(text.substr(2));
        intStream >> std::hex;
    } else
        intStream.str(text);
    int64_t n = 0;
    intStream >> n; // on failure n is 0, on overflow it is the nearest limit
    m_intValue = n;

    std::istringstream floatStream(text);
    double d = 0.0;
    floatStream >> d;
    m_floatValue = d; // a failed extraction leaves 0.0
}

EmuValue::EmuValue(int64_t n) : m_text(std::to_string(n)), m_intValue(n), m_isInt(true)
{
}

EmuValuesList::EmuValuesList(const std::string& text)
{
    addValue(text);
}

EmuValuesList::EmuValuesList(const std::string& text1, const std::string& text2)
{
    addValue(text1);
    addValue(text2);
}

EmuValuesList::EmuValuesList(const std::string& text1, const std::string& text2, const std::string& text3)
{
    addValue(text1);
    addValue(text2);
    addValue(text3);
}

EmuValuesList::~EmuValuesList()
{
    clearList();
}

EmuValuesList::EmuValuesList(const EmuValuesList& other)
{
    // Copies each value, since both lists delete their own pointers.
    for (const EmuValue* value : other.m_values)
        m_values.push_back(new EmuValue(*value));
}

EmuValuesList& EmuValuesList::operator=(const EmuValuesList& other)
{
    // Without this test, self-assignment would clear the source before copying it.
    if (this != &other) {
        clearList();
        for (const EmuValue* value : other.m_values)
            m_values.push_back(new EmuValue(*value));
    }
    return *this;
}

void EmuValuesList::addValue(const std::string& text)
{
    m_values.push_back(new EmuValue(text));
}

void EmuValuesList::clearList()
{
    for (EmuValue* value : m_values)
        delete value;
    m_values.clear();
}

const EmuValue& EmuValuesList::operator[](int i) const
{
    if (i >= 0 && i < int(m_values.size()))
        return *m_values[i];
    return m_placeholder;
}

// Only exact lower-case "yes" or "no" is taken; otherwise flag keeps its value and the result is
// false.
bool setYesNo(const EmuValuesList& values, bool& flag)
{
    const std::string& value = values[0].asString();
    if (value != "yes" && value != "no")
        return false;
    flag = value == "yes";
    return true;
}
