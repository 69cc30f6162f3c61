// Where the Qt host keeps the user's settings, what a first start writes there, how the
// host options read back (a bad sample rate included), and that the INI file is the same
// UTF-8 text whichever toolkit version wrote it.

#include <gtest/gtest.h>

#include "host/Pal.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PalQt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <dirent.h>

#include <list>
#include <string>
#include <vector>

namespace {

std::vector<std::string> capturedLog;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedLog.push_back(message.toStdString());
}

QByteArray readAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& fileName, const QByteArray& contents)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

} // namespace

// Each test moves the store to a program folder of its own and puts it back afterwards.
struct QtHostSettings : ::testing::Test {
    QTemporaryDir programDir;
    QtMessageHandler previousHandler = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        capturedLog.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        palQtSetSettingsLocation(QCoreApplication::applicationDirPath());
    }

    // A portable installation in programDir (or a folder of it) with the given INI text
    // already in place. A file rewritten behind the store's back within the same moment could
    // be taken for unchanged, so each contents gets a folder of its own.
    QString usePortableStore(const QByteArray& iniText = QByteArray(), const QString& subFolder = QString())
    {
        QString folder = subFolder.isEmpty() ? programDir.path() : programDir.path() + "/" + subFolder;
        EXPECT_TRUE(QDir(folder).mkpath("_settings"));
        QString fileName = folder + "/_settings/ovrix.ini";
        if (!iniText.isEmpty())
            writeAll(fileName, iniText);
        palQtSetSettingsLocation(folder);
        return fileName;
    }
};

TEST_F(QtHostSettings, WithoutASettingsFolderTheStoreIsTheUsersOwn)
{
    palQtSetSettingsLocation(programDir.path());
    HostSettings settings;
    EXPECT_EQ(settings.fileName(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Ovrix/ovrix.ini");
    EXPECT_EQ(settings.format(), QSettings::IniFormat);
}

TEST_F(QtHostSettings, ASettingsFolderBesideTheProgramHoldsTheStore)
{
    // The user's file has an option set; the portable store must not see it.
    palQtSetSettingsLocation(programDir.path());
    {
        HostSettings user;
        user.setValue("system/vsync", "no");
    }
    QString fileName = usePortableStore();
    HostSettings settings;
    EXPECT_EQ(settings.fileName(), fileName);
    EXPECT_FALSE(settings.contains("system/vsync"));
    EXPECT_TRUE(palQtReadHostOptions().vsync);
}

TEST_F(QtHostSettings, AFirstStartWritesTheDefaults)
{
    QString fileName = usePortableStore();
    HostOptions options = palQtReadHostOptions();
    EXPECT_EQ(options.locale, "system");
    EXPECT_TRUE(options.vsync);
    EXPECT_EQ(options.sampleRate, 48000);
    EXPECT_FALSE(options.fusionStyle);

    HostSettings written(fileName);
    EXPECT_EQ(written.value("system/locale").toString(), "system");
    EXPECT_EQ(written.value("system/vsync").toString(), "yes");
    EXPECT_EQ(written.value("system/sampleRate").toString(), "48000");
    EXPECT_EQ(written.value("system/fusionStyle").toString(), "no");
    EXPECT_TRUE(readAll(fileName).contains("sampleRate=48000")); // a number, not quoted text
    EXPECT_TRUE(capturedLog.empty());
}

TEST_F(QtHostSettings, OnlyTheExactTextYesSwitchesAnOptionOn)
{
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"yes", true}, {"no", false}, {"YES", false}, {"true", false}, {"", false}};
    usePortableStore();
    for (const Case& c : cases) {
        {
            HostSettings settings;
            settings.setValue("system/vsync", c.value);
            settings.setValue("system/fusionStyle", c.value);
        }
        HostOptions options = palQtReadHostOptions();
        EXPECT_EQ(options.vsync, c.on) << c.value;
        EXPECT_EQ(options.fusionStyle, c.on) << c.value;
    }
}

TEST_F(QtHostSettings, ABadSampleRateFallsBackTo48000AndIsReported)
{
    struct Case {
        const char* text;
        int rate;
    } cases[] = {
        {"44100", 44100},  {"22050", 22050},        {"8000", 8000},       {"192000", 192000},
        {"abc", 48000},    {"0", 48000},            {"-48000", 48000},    {"7999", 48000},
        {"192001", 48000}, {"1000000000", 48000},   {"99999999999", 48000}, {"48000Hz", 48000},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        QString fileName = usePortableStore(QByteArray("[system]\nsampleRate=") + c.text + "\n",
                                            QString("case%1").arg(++caseNumber));
        capturedLog.clear();
        EXPECT_EQ(palQtReadHostOptions().sampleRate, c.rate) << c.text;
        bool bad = c.rate == 48000;
        ASSERT_EQ(capturedLog.size(), bad ? 1u : 0u) << c.text;
        if (bad) {
            EXPECT_NE(capturedLog[0].find("sampleRate"), std::string::npos);
            EXPECT_NE(capturedLog[0].find(std::string("\"") + c.text + "\""), std::string::npos) << capturedLog[0];
        }
        // The user's text stays for them to mend.
        EXPECT_EQ(HostSettings(fileName).value("system/sampleRate").toString(), c.text);
    }
}

TEST_F(QtHostSettings, TheHostRefusesARateTheAudioOutputCannotRun)
{
    EXPECT_TRUE(palSetSampleRate(44100));
    EXPECT_TRUE(palSetSampleRate(48000));
    EXPECT_FALSE(palSetSampleRate(0));
    EXPECT_FALSE(palSetSampleRate(-1));
    EXPECT_FALSE(palSetSampleRate(100000000));
}

TEST_F(QtHostSettings, PlatformOptionsComeFromTheGroupOfThePlatformsFamily)
{
    usePortableStore("[orion-config]\nCPU=Z80\nROM=rom/m35.bin\n[orion.2-config]\nCPU=8080\n");
    std::map<std::string, std::string> defines = {{"ROM", "kept"}};
    palGetPlatformDefines("orion.2", defines);
    EXPECT_EQ(defines, (std::map<std::string, std::string>{{"CPU", "Z80"}, {"ROM", "kept"}}));

    std::map<std::string, std::string> none;
    palGetPlatformDefines("rk86", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(QtHostSettings, TheDefaultPlatformIsEmptyUntilOneIsChosen)
{
    usePortableStore();
    EXPECT_EQ(palGetDefaultPlatform(), "");
    HostSettings().setValue("system/platform", "rk86");
    EXPECT_EQ(palGetDefaultPlatform(), "rk86");
}

// The same bytes must come out of both builds, and each must read what the other wrote.
TEST_F(QtHostSettings, CyrillicTextIsStoredAsPlainUtf8)
{
    const QString path = QString::fromUtf8("/home/пользователь/Игры/тетрис.rk");
    const QByteArray line = QByteArray("rk86\\openDir=") + path.toUtf8();

    QString fileName = usePortableStore();
    {
        HostSettings settings;
        settings.setValue("dirs/rk86/openDir", path);
    }
    EXPECT_TRUE(readAll(fileName).contains(line)) << readAll(fileName).constData();

    usePortableStore("[dirs]\n" + line + "\n", "handWritten");
    EXPECT_EQ(HostSettings().value("dirs/rk86/openDir").toString().toStdString(), path.toStdString());
}

TEST_F(QtHostSettings, AProgramFolderWithACyrillicNameFindsItsSettingsFolder)
{
    const QString folderName = QString::fromUtf8("Оврикс");
    ASSERT_TRUE(QDir(programDir.path()).mkpath(folderName + "/_settings"));
    const QString programFolder = programDir.path() + "/" + folderName;

    // The folder's name on disk is UTF-8, whatever the process's locale.
    bool foundUtf8Name = false;
    if (DIR* dir = opendir(QFile::encodeName(programDir.path()).constData())) {
        while (dirent* entry = readdir(dir))
            foundUtf8Name = foundUtf8Name || folderName.toUtf8() == entry->d_name;
        closedir(dir);
    }
    EXPECT_TRUE(foundUtf8Name);

    palQtSetSettingsLocation(programFolder);
    palQtReadHostOptions();
    EXPECT_TRUE(QFile::exists(programFolder + "/_settings/ovrix.ini"));
    EXPECT_EQ(HostSettings().fileName(), programFolder + "/_settings/ovrix.ini");
}

// The test program started the host as the program does, with a fresh per-user store.
TEST(QtHostStartUp, SurfacesAreDoubleBufferedAndSyncedByDefault)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(format.swapInterval(), 1);
    EXPECT_EQ(QCoreApplication::applicationName(), "ovrix");
    EXPECT_EQ(QCoreApplication::organizationName(), "Ovrix");
    std::list<std::string> defines;
    palGetPalDefines(defines);
    EXPECT_EQ(defines, std::list<std::string>{"QT"});
}

TEST(QtHostStartUp, TheClipboardCarriesUtf8BothWays)
{
    palCopyTextToClipboard("Привет, РК-86\n");
    EXPECT_EQ(palGetTextFromClipboard(), "Привет, РК-86\n");
}
