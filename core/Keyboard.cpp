/*
 * Passes a machine reset on to the derived keyboard's resetKeys when allowed.
 */
#include "core/Keyboard.h"

void Keyboard::reset()
{
    if (m_resetKeysOnReset)
        resetKeys();
}
