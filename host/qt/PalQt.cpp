// The Qt host: start-up and shutdown, settings location, time, dialogs, clipboard and log.

#include "PalQt.h"

#include "Pal.h"
#include "PalWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QStyleFactory>

namespace {

QApplication* application = nullptr;
std::string basePath;
std::string logStr;
bool isRunning = false;
bool dontRun = false;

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
    if (settings.value("system/fusionStyle").toString() == "yes")
        QApplication::setStyle(QStyleFactory::create("Fusion"));

    basePath = toUtf8(programDir) + "/";
    return true;
}

void palQtQuit()
{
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
    isRunning = true;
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
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        result = toUtf8(dialog.selectedFiles().first());
        settings.setValue(dirKey, dialog.directory().absolutePath());
        settings.setValue(filterKey, dialog.selectedNameFilter());
    }
    settings.endGroup();
    return result;
}

void palMsgBox(const std::string& msg, bool critical)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, "Ovrix", fromUtf8(msg));
    box.exec();
}

// The platform chooser and the hardware-options dialog are not in this host yet: both
// answer as if the user cancelled.
bool palChoosePlatform(std::vector<PlatformInfo>& platforms, int& pos, bool& newWindow, bool setDefault,
                       PalWindow* window)
{
    (void)platforms;
    (void)pos;
    (void)newWindow;
    (void)setDefault;
    (void)window;
    return false;
}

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
