// The key scripts of `ovrix-bench machine --keys`: characters typed as on a US keyboard,
// "\n" for Enter, and in braces a named key ({ENTER}, {F6}, {UP}), one with modifiers
// ({SHIFT+A}, {CTRL+C}, {ALT+X}) or a pause ({WAIT 500}, in milliseconds).

#ifndef OVRIX_KEYSCRIPT_H
#define OVRIX_KEYSCRIPT_H

#include <string>
#include <vector>

#include "core/EmuKeys.h"

// One step of a key script: a key pressed with its modifiers and released, or a pause.
struct KeyStroke {
    PalKeyCode key = PalKeyCode::None;
    unsigned unicode = 0; // the character the host sends with the key, 0 for none
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    double pauseSeconds = 0;
};

// The script as strokes; false (with the offending text in error) on a name in braces that
// means nothing, an unclosed brace or a character no host key types.
bool parseKeyScript(const std::string& text, std::vector<KeyStroke>& strokes, std::string& error);

// The lines of the runner's help that describe the scripts.
extern const char* const keyScriptHelp;

#endif // OVRIX_KEYSCRIPT_H
