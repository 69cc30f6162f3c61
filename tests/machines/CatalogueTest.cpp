// The platform catalogue of data/ovrix.conf as the dialogs show it. A machine that is a
// variant of another (a different RAM size, another monitor or processor) has an object name
// with a point, so that it shares the family's colour modes, option panel and menu group,
// and the settings dialog, which lists families only under their names up to the first "(",
// does not show the family twice.

#include "tests/machines/MachineFixture.h"

#include <map>

TEST_F(MachineFixture, VariantsAreNamedAsVariantsOfTheirFamily)
{
    prepare();
    start("rk86");
    const struct {
        const char* option;
        const char* family;
    } cases[] = {
        {"rk86_16", "rk86"}, {"spec_m1", "spec"}, {"specmx", "spec"}, {"vector_z80", "vector"}, {"opense", "zx"},
        {"zx128", "zx"}, {"pentagon", "zx"}, {"korvet11", "korvet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const PlatformInfo* found = nullptr;
        for (const PlatformInfo& info : emuGetPlatforms())
            if (info.cmdLineOption == c.option)
                found = &info;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->objName.substr(0, found->objName.find('.')), c.family);
        EXPECT_NE(found->objName.find('.'), std::string::npos) << found->objName;
    }
}

// The menus, panels and option groups go by the group, so the family's plain entry is named
// by the group itself: exactly one per group.
TEST_F(MachineFixture, EveryFamilyHasOneEntryNamedByItsGroup)
{
    prepare();
    start("rk86");
    const struct {
        const char* option;
        const char* objName;
    } cases[] = {{"zx48", "zx"}, {"bashkiria2m", "bashkiria"}, {"korvet", "korvet"}, {"sp580", "sp580"},
                 {"eureka", "eureka"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::string found;
        for (const PlatformInfo& info : emuGetPlatforms())
            if (info.cmdLineOption == c.option)
                found = info.objName;
        EXPECT_EQ(found, c.objName);
    }
    std::map<std::string, int> plain;
    for (const PlatformInfo& info : emuGetPlatforms()) {
        std::string group = info.objName.substr(0, info.objName.find('.'));
        plain[group] += info.objName == group ? 1 : 0;
    }
    for (const auto& g : plain)
        EXPECT_EQ(g.second, 1) << g.first;
}
