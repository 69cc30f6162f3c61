// The toolkit-free half of the hosts' file-name functions: both hosts resolve names and
// walk case-insensitive paths the same way and differ only in how they ask the file
// system whether a path exists and how they map letter case.

#ifndef OVRIX_PALFILENAMES_H
#define OVRIX_PALFILENAMES_H

#include <string>

using PalPathExists = bool (*)(const std::string& path);
using PalCaseMapping = std::string (*)(const std::string& text);

// base + "/" + relPath with each component spelt as given, in lower case or in upper case,
// whichever exists first; below a component found in none of them the rest stays as given.
std::string palWalkCaseInsensitivePath(const std::string& base, const std::string& relPath, PalPathExists exists,
                                       PalCaseMapping toLower, PalCaseMapping toUpper);

#endif // OVRIX_PALFILENAMES_H
