// Configuration values: one argument as it came from a configuration file
// or the GUI, with its integer and floating-point readings taken once.

#ifndef OVRIX_PARAMETERS_H
#define OVRIX_PARAMETERS_H

#include <cstdint>
#include <string>
#include <vector>

class EmuValue
{
public:
    EmuValue() = default;
    explicit EmuValue(const std::string& text);
    explicit EmuValue(int64_t n);

    const std::string& asString() const { return m_text; }
    int64_t asInt() const { return m_isInt ? m_intValue : 0; }
    bool isInt() const { return m_isInt; }
    double asFloat() const { return m_isFloat ? m_floatValue : 0.0; }
    bool isFloat() const { return m_isFloat; }

private:
    std::string m_text;
    int64_t m_intValue = 0;
    double m_floatValue = 0.0;
    bool m_isInt = false;
    bool m_isFloat = false;
};

class EmuValuesList
{
public:
    EmuValuesList() = default;
    explicit EmuValuesList(const std::string& text);
    EmuValuesList(const std::string& text1, const std::string& text2);
    EmuValuesList(const std::string& text1, const std::string& text2, const std::string& text3);
    ~EmuValuesList();

    EmuValuesList(const EmuValuesList& other);
    EmuValuesList& operator=(const EmuValuesList& other);

    void addValue(const std::string& text);
    void clearList();
    int size() const { return int(m_values.size()); }
    const EmuValue& operator[](int i) const;

private:
    std::vector<EmuValue*> m_values;
    EmuValue m_placeholder;
};

// A boolean property: "yes" or "no" into flag; false (flag unchanged) for any other word.
bool setYesNo(const EmuValuesList& values, bool& flag);

#endif // OVRIX_PARAMETERS_H
