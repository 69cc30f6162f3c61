// Every machine of the RK family names the files it lacks, with the sizes it needs at the
// least (the glyphs its renderer reads of a font), in the one message a machine shows when
// it starts without them.

#include "tests/machines/MachineFixture.h"

namespace {

struct Case {
    const char* platform;
    std::vector<std::pair<const char*, int>> files;
};

} // namespace

TEST_F(MachineFixture, MissingFirmwareIsNamedWhenTheMachineStarts)
{
    const Case cases[] = {
        {"rk86.16", {{"rk86/mon16.bin", 2048}, {"rk86/font.bin", 1024}}},
        {"apogey", {{"apogey/apogee.rom", 4096}, {"apogey/apogee.fnt", 2048}}},
        {"mikrosha", {{"mikrosha/mikrosha.rom", 2048}, {"mikrosha/font.bin", 2048}}},
        {"mikro80", {{"mikro80/mikro80.rom", 2048}, {"mikro80/mikro80.fnt", 1024}}},
        {"ut88", {{"ut88/monitorF.bin", 2048}, {"ut88/font.bin", 1024}}},
        {"partner",
         {{"partner/partner.rom", 8192}, {"partner/basic.rom", 8192}, {"partner/fdd.rom", 2048},
          {"partner/mcpg.rom", 2048}, {"partner/font.bin", 1024}, {"partner/partner_prom.bin", 512}}},
        {"palmira", {{"palmira/palmira.rom", 2048}, {"palmira/palmira.fnt", 4096}}},
        {"kr04", {{"kr04/kr04.rom", 4096}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        prepare();
        start(c.platform);
        const std::vector<TestPlatformHost::MsgBox>& boxes = TestPlatformHost::msgBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        for (const auto& file : c.files)
            EXPECT_NE(boxes[0].text.find(base + file.first + " (" + std::to_string(file.second) + " bytes)"),
                      std::string::npos)
                << file.first << "\n" << boxes[0].text;
        TearDown();
    }
}
