// The menus the main window offers a machine, read from its platform's "menus" and
// "colorModes" properties, so that a machine's configuration says what it has and a new
// machine needs no edit here.

#ifndef OVRIX_PLATFORMMENUS_H
#define OVRIX_PLATFORMMENUS_H

#include <string>
#include <vector>

struct PlatformMenus {
    // One of the machine's own colour modes: its menu text and the mode word the renderer
    // takes.
    struct ColorEntry {
        std::string text;
        std::string mode;
    };

    // Without a colour menu the submenu and its status field are hidden and the entries
    // below are not read.
    bool colorMenu = false;
    bool original = false;  // "Black && white original"
    bool mono = false;      // "Black && white"
    bool grayscale = false; // "Grayscale"
    std::vector<ColorEntry> colors; // at most three
    bool copyText = false;
    bool printerCapture = false;
    bool load = false;
    bool loadRun = false;
};

// menus: the "menus" property ("none" or words such as "copyText, load"); colorModes: the
// "colorModes" property (fixed words, and quoted texts each followed by a mode word).
PlatformMenus platformMenus(const std::string& menus, const std::string& colorModes);

#endif // OVRIX_PLATFORMMENUS_H
