// Which of the main window's platform-dependent entries a platform group offers: its
// colour modes, text copy, printer capture and the two load submenus. One row per group
// (a row may serve several groups); a group without a row gets the last, default row.

#ifndef OVRIX_PLATFORMMENUS_H
#define OVRIX_PLATFORMMENUS_H

#include <string>

struct PlatformMenus {
    // A colour entry: its menu text and the colour-mode word the renderer takes; a null
    // text hides the entry.
    struct ColorEntry {
        const char* text;
        const char* mode;
    };

    const char* groups; // the platform groups of the row, separated by spaces; null: the default
    // Without a colour menu the submenu and its status field are hidden and the entries
    // below are not read.
    bool colorMenu;
    bool original;  // "Black && white original"
    bool mono;      // "Black && white"
    bool grayscale; // "Grayscale"
    ColorEntry colors[3];
    bool copyText;
    bool printerCapture;
    bool load;
    bool loadRun;
};

// The row of a platform group ("orion" for "orion.2").
const PlatformMenus& platformMenus(const std::string& group);

#endif // OVRIX_PLATFORMMENUS_H
