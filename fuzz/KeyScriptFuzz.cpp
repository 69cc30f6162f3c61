// The key scripts of the headless runner's --keys: any text is either refused, naming what
// it could not read, or read into strokes that each press a key or pause.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<KeyStroke> strokes;
    std::string error;
    if (!parseKeyScript(text, strokes, error)) {
        if (error.empty())
            std::abort(); // a refusal names the key
        return 0;
    }
    // {WAIT 0} is a pause of nothing; every other stroke presses a key.
    for (const KeyStroke& stroke : strokes)
        if (stroke.key == PalKeyCode::None && stroke.pauseSeconds < 0)
            std::abort();
    return 0;
}
