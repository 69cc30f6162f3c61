// The platform catalogue of data/ovrix.conf as the dialogs show it. A machine that is a
// variant of another (a different RAM size, another monitor or processor) has an object name
// with a point, so that it shares the family's colour modes, option panel and menu group,
// and the settings dialog, which lists families only under their names up to the first "(",
// does not show the family twice.

#include "MachineFixture.h"

TEST_F(MachineFixture, VariantsAreNamedAsVariantsOfTheirFamily)
{
    prepare();
    start("rk86");
    const struct {
        const char* option;
        const char* family;
    } cases[] = {
        {"rk86_16", "rk86"}, {"spec_m1", "spec"}, {"specmx", "spec"}, {"vector_z80", "vector"}, {"opense", "zx48"},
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
