// The front end tunes its menus, option panels and settings by the platform group (the
// object name up to its first point), so every catalogue entry must be named after the
// group of its machine, its variants with a point.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::map<std::string, std::string> catalogueObjectNames()
{
    std::ifstream in(std::string(OVRIX_DATA_DIR) + "/ovrix.conf");
    std::map<std::string, std::string> byFile;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("config.addPlatform", 0) != 0)
            continue;
        // "display name", file, object name, option
        std::string rest = line.substr(line.find('"', line.find('"') + 1) + 1);
        std::stringstream fields(rest);
        std::string skip, file, obj;
        std::getline(fields, skip, ',');
        std::getline(fields, file, ',');
        std::getline(fields, obj, ',');
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        byFile[trim(file)] = trim(obj);
    }
    return byFile;
}

} // namespace

TEST(Catalogue, EveryEntryIsNamedAfterItsGroup)
{
    const std::map<std::string, std::string> groupOfFile = {
        {"zx/zx48_opense.conf", "zx"},       {"zx/zx48.conf", "zx"},
        {"zx/zx128.conf", "zx"},             {"zx/pentagon.conf", "zx"},
        {"bashkiria2m/bashkiria2m.conf", "bashkiria"},
        {"korvet/korvet.conf", "korvet"},    {"korvet/korvet11.conf", "korvet"},
        {"rk86/rk86.conf", "rk86"},          {"rk86/rk86_16.conf", "rk86"},
        {"spec/spec.conf", "spec"},          {"spec/spec_m1.conf", "spec"},
        {"specmx/specmx.conf", "spec"},      {"sp580/sp580.conf", "sp580"},
        {"eureka/eureka.conf", "eureka"},    {"vector/vector.conf", "vector"},
        {"vector/vector_z80.conf", "vector"}, {"orion/orion.conf", "orion"},
        {"apogey/apogey.conf", "apogey"},    {"kr04/kr04.conf", "kr04"},
        {"mikrosha/mikrosha.conf", "mikrosha"}, {"partner/partner.conf", "partner"},
        {"mikro80/mikro80.conf", "mikro80"}, {"ut88/ut88.conf", "ut88"},
        {"palmira/palmira.conf", "palmira"}, {"lvov/lvov.conf", "lvov"},
        {"pk8000/pk8000.conf", "pk8000"},
    };
    std::map<std::string, std::string> catalogue = catalogueObjectNames();
    ASSERT_FALSE(catalogue.empty());
    std::map<std::string, int> baseEntries;
    for (const auto& entry : catalogue) {
        SCOPED_TRACE(entry.first);
        const std::string& obj = entry.second;
        std::string group = obj.substr(0, obj.find('.'));
        auto expected = groupOfFile.find(entry.first);
        if (expected != groupOfFile.end())
            EXPECT_EQ(group, expected->second) << obj;
        // Only letters, digits and the one point: the settings and recent-file groups are
        // named by it.
        EXPECT_EQ(obj.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789."), std::string::npos) << obj;
        if (obj == group)
            baseEntries[group]++;
    }
    for (const auto& base : baseEntries)
        EXPECT_EQ(base.second, 1) << base.first;
    EXPECT_EQ(baseEntries.count("zx"), 1u);
    EXPECT_EQ(baseEntries.count("bashkiria"), 1u);
}
