// File names as every host resolves them; see PalFileNames.h.

#include "host/PalFileNames.h"

#include "host/Pal.h"

// Turns the names the core uses into host paths, either by prefixing the base path or by probing
// the file system one component at a time for a spelling that exists.
std::string palMakeFullFileName(const std::string& fileName)
{
    // A colon in second place marks a drive name such as "C:x", which stays as given, like an
    // empty name.
    if (fileName.empty() || fileName[0] == '/' || fileName[0] == '\\' || (fileName.size() > 1 && fileName[1] == ':'))
        return fileName;
    // No separator is added here, so the base path must end with its own.
    return palGetBasePath() + fileName;
}

std::string palWalkCaseInsensitivePath(const std::string& base, const std::string& relPath, PalPathExists exists,
                                       PalCaseMapping toLower, PalCaseMapping toUpper)
{
    std::string path = base;
    // Each component brings its own slash; base "/" becomes "" and "a" then gives "/a".
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    bool stop = false;
    size_t start = 0;
    for (;;) {
        size_t slash = relPath.find('/', start);
        std::string component = relPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string next;
        if (stop || exists(path + "/" + component)) {
            next = component;
        } else if (exists(path + "/" + toLower(component))) {
            next = toLower(component);
        } else if (exists(path + "/" + toUpper(component))) {
            next = toUpper(component);
        } else {
            next = component;
            stop = true; // nothing can exist below a missing component
        }
        path += "/" + next;
        // Tested after appending, so an empty relPath still adds one "/".
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return path;
}
