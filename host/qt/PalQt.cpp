// The Qt host: start-up and shutdown, the settings store, time and audio, dialogs, the
// clipboard and the log.

#include "host/qt/PalQt.h"
#include "host/qt/QtUtf8.h"

#include "core/EmuCalls.h"
#include "core/PlatformInfo.h"
#include "gui/ChoosePlatformDialog.h"
#include "gui/MainWindow.h"
#include "gui/PlatformConfigDialog.h"
#include "host/Pal.h"
#include "host/PalWindow.h"
#include "host/qt/EmuAudioIoDevice.h"
#include "host/qt/HostSettings.h"
#include "host/qt/RenderHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QStyleFactory>
#include <QSurfaceFormat>
#include <QTranslator>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
using AudioOutput = QAudioSink;
#else
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QTextCodec>
using AudioOutput = QAudioOutput;
#endif

#include <cstdio>

namespace {

QApplication* application = nullptr;
QTranslator* translator = nullptr;
AudioOutput* audio = nullptr;
EmuAudioIoDevice* audioDevice = nullptr;
std::string basePath;
HostOptions hostOptions;
bool isRunning = false;
bool dontRun = false;

// Log text not yet ended by a line feed.
std::string logStr;

// A program that ends without palQuit (exit() from deep inside) still shows its last log
// line. The toolkit's message output may be gone by then, so this goes to stderr directly.
struct LogFlushAtExit {
    ~LogFlushAtExit()
    {
        if (!logStr.empty()) {
            std::fprintf(stderr, "%s\n", logStr.c_str());
            logStr.clear();
        }
    }
} logFlushAtExit;

const int defaultSampleRate = 48000;

// A dialog asked for on behalf of a core window opens over that window's main window.
QWidget* dialogParent(PalWindow* window)
{
    return window ? window->getMainWindow() : nullptr;
}

void startAudio()
{
    audioDevice = new EmuAudioIoDevice;
    audioDevice->start();

    QAudioFormat format;
    format.setSampleRate(hostOptions.sampleRate);
    format.setChannelCount(2);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
#else
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec("audio/pcm");
    QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
#endif
    // Without an output the emulation runs silently: the buffer fills up and drops the rest.
    if (device.isNull()) {
        palLog("audio: no output device, sound is off\n");
        return;
    }
    audio = new AudioOutput(device, format);
    audio->setBufferSize(hostOptions.sampleRate / 5); // 50 ms of 16-bit stereo
    audio->start(audioDevice);
}

} // namespace

// ---- Life cycle and configuration ----

void palQtSetSettingsLocation(const QString& programDir)
{
    if (QDir(programDir + "/_settings").exists()) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, programDir);
        QCoreApplication::setOrganizationName("_settings");
    } else {
        QCoreApplication::setOrganizationName("Ovrix");
    }
    QCoreApplication::setApplicationName("ovrix");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

bool palQtIsValidSampleRate(int sampleRate)
{
    return sampleRate >= 8000 && sampleRate <= 192000;
}

HostOptions palQtReadHostOptions()
{
    HostOptions options;
    HostSettings settings;
    settings.beginGroup("system");

    if (!settings.contains("locale"))
        settings.setValue("locale", "system");
    options.locale = settings.value("locale").toString();

    if (!settings.contains("vsync"))
        settings.setValue("vsync", "yes");
    options.vsync = settings.value("vsync").toString() == "yes";

    if (!settings.contains("sampleRate"))
        settings.setValue("sampleRate", defaultSampleRate);
    // The mixer divides by the rate and the audio output is opened with it: a bad value must
    // not stop every start.
    QString rateText = settings.value("sampleRate").toString();
    bool isNumber = false;
    int rate = rateText.toInt(&isNumber);
    if (isNumber && palQtIsValidSampleRate(rate)) {
        options.sampleRate = rate;
    } else {
        palLog(toUtf8(settings.fileName()) + ": system/sampleRate: expected a rate from 8000 to 192000, found \"" +
               toUtf8(rateText) + "\"; using 48000\n");
        options.sampleRate = defaultSampleRate;
    }

    if (!settings.contains("fusionStyle"))
        settings.setValue("fusionStyle", "no");
    options.fusionStyle = settings.value("fusionStyle").toString() == "yes";

    settings.endGroup();
    return options;
}

bool palQtInit(int& argc, char** argv)
{
    (void)argc;
    // The toolkit sees the program name only, so that it takes none of the user's options.
    static int qtArgc = 1;
    application = new QApplication(qtArgc, argv);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // File names are UTF-8 whatever the locale says, as they always are under Qt 6.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
#endif

    QString programDir = QCoreApplication::applicationDirPath();
    palQtSetSettingsLocation(programDir);
    hostOptions = palQtReadHostOptions();

    if (hostOptions.fusionStyle)
        QApplication::setStyle(QStyleFactory::create("Fusion"));

    QSurfaceFormat format;
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(hostOptions.vsync ? 1 : 0);
    QSurfaceFormat::setDefaultFormat(format);

    g_renderHelper = new RenderHelper;

    palQtSetBasePath(programDir);

    QString locale = hostOptions.locale;
    if (locale == "system")
        locale = QLocale::system().name();
    translator = new QTranslator;
    // The standard search also finds ovrix_ru for ru_RU; without a file the texts stay English.
    if (translator->load("ovrix_" + locale, ":/translations"))
        QCoreApplication::installTranslator(translator);
    return true;
}

void palQtQuit()
{
    if (audio)
        audio->stop();
    delete audio;
    audio = nullptr;
    delete audioDevice;
    audioDevice = nullptr;
    delete g_renderHelper;
    g_renderHelper = nullptr;
    delete translator;
    translator = nullptr;
    palQtFlushLog();
    delete application;
    application = nullptr;
}

QApplication* getApplication()
{
    return application;
}

bool palInit(int& argc, char** argv)
{
    return palQtInit(argc, argv);
}

void palStart()
{
    emuSetPropertyValue("emulation", "vsync", hostOptions.vsync ? "yes" : "no");
    emuSetPropertyValue("emulation", "sampleRate", std::to_string(hostOptions.sampleRate));
    startAudio();
    isRunning = true;
    g_renderHelper->start();
}

void palExecute()
{
    if (!dontRun)
        QApplication::exec();
}

void palRequestForQuit()
{
    if (isRunning)
        QCoreApplication::quit();
    else
        dontRun = true;
}

void palQuit()
{
    palQtQuit();
}

void palIdle()
{
}

void palGetPalDefines(std::list<std::string>& defines)
{
    defines.push_back("QT");
}

void palGetPlatformDefines(const std::string& platformName, std::map<std::string, std::string>& definesMap)
{
    std::string group = platformName.substr(0, platformName.find('.'));
    HostSettings settings;
    settings.beginGroup(fromUtf8(group) + "-config");
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys)
        definesMap.insert({toUtf8(key), toUtf8(settings.value(key).toString())});
    settings.endGroup();
}

std::string palGetDefaultPlatform()
{
    HostSettings settings;
    return toUtf8(settings.value("system/platform", "").toString());
}

void palQtSetBasePath(const QString& programDir)
{
    basePath = toUtf8(programDir) + "/";
}

std::string palGetBasePath()
{
    return basePath;
}

void palUpdateConfig()
{
    if (g_renderHelper)
        g_renderHelper->updateConfig();
}

// ---- Time and audio ----

int64_t palGetCounter()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.nsecsElapsed();
}

int64_t palGetCounterFreq()
{
    return 1000000000;
}

void palPlaySample(int16_t left, int16_t right)
{
    if (audioDevice)
        audioDevice->addSample(left, right);
}

EmuAudioIoDevice* palQtGetAudioDevice()
{
    return audioDevice;
}

// Vertical sync and the sample rate are applied at start-up only: a change counts from the
// next start. A rate the audio output cannot run at is refused, so the mixer keeps its own.
bool palSetVsync(bool vsync)
{
    (void)vsync;
    return true;
}

bool palSetSampleRate(int sampleRate)
{
    return palQtIsValidSampleRate(sampleRate);
}

// ---- Dialogs, messages, clipboard and log ----

QString palQtConvertFileFilter(const std::string& filter)
{
    const QStringList fields = fromUtf8(filter).split('|');
    QString result;
    for (int k = 0; 2 * k < fields.size(); ++k) {
        const QString& description = fields[2 * k];
        if (description.isEmpty())
            break;
        QString patterns = 2 * k + 1 < fields.size() ? fields[2 * k + 1] : QString();
        if (patterns.isEmpty())
            continue;
        if (k != 0)
            result += ";;";
        result += description.left(description.indexOf('(')).trimmed() + " (";
        const QStringList pieces = patterns.split(QRegularExpression("[;,]"));
        QStringList kept;
        for (const QString& piece : pieces) {
            if (piece.isEmpty())
                break;
            kept << piece;
        }
        result += kept.join(' ') + ")";
    }
    return result;
}

QString palQtAddFilterExtension(const QString& fileName, const QString& selectedFilter, const QStringList& filters)
{
    // The patterns of a filter such as "PNG files (*.png *.PNG)".
    auto patternsOf = [](const QString& filter) {
        int open = filter.lastIndexOf('(');
        int close = filter.lastIndexOf(')');
        if (open < 0 || close < open)
            return QStringList();
        return filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
    };
    QString name = QFileInfo(fileName).fileName();
    for (const QString& filter : filters)
        for (const QString& pattern : patternsOf(filter))
            if (pattern != "*" && pattern != "*.*" &&
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(name)
                    .hasMatch())
                return fileName;
    for (const QString& pattern : patternsOf(selectedFilter))
        if (pattern.startsWith("*.") && pattern.size() > 2 && !pattern.mid(1).contains('*') && !pattern.contains('?'))
            return fileName + pattern.mid(1);
    return fileName;
}

std::string palOpenFileDialog(const std::string& title, const std::string& filter, bool write, PalWindow* window,
                              const std::string& defaultName, const std::string& folderKind)
{
    HostSettings settings;
    settings.beginGroup("dirs");
    QString prefix = !folderKind.empty() ? fromUtf8(folderKind) + "/"
                     : window            ? fromUtf8(window->getPlatformObjectName()) + "/"
                                         : QString("system/");
    QString dirKey = prefix + (write ? "saveDir" : "openDir");
    QString filterKey = prefix + (write ? "saveFilter" : "openFilter");
    QString lastDir = settings.value(dirKey, "").toString();
    QString lastFilter = settings.value(filterKey, "").toString();

    QString filters = palQtConvertFileFilter(filter);
    QFileDialog dialog(dialogParent(window), fromUtf8(title));
    if (write) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
    }
    // A first pair without patterns leaves a leading separator; it is no filter to offer.
    dialog.setNameFilters(filters.split(";;", Qt::SkipEmptyParts));
    dialog.setDirectory(lastDir);
    if (!lastFilter.isEmpty() && filters.contains(lastFilter))
        dialog.selectNameFilter(lastFilter);
    if (write && !defaultName.empty())
        dialog.selectFile(fromUtf8(defaultName));

    std::string result;
    bool accepted;
    {
        PumpPause pumpPause;
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted && !dialog.selectedFiles().isEmpty()) {
        QString fileName = dialog.selectedFiles().first();
        if (write)
            fileName = palQtAddFilterExtension(fileName, dialog.selectedNameFilter(), dialog.nameFilters());
        result = toUtf8(fileName);
        // The folder of the file chosen, also when its whole path was typed in the name field.
        settings.setValue(dirKey, QFileInfo(fileName).absolutePath());
        settings.setValue(filterKey, dialog.selectedNameFilter());
    }
    settings.endGroup();
    emuResetKeys(window);
    return result;
}

// The emulation stays still behind a message box: it is often shown from inside an
// emulation step or a change of the machine, which must not be re-entered by further steps
// from the box's own event loop.
void palMsgBox(const std::string& msg, bool critical)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, "Ovrix", fromUtf8(msg));
    PumpPause pumpPause;
    box.exec();
}

bool palChoosePlatform(std::vector<PlatformInfo>& platforms, int& pos, bool& newWindow, bool setDefault,
                       PalWindow* window)
{
    ChoosePlatformDialog dialog(dialogParent(window));
    PumpPause pumpPause;
    return dialog.execute(platforms, pos, newWindow, QString(), setDefault);
}

bool palChooseConfiguration(const std::string& platformName, PalWindow* window)
{
    PlatformConfigDialog dialog(dialogParent(window));
    PumpPause pumpPause;
    return dialog.configure(fromUtf8(platformName));
}

void palCopyTextToClipboard(const char* text)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text), QClipboard::Clipboard);
}

std::string palGetTextFromClipboard()
{
    return toUtf8(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void palLog(const std::string& text)
{
    logStr += text;
    size_t pos;
    while ((pos = logStr.find('\n')) != std::string::npos) {
        qDebug().noquote() << fromUtf8(logStr.substr(0, pos));
        logStr.erase(0, pos + 1);
    }
}

void palQtFlushLog()
{
    if (logStr.empty())
        return;
    qDebug().noquote() << fromUtf8(logStr);
    logStr.clear();
}

// ---- Hooks of a configuration window this host does not have ----

void palSetRunFileName(const std::string& runFileName)
{
    (void)runFileName;
}

void palShowConfigWindow(int curTabId)
{
    (void)curTabId;
}

void palAddTabToConfigWindow(int tabId, const std::string& tabName)
{
    (void)tabId;
    (void)tabName;
}

void palRemoveTabFromConfigWindow(int tabId)
{
    (void)tabId;
}

void palAddRadioSelectorToTab(int tabId, int column, const std::string& caption, const std::string& object,
                              const std::string& property, SelectItem* items, int nItems)
{
    (void)tabId;
    (void)column;
    (void)caption;
    (void)object;
    (void)property;
    (void)items;
    (void)nItems;
}

void palSetTabOptFileName(int tabId, const std::string& optFileName)
{
    (void)tabId;
    (void)optFileName;
}

void palWxProcessMessages() {}
