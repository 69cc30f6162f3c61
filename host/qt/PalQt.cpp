// The Qt host: start-up and shutdown, settings location, time, dialogs, clipboard and log.

#include "PalQt.h"

#include "EmuCalls.h"
#include "Pal.h"
#include "PalWindow.h"
#include "PlatformInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QStyleFactory>
#include <QTimer>

namespace {

QApplication* application = nullptr;
std::string basePath;
std::string logStr;
bool isRunning = false;
bool dontRun = false;
bool vsync = true;
int sampleRate = 48000;

// The emulation pump: every 2 ms the pending events are handled, then one emulation cycle
// runs, which measures for itself how much host time has passed.
QTimer* pumpTimer = nullptr;
bool pumpPaused = false;

void onPumpTimer()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!pumpPaused)
        emuEmulationCycle();
}

// Modal host dialogs stop the pump, so that no emulation step runs inside them.
void pausePump()
{
    pumpPaused = true;
    if (pumpTimer)
        pumpTimer->stop();
}

void resumePump()
{
    pumpPaused = false;
    if (pumpTimer && isRunning)
        pumpTimer->start();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string toUtf8(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

// ---- Life cycle and configuration ----

bool palQtInit(int& argc, char** argv)
{
    (void)argc;
    // The toolkit sees the program name only, so that it takes none of the user's options.
    static int qtArgc = 1;
    application = new QApplication(qtArgc, argv);

    QString programDir = QCoreApplication::applicationDirPath();
    if (QDir(programDir + "/_settings").exists()) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, programDir);
        QCoreApplication::setOrganizationName("_settings");
    } else {
        QCoreApplication::setOrganizationName("Ovrix");
    }
    QCoreApplication::setApplicationName("ovrix");
    QSettings::setDefaultFormat(QSettings::IniFormat);

    QSettings settings;
    vsync = settings.value("system/vsync", "yes").toString() == "yes";
    // A settings file is user input: a rate that is no number, 0 or absurd falls back to the
    // default rather than reaching the mixer's divisions.
    bool isNumber = false;
    int rate = settings.value("system/sampleRate", 48000).toInt(&isNumber);
    sampleRate = isNumber && rate >= 8000 && rate <= 192000 ? rate : 48000;
    if (settings.value("system/fusionStyle").toString() == "yes")
        QApplication::setStyle(QStyleFactory::create("Fusion"));

    pumpTimer = new QTimer(application);
    pumpTimer->setInterval(2);
    QObject::connect(pumpTimer, &QTimer::timeout, onPumpTimer);

    basePath = toUtf8(programDir) + "/";
    return true;
}

void palQtQuit()
{
    pumpTimer = nullptr; // owned by the application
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
    emuSetPropertyValue("emulation", "vsync", vsync ? "yes" : "no");
    emuSetPropertyValue("emulation", "sampleRate", std::to_string(sampleRate));
    isRunning = true;
    pumpTimer->start();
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

void palGetPalDefines(std::list<std::string>& defines)
{
    defines.push_back("QT");
}

void palGetPlatformDefines(const std::string& platformName, std::map<std::string, std::string>& definesMap)
{
    std::string group = platformName.substr(0, platformName.find('.'));
    QSettings settings;
    settings.beginGroup(fromUtf8(group) + "-config");
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys)
        definesMap.insert({toUtf8(key), toUtf8(settings.value(key).toString())});
    settings.endGroup();
}

std::string palGetDefaultPlatform()
{
    QSettings settings;
    return toUtf8(settings.value("system/platform", "").toString());
}

std::string palGetBasePath()
{
    return basePath;
}

void palUpdateConfig() {}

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

// Samples have nowhere to go until the audio output exists.
void palPlaySample(int16_t left, int16_t right)
{
    (void)left;
    (void)right;
}

// Vertical sync and the sample rate are applied at start-up only: a change counts from the
// next start.
bool palSetVsync(bool vsync)
{
    (void)vsync;
    return true;
}

bool palSetSampleRate(int sampleRate)
{
    (void)sampleRate;
    return true;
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

std::string palOpenFileDialog(const std::string& title, const std::string& filter, bool write, PalWindow* window)
{
    QSettings settings;
    settings.beginGroup("dirs");
    QString prefix = window ? fromUtf8(window->getPlatformObjectName()) + "/" : QString("system/");
    QString dirKey = prefix + (write ? "saveDir" : "openDir");
    QString filterKey = prefix + (write ? "saveFilter" : "openFilter");
    QString lastDir = settings.value(dirKey, "").toString();
    QString lastFilter = settings.value(filterKey, "").toString();

    QString filters = palQtConvertFileFilter(filter);
    QFileDialog dialog(nullptr, fromUtf8(title));
    if (write) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
    }
    dialog.setNameFilter(filters);
    dialog.setDirectory(lastDir);
    if (!lastFilter.isEmpty() && filters.contains(lastFilter))
        dialog.selectNameFilter(lastFilter);

    std::string result;
    pausePump();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        result = toUtf8(dialog.selectedFiles().first());
        settings.setValue(dirKey, dialog.directory().absolutePath());
        settings.setValue(filterKey, dialog.selectedNameFilter());
    }
    resumePump();
    settings.endGroup();
    emuResetKeys(window);
    return result;
}

void palMsgBox(const std::string& msg, bool critical)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, "Ovrix", fromUtf8(msg));
    box.exec();
}

// The platform chooser in its plainest form, a list of the catalogue's names.
bool palChoosePlatform(std::vector<PlatformInfo>& platforms, int& pos, bool& newWindow, bool setDefault,
                       PalWindow* window)
{
    (void)setDefault;
    (void)window;
    QStringList names;
    for (const PlatformInfo& info : platforms)
        names << fromUtf8(info.platformName);
    if (names.isEmpty())
        return false;
    bool confirmed = false;
    pausePump();
    QString chosen = QInputDialog::getItem(nullptr, "Ovrix", QObject::tr("Platform:"), names,
                                           pos >= 0 && pos < names.size() ? pos : 0, false, &confirmed);
    resumePump();
    if (!confirmed)
        return false;
    pos = int(names.indexOf(chosen));
    newWindow = false;
    return pos >= 0;
}

// The hardware-options dialog is not in this host yet: it answers as if the user cancelled.
bool palChooseConfiguration(const std::string& platformName, PalWindow* window)
{
    (void)platformName;
    (void)window;
    return false;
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
