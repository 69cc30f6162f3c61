/*
 * Turns two property texts of a platform into the flags and colour entries that decide which menus
 * are offered. listItems cuts a text into items, and platformMenus matches them against fixed
 * words; an unknown menu word such as none sets no flag.
 */
#include "gui/PlatformMenus.h"

namespace {

// The items of a property's text as the platform writes it: separated by commas, a text in
// double quotes taken whole.
std::vector<std::string> listItems(const std::string& text)
{
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos < text.size()) {
        // Runs of spaces and commas are skipped together, so a,,b gives two items.
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == ','))
            ++pos;
        if (pos >= text.size())
            break;
        size_t end;
        if (text[pos] == '"') {
            // Without a closing quote the rest of the text is the item.
            end = text.find('"', pos + 1);
            if (end == std::string::npos)
                end = text.size();
            items.push_back(text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        } else {
            end = text.find(',', pos);
            if (end == std::string::npos)
                end = text.size();
            size_t last = text.find_last_not_of(' ', end - 1);
            items.push_back(text.substr(pos, last + 1 - pos));
            pos = end;
        }
    }
    return items;
}

} // namespace

PlatformMenus platformMenus(const std::string& menus, const std::string& colorModes)
{
    PlatformMenus result;
    for (const std::string& word : listItems(menus)) {
        result.copyText |= word == "copyText";
        result.printerCapture |= word == "printerCapture";
        result.load |= word == "load";
        result.loadRun |= word == "loadRun";
    }
    std::vector<std::string> items = listItems(colorModes);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == "original")
            result.original = true;
        else if (items[i] == "mono")
            result.mono = true;
        else if (items[i] == "grayscale")
            result.grayscale = true;
        else if (i + 1 < items.size() && result.colors.size() < 3) {
            // From "Color", color, mono the first two items make one entry, and the extra step
            // keeps color from being read as a text of its own; mono then sets its flag.
            result.colors.push_back({items[i], items[i + 1]});
            ++i;
        }
    }
    result.colorMenu = !items.empty();
    return result;
}
