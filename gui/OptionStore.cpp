/*
 * Holds the options as a map of texts and moves them between the running objects and the settings.
 * setPlatform has to come first, since object names and settings groups are built from it. A
 * platform start then runs readRunning, writeInitialSaved, loadSaved and sendToRunning in this
 * order: the keys found in the objects decide which of their options are looked up in the
 * settings, and the values from before loading are those the resets return to. The resets change
 * the settings and the map; saving the map again and sending it on is left to the caller.
 */
#include "gui/OptionStore.h"
#include "host/qt/QtUtf8.h"

#include "core/EmuCalls.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PalQt.h"

namespace {

// The running options read from the objects, in this order; the media file names follow.
const char* const runningOptionKeys[] = {
    "emulation.volume", "emulation.debug8080MnemoUpperCase", "emulation.debugZ80MnemoUpperCase",
    "emulation.debugForceZ80Mnemonics", "emulation.debugSwapF5F9", "emulation.debugResetKeys",
    "window.windowStyle", "window.frameScale", "window.shader", "window.smoothing", "window.aspectCorrection",
    "window.squarePixels", "window.wideScreen", "window.customScreenFormat", "window.fieldsMixing",
    "window.defaultWindowWidth", "window.defaultWindowHeight", "window.grayBackground", "window.desaturate",
    "cpu.debugOnHalt", "cpu.debugOnIllegalCmd", "crtRenderer.colorMode", "crtRenderer.altRenderer",
    "crtRenderer.visibleArea", "wavReader.channel", "wavReader.speedUpFactor", "tapeGrp.enabled",
    "tapeSoundSource.muted", "tapeInHook.suspendAfterResetForMs", "loader.allowMultiblock", "kbdLayout.layout",
    "kbdLayout.numpadJoystick", "kbdLayout.downAsNumpad5", "kbdLayout.upAsNumpad5", "keyboard.matrix",
    "platform.codePage", "platform.fastReset", "psgSoundSource.mixing", "gsSoundSource.mixing", "diskA.readOnly",
    "diskB.readOnly", "diskC.readOnly", "diskD.readOnly", "hdd.readOnly", "diskA.autoMount", "diskB.autoMount",
    "diskC.autoMount", "diskD.autoMount", "hdd.autoMount",
};

const char* const drives[] = {"diskA", "diskB", "diskC", "diskD", "hdd"};
const char* const ramDisks[] = {"ramDisk", "ramDisk2"};

// resolve gives these objects their names without the platform's prefix; the prefixes here and
// there have to agree.
bool isGlobalObjectOption(const QString& key)
{
    return key.startsWith("emulation.") || key.startsWith("wavReader.");
}

} // namespace

const QStringList& OptionStore::systemOptions()
{
    static const QStringList keys = {"locale",      "showHelp", "preserveSize", "selectedPlatformsOnly", "fusionStyle",
                                     "maxFps",      "limitFps", "vsync",        "sampleRate"};
    return keys;
}

bool OptionStore::isSystemOption(const QString& key)
{
    return systemOptions().contains(key);
}

// wavReader options belong to a global object too, yet they are not common and are stored with the
// platform.
bool OptionStore::isCommonOption(const QString& key)
{
    return key.startsWith("emulation.");
}

QString OptionStore::systemDefault(const QString& key)
{
    if (key == "showHelp" || key == "preserveSize")
        return "yes";
    if (key == "selectedPlatformsOnly" || key == "fusionStyle")
        return "no";
    return QString();
}

// Changes the names and leaves the map alone, so a caller that switches platforms has to clear and
// reread the options itself.
void OptionStore::setPlatform(const std::string& objectName)
{
    m_platformObjectName = objectName;
    m_settingsGroup = fromUtf8(objectName);
    m_platformGroup = m_settingsGroup.section('.', 0, 0);
}

// The entry made for a missing object option has effects later: loadSaved will look for it and
// saveStored will write it, even empty. Use peek for a plain question.
QString OptionStore::value(const QString& key)
{
    return m_options[key];
}

void OptionStore::resolve(const QString& key, std::string& object, std::string& property) const
{
    // The key is cut at its last dot. On platform orion.2, window.frameScale becomes object
    // orion.2.window with property frameScale, platform.codePage goes to object orion.2 itself,
    // and emulation.volume to object emulation. Plain system keys name no object and must not come
    // here.
    int point = key.lastIndexOf('.');
    QString objectPart = key.left(point);
    property = toUtf8(key.mid(point + 1));
    if (objectPart == "platform")
        object = m_platformObjectName;
    else if (objectPart == "emulation" || objectPart == "wavReader")
        object = toUtf8(objectPart);
    else
        object = m_platformObjectName + "." + toUtf8(objectPart);
}

QString OptionStore::getRunningValue(const QString& key) const
{
    std::string object, property;
    resolve(key, object, property);
    return fromUtf8(emuGetPropertyValue(object, property));
}

void OptionStore::setRunningValue(const QString& key, const QString& value) const
{
    std::string object, property;
    resolve(key, object, property);
    std::string text = toUtf8(value);
    emuSetPropertyValue(object, property, text);
    // The second AY chip follows the first.
    if (object == m_platformObjectName + ".psgSoundSource")
        emuSetPropertyValue(object + "2", property, text);
}

// Without force, an empty answer leaves the map as it was, whether the key was absent or had an
// older value.
void OptionStore::loadRunningValue(const QString& key, bool force)
{
    QString running = getRunningValue(key);
    if (!running.isEmpty() || force)
        m_options[key] = running;
}

// Refreshes the map without removing keys or reading the system options. The fixed list goes first
// because the autoMount entries it brings in decide below whether a file name is forced.
void OptionStore::readRunning()
{
    for (const char* key : runningOptionKeys)
        loadRunningValue(key, false);
    // A file name enters the map, even empty, wherever its drive can mount it at start.
    for (const char* drive : drives) {
        QString name(drive);
        // The empty name matters because loadSaved looks up just the object options it finds in
        // the map; a stored file name would otherwise be passed over.
        loadRunningValue(name + ".permanentFileName", m_options.contains(name + ".autoMount"));
    }
    for (const char* disk : ramDisks) {
        QString name(disk);
        loadRunningValue(name + ".autoLoad", false);
        loadRunningValue(name + ".autoSave", false);
        loadRunningValue(name + ".permanentFileName", m_options.contains(name + ".autoLoad"));
    }
}

// maxFps is the one system option that is sent, joined with limitFps: 60 goes out as 60 when
// limitFps is "true" and as 0 otherwise. Empty values of other keys are skipped, since the map
// also holds keys that were merely asked for.
void OptionStore::sendToRunning() const
{
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it) {
        if (it.key() == "maxFps") {
            // The core takes 0 as "no limit"; an empty value it would refuse.
            QString fps = m_options.value("limitFps") == "true" ? it.value() : QString("0");
            if (!fps.isEmpty())
                setRunningValue("emulation.maxFps", fps);
        } else if (!isSystemOption(it.key()) && !it.value().isEmpty()) {
            setRunningValue(it.key(), it.value());
        }
    }
}

// Has to run between readRunning and loadSaved, while the map still holds the values the platform
// came up with.
void OptionStore::writeInitialSaved()
{
    m_initialOptions = m_options;
    // Done once in the store's life. If the program starts with volume 5 and the first platform's
    // stored options set 3, the next platform reads 3 from the running object, yet its initial
    // value becomes 5 again.
    if (!m_haveProgramStartOptions) {
        m_haveProgramStartOptions = true;
        for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it)
            if (isGlobalObjectOption(it.key()))
                m_programStartOptions[it.key()] = it.value();
    }
    for (auto it = m_programStartOptions.constBegin(); it != m_programStartOptions.constEnd(); ++it)
        if (m_initialOptions.contains(it.key()))
            m_initialOptions[it.key()] = it.value();

    HostSettings settings;
    settings.beginGroup(m_settingsGroup);
    // Keys the group already has are kept, so this fills gaps and does not overwrite stored
    // choices.
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it)
        if (!isCommonOption(it.key()) && !isSystemOption(it.key()) && !settings.contains(it.key()))
            settings.setValue(it.key(), it.value());
    settings.endGroup();
}

// System options are entered whether stored or not; for the rest, a key missing from the map is
// ignored even if the settings have it. setShaderNames must come earlier, or a stored shader other
// than none is refused.
void OptionStore::loadSaved()
{
    HostSettings settings;
    settings.beginGroup("system");
    for (const QString& key : systemOptions()) {
        QString fallback = systemDefault(key);
        m_options[key] = settings.value(key, fallback).toString();
    }
    // The audio output ran at 48000 for a rate it cannot take (the host said so at start);
    // the map holds what runs, so that the next save repairs the stored value.
    QString rate = m_options.value("sampleRate");
    if (!rate.isEmpty() && !palQtIsValidSampleRate(rate.toInt())) {
        palLog(toUtf8(settings.fileName()) + ": system/sampleRate \"" + toUtf8(rate) +
               "\" is no rate from 8000 to 192000, using 48000\n");
        m_options["sampleRate"] = "48000";
    }
    settings.endGroup();

    for (const QString& group : {m_settingsGroup, QString("common")}) {
        settings.beginGroup(group);
        // The keys are copied first because the loop assigns to the map.
        const QStringList keys = m_options.keys();
        for (const QString& key : keys)
            if (!isSystemOption(key) && settings.contains(key)) {
                QString value = settings.value(key).toString();
                // The name becomes part of a file path: only a shader of the list is taken.
                if (key == "window.shader" && value != "none" && !m_shaderNames.contains(value))
                    continue;
                m_options[key] = value;
            }
        settings.endGroup();
    }
}

// Each key goes to one of three groups. An empty system option is not written and leaves its
// stored value in place.
void OptionStore::saveStored() const
{
    HostSettings settings;
    settings.beginGroup(m_settingsGroup);
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it)
        if (!isCommonOption(it.key()) && !isSystemOption(it.key()))
            settings.setValue(it.key(), it.value());
    settings.endGroup();

    settings.beginGroup("system");
    for (const QString& key : systemOptions())
        if (!m_options.value(key).isEmpty())
            settings.setValue(key, m_options.value(key));
    settings.endGroup();

    settings.beginGroup("common");
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it)
        if (isCommonOption(it.key()))
            settings.setValue(it.key(), it.value());
    settings.endGroup();
}

// The system options are put aside first because the assignment replaces the whole map, and the
// initial values were taken before loadSaved brought them in.
void OptionStore::restoreInitial(bool keepSystemOptions)
{
    QMap<QString, QString> system;
    for (const QString& key : systemOptions())
        system[key] = keepSystemOptions ? m_options.value(key) : systemDefault(key);
    m_options = m_initialOptions;
    for (auto it = system.constBegin(); it != system.constEnd(); ++it)
        m_options[it.key()] = it.value();
}

void OptionStore::resetPlatform()
{
    {
        HostSettings settings;
        settings.remove(m_settingsGroup);
        // For orion.2 this removes Last_files/orion, which the family shares, while the options
        // and dirs entries go for orion.2 alone.
        settings.remove("Last_files/" + m_platformGroup);
        settings.remove("dirs/" + m_settingsGroup);
        settings.sync();
    }
    restoreInitial(true);
}

void OptionStore::resetAll()
{
    {
        HostSettings settings;
        settings.clear();
        settings.sync();
    }
    restoreInitial(false);
    // The host's own start-up defaults, as a first start writes them.
    m_options["locale"] = "system";
    // systemDefault has no text for this option and the next, and saveStored would skip the empty
    // values.
    m_options["vsync"] = "yes";
    m_options["sampleRate"] = "48000";
}
