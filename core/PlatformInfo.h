// One entry of the platform catalogue that "ovrix.conf" fills.

#ifndef OVRIX_PLATFORMINFO_H
#define OVRIX_PLATFORMINFO_H

#include <string>

struct PlatformInfo {
    std::string platformName;   // shown in the chooser and the platform menu
    std::string configFileName; // the machine's configuration file
    std::string objName;        // prefix of the platform's object names
    std::string cmdLineOption;  // the single-dash switch that selects it, without the dash
};

#endif // OVRIX_PLATFORMINFO_H
