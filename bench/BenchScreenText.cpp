// The screen as text for --text: a character machine answers from its screen memory; a
// graphics machine through the ScreenTextReader of its configuration ("screenText"), which
// matches the picture's cells against the machine's own font.

#include <string>

#include "core/Platform.h"
#include "core/CrtRenderer.h"
#include "devices/video/ScreenTextReader.h"

std::string benchScreenText(Platform* platform)
{
    CrtRenderer* renderer = platform->getRenderer();
    const char* text = renderer ? renderer->getTextScreen() : nullptr;
    if (text)
        return text;
    auto* reader = dynamic_cast<ScreenTextReader*>(EmuObject::findObj(platform->getName() + ".screenText"));
    return reader ? reader->readScreen() : std::string();
}
