#include "gui/PlatformMenus.h"

#include <cstring>

#include <QtGlobal>

namespace {

// The texts are the main window's to translate.
#define MENU_TEXT(text) QT_TRANSLATE_NOOP("MainWindow", text)

const PlatformMenus::ColorEntry none = {nullptr, nullptr};
const PlatformMenus::ColorEntry color = {MENU_TEXT("Color"), "color"};

// Korvet and Bashkiria load from their disks only; the ZX's loader always runs what it loads.
const PlatformMenus rows[] = {
    // groups, colour menu, original, mono, grayscale, colour entries,
    //     copy text, printer capture, load, load and run
    {"rk86", true, true, true, false,
     {{MENU_TEXT("Color (Brennik)"), "color1"}, {MENU_TEXT("Color (Dalvesh)"), "color2"},
      {MENU_TEXT("Color (Apogey)"), "color3"}},
     true, false, true, true},
    {"apogey", true, false, true, true, {color, none, none}, true, false, true, true},
    {"orion", true, false, true, false, {color, none, none}, false, false, true, true},
    {"bashkiria", true, false, true, false, {color, none, none}, false, false, false, false},
    {"lvov vector pk8000", true, false, true, false, {color, none, none}, false, true, true, true},
    {"korvet", true, false, true, false, {color, none, none}, true, true, false, false},
    {"kr04", true, false, true, false, {color, {MENU_TEXT("Color Module"), "colorModule"}, none},
     true, false, true, true},
    {"spec sp580", true, false, true, false, {{MENU_TEXT("4-color"), "4color"}, {MENU_TEXT("8-color"), "8color"}, none},
     false, false, true, true},
    {"partner mikrosha mikro80 ut88 palmira", false, false, false, false, {none, none, none},
     true, false, true, true},
    {"zx", false, false, false, false, {none, none, none}, false, false, false, true},
    {nullptr, false, false, false, false, {none, none, none}, false, false, true, true},
};

#undef MENU_TEXT

bool hasWord(const char* words, const std::string& word)
{
    size_t length = word.size();
    for (const char* p = words; *p;) {
        const char* end = std::strchr(p, ' ');
        size_t size = end ? size_t(end - p) : std::strlen(p);
        if (size == length && word.compare(0, length, p, size) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

} // namespace

const PlatformMenus& platformMenus(const std::string& group)
{
    for (const PlatformMenus& row : rows)
        if (!row.groups || (!group.empty() && hasWord(row.groups, group)))
            return row;
    return rows[sizeof(rows) / sizeof(rows[0]) - 1];
}
