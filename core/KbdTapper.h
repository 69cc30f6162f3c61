// Text typing ("kbdTapper"): types a text into the machine one key per character, as a
// user would, through the platform's keyboard path with the character as its Unicode value
// (the layout's smart mode turns it into the machine's keys) and Enter for a line feed. It
// is how clipboard text is pasted. Clocked at 1000 Hz: its delays are milliseconds of
// emulated time. While it types, the emulation runs eight times faster.

#ifndef OVRIX_KBDTAPPER_H
#define OVRIX_KBDTAPPER_H

#include <string>
#include <vector>

#include "EmuObjects.h"

class KbdTapper : public ActiveDevice
{
public:
    KbdTapper();
    // A paste cut short must not leave the emulation at the typing speed.
    ~KbdTapper() override;
    static EmuObject* create(const EmuValuesList& parameters);

    void reset() override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    std::string getPropertyStringValue(const std::string& propertyName) override;
    void operate() override;

    // Starts typing the UTF-8 text, or, while a text is being typed, stops that one instead.
    void typeText(const std::string& utf8Text);
    void stop() { reset(); }
    bool isTyping() const { return m_isTyping; }

    static const unsigned c_speedUpFactor = 8;

private:
    void sendKey();
    void finish();
    // Milliseconds to the next step.
    int nextDelay() const;

    int m_pressTime = 80;
    int m_releaseTime = 80;
    int m_crDelay = 250;
    std::vector<unsigned> m_text;
    size_t m_pos = 0;
    bool m_isTyping = false;
    bool m_keyDown = false;
};

#endif // OVRIX_KBDTAPPER_H
