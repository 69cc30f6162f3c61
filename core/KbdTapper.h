// Text typing ("kbdTapper"): types a text into the machine one key per character, as a
// user would, through the platform's keyboard path with the character as its Unicode value
// (the layout's smart mode turns it into the machine's keys) and Enter for a line feed. It
// is how clipboard text is pasted. Clocked at 1000 Hz: its delays are milliseconds of
// emulated time. While it types, the emulation runs eight times faster.
//
// A key is taken only when the machine looks at it: a ROM busy with the line just entered
// does not scan, and one that scans from its interrupt may still drop a key it has not
// fetched. So after the press and after the release the typer waits, besides its delays,
// until the keyboard has been read "scanReads" times, and before the next press until the
// "keyTakenFlag" bits (address, mask) of the machine's memory are clear, where a ROM sets
// them for a key that has arrived and clears them when its editor fetches it. A machine
// that never answers (a program that ignores the keyboard) is waited for c_maxWaitMs at
// most, then typed on.

#ifndef OVRIX_KBDTAPPER_H
#define OVRIX_KBDTAPPER_H

#include <string>
#include <vector>

#include "core/EmuObjects.h"

class KbdTapper : public ActiveDevice
{
public:
    KbdTapper();
    // A paste cut short must not leave the emulation at the typing speed.
    ~KbdTapper() override;

    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void operate() override;

    // Starts typing the UTF-8 text, or, while a text is being typed, stops that one instead.
    void typeText(const std::string& utf8Text);
    void stop() { reset(); }
    bool isTyping() const { return m_isTyping; }

    static const unsigned c_speedUpFactor = 8;
    static const int c_defaultScanReads = 16;
    static const int c_maxWaitMs = 3000;

private:
    void sendKey();
    void finish();
    // Milliseconds to the next step.
    int nextDelay() const;
    // The machine has seen the last key event (and fetched the last key before a press).
    bool machineHasTakenKey();

    int m_pressTime = 80;
    int m_releaseTime = 80;
    int m_crDelay = 250;
    std::vector<unsigned> m_text;
    size_t m_pos = 0;
    bool m_isTyping = false;
    bool m_keyDown = false;
    int m_scanReads = c_defaultScanReads;
    int m_takenFlagAddr = -1;
    uint8_t m_takenFlagMask = 0;
    uint64_t m_readsAtEvent = 0;
    int m_waitedMs = 0;
};

#endif // OVRIX_KBDTAPPER_H
