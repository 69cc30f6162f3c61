// Base of every machine keyboard: the emulated key matrix that a machine's hardware model
// scans. Layouts press and release EmuKey values on it; each machine keyboard looks them
// up in its own tables and ignores keys it does not have.

#ifndef OVRIX_KEYBOARD_H
#define OVRIX_KEYBOARD_H

#include <cstdint>

#include "core/EmuKeys.h"
#include "core/EmuObjects.h"

class Keyboard : public EmuObject
{
public:
    Keyboard() = default;

    // A machine reset releases every key while this is on. A layout that resets the machine
    // from a key (held keys must survive it) switches it off around that reset.
    bool m_resetKeysOnReset = true;

    void reset() override;

    virtual void resetKeys() = 0;
    virtual void processKey(EmuKey key, bool pressed) = 0;

    // How often the machine has read its keys: each keyboard counts the reads of its
    // matrix, so that text typing can hold a key until the machine has looked again.
    uint64_t getReadCount() const { return m_readCount; }

protected:
    void countRead() const { m_readCount++; }

private:
    mutable uint64_t m_readCount = 0;
};

#endif // OVRIX_KEYBOARD_H
