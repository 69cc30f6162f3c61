// Keyboard layouts: host key events (PalKeyCode plus the character the host key produced)
// become presses and releases of emulated keys (EmuKey) on the platform's Keyboard.
//
//   mode     "layout"   host keys are taken
//   0        qwerty     by position, Latin legends
//   1        jcuken     letters by the Cyrillic ЙЦУКЕН arrangement
//   2        smart      by the character typed; the emulated Shift, Ctrl and Cyrillic switch
//                       are pressed and released around each key as that character needs
//
// Machine layouts derive from KbdLayout or RkKbdLayout and override the translation steps.

#ifndef OVRIX_KBDLAYOUT_H
#define OVRIX_KBDLAYOUT_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/EmuKeys.h"
#include "core/EmuObjects.h"

class Keyboard;
class KbdLayoutHelper;

class KbdLayout : public EmuObject
{
public:
    const EmuPropertyTable* propertyTable() const override;

    virtual EmuKey translateKey(PalKeyCode code);
    virtual EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl);
    // True when the machine layout handled the press itself (it is then not translated).
    virtual bool processSpecialKeys(PalKeyCode code, bool pressed);
    // A machine layout may map one host key to two emulated keys pressed together.
    virtual bool translateKeyEx(PalKeyCode code, EmuKey& key1, EmuKey& key2);

    void processKey(PalKeyCode code, bool pressed, unsigned unicodeChar);
    void resetKeys();

    // The platform's keyboard, which the platform hands over once it has found it.
    void setKeyboard(Keyboard* keyboard) { m_keyboard = keyboard; }
    Keyboard* getKeyboard() const { return m_keyboard; }
    KbdLayoutHelper* getHelper() const { return m_helper; }

    EmuKey translateCommonKeys(PalKeyCode code);
    // The keypad of the Korvet's, PK8000's and Bashkiria-2M's keyboards (delete, insert, clear
    // screen, home and the keypad keys on the host's keypad) and Ctrl on both Ctrl keys.
    static EmuKey translateKeypadKeys(PalKeyCode code);
    EmuKey translateCommonUnicodeKeys(unsigned ch, bool& shift, bool& cyrillic);

protected:
    int m_layout = 0;
    bool m_numpadJoystick = false;
    bool m_separateRusLat = false;

private:
    void processQwertyKey(PalKeyCode code, bool pressed);
    void processSmartKey(PalKeyCode code, bool pressed, unsigned unicodeChar);
    void processFallbackKey(PalKeyCode code, bool pressed);
    void updateModifier(bool needed, bool hostHeld, std::set<EmuKey>& keys, EmuKey key, EmuKey modifier,
                        bool pressed);
    void sendKey(EmuKey key, bool pressed);

    bool m_shiftPressed = false;
    bool m_ctrlPressed = false;
    bool m_lastRus = false;
    EmuKey m_lastKey = EmuKey::None;
    PalKeyCode m_lastCode = PalKeyCode::None;
    std::set<EmuKey> m_shiftedKeys;
    std::set<EmuKey> m_cyrKeys;
    std::set<EmuKey> m_ctrlKeys;
    // What each held host key pressed in smart mode: its release lets go of exactly that,
    // whatever character and modifiers come with the release.
    struct SmartPress {
        EmuKey key;
        bool shift;
        bool cyrillic;
        bool ctrl;
    };
    std::map<PalKeyCode, SmartPress> m_smartPresses;
    KbdLayoutHelper* m_helper = nullptr;
    Keyboard* m_keyboard = nullptr;
};

// The RK-86 family: Home, PageUp (clear screen), PageDown (line feed) and Ctrl added; in smart
// mode Latin letters are typed unshifted and Cyrillic ones with Shift, as the RK monitor
// expects, and the Cyrillic switch is never touched.
class RkKbdLayout : public KbdLayout
{
public:
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;
};

// The MS7007 keyboard (Kr-03, Kr-04): its numeric pad, an underscore key and a Rus key.
class KrKbdLayout : public RkKbdLayout
{
public:
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;
};

// Presses the main key of a smart-mode press a little after its modifiers, so that a machine
// scanning its matrix sees Shift or Ctrl before the key. Clocked at 1 MHz: the delay ("delay",
// default 5000) is in microseconds of emulated time. Idle (suspended) while nothing is queued.
// With "releaseDelay" (microseconds, default 0: at once) the modifiers of a smart key also go
// up that much after the key, for a ROM that reads them after the matrix and takes a changed
// code as a new key: a key and its Shift let go together can be read as the unshifted key.
class KbdLayoutHelper : public ActiveDevice
{
public:
    KbdLayoutHelper();

    bool setFrequency(int64_t freq) override;
    void init() override;
    const EmuPropertyTable* propertyTable() const override;
    void operate() override;

    // One key at a time: a key queued before the previous one fired replaces it.
    void queueKey(EmuKey key, Keyboard* keyboard);
    // Drops the queued press of this key, if it is the one waiting.
    void cancelKey(EmuKey key);
    // Lets the modifier go after the release delay; false (nothing queued) without one.
    bool queueModifierRelease(EmuKey modifier, Keyboard* keyboard);
    // Drops a queued release of the modifier (it is pressed again before it went up).
    void cancelModifierRelease(EmuKey modifier);
    void cancel();
    EmuKey getQueuedKey() const { return m_key; }

private:
    void schedule();

    EmuKey m_key = EmuKey::None;
    uint64_t m_pressAt = 0;
    std::set<EmuKey> m_modifierReleases;
    uint64_t m_releaseAt = 0;
    int64_t m_releaseDelay = 0;
    int64_t m_delay = 5000;
    Keyboard* m_keyboard = nullptr;
    bool m_hasFrequency = false;
};

#endif // OVRIX_KBDLAYOUT_H
