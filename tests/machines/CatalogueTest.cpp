// The platform catalogue of data/ovrix.conf as the dialogs show it: the settings dialog
// lists one entry per family (object names without a point) under its name up to the first
// "(", so two families must not share that name, and a machine that is a variant of another
// (a different RAM size, another monitor) must be named as one, so that it shares the
// family's colour modes, option panel and menu group.

#include "MachineFixture.h"

#include <map>

TEST_F(MachineFixture, EachFamilyHasItsOwnNameInThePlatformList)
{
    prepare();
    start("rk86");
    std::map<std::string, std::string> families;
    for (const PlatformInfo& info : emuGetPlatforms()) {
        if (info.objName.find('.') != std::string::npos)
            continue;
        // The list keeps the blank before the "(", which nobody sees.
        std::string shown = info.platformName.substr(0, info.platformName.find('('));
        shown.erase(shown.find_last_not_of(' ') + 1);
        auto [it, added] = families.emplace(shown, info.objName);
        EXPECT_TRUE(added) << "\"" << shown << "\" stands for both " << it->second << " and " << info.objName;
    }
    EXPECT_FALSE(families.empty());
}
