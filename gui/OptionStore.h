// The user's options at run time: one map of text values that mirrors the running
// platform's options (keys "object.property") and the system options (plain keys), read
// from and sent to the running objects, and kept in the user settings: the platform's own
// group, "common" for the emulation's options shared by every platform, and "system".
//
// The settings dialog shows and edits this map; the main window and the dialogs that come
// later read and write it through the same calls. No widget lives here.

#ifndef OVRIX_OPTIONSTORE_H
#define OVRIX_OPTIONSTORE_H

#include <string>

#include <QMap>
#include <QString>
#include <QStringList>

class OptionStore
{
public:
    // The nine system options, in the order they are loaded.
    static const QStringList& systemOptions();
    static bool isSystemOption(const QString& key);
    // Keys of the emulation's own options ("emulation.volume"), stored in "common".
    static bool isCommonOption(const QString& key);
    // What a system option is when the settings hold none (empty: no value).
    static QString systemDefault(const QString& key);

    // The running platform, by its object name ("orion.2"). Its options are kept in the
    // settings group of that name, so that a machine's variants keep their own; the family
    // group ("orion") names its recent files and the colour modes it offers.
    void setPlatform(const std::string& objectName);
    const std::string& getPlatformObjectName() const { return m_platformObjectName; }
    const QString& getPlatformGroup() const { return m_platformGroup; }
    const QString& getSettingsGroup() const { return m_settingsGroup; }

    // The value of an option; a missing key is entered with the empty value.
    QString value(const QString& key);
    // The value of an option without entering it; empty when absent.
    QString peek(const QString& key) const { return m_options.value(key); }
    bool contains(const QString& key) const { return m_options.contains(key); }
    void setValue(const QString& key, const QString& value) { m_options[key] = value; }
    const QMap<QString, QString>& options() const { return m_options; }
    const QMap<QString, QString>& initialOptions() const { return m_initialOptions; }
    void clear() { m_options.clear(); }

    // Exchange with the running objects.
    QString getRunningValue(const QString& key) const;
    void setRunningValue(const QString& key, const QString& value) const;
    void loadRunningValue(const QString& key, bool force);
    void readRunning();
    void sendToRunning() const;

    // Exchange with the user settings.
    void writeInitialSaved();
    void loadSaved();
    // The shaders beside the program: a stored shader name must be one of them.
    void setShaderNames(const QStringList& names) { m_shaderNames = names; }
    void saveStored() const;

    // The resets: the platform's own settings (and its recent files and folders), or every
    // setting. The map returns to the values the platform started with, the emulation's to
    // those the program started with.
    void resetPlatform();
    void resetAll();

private:
    // Object and property name of a running option's key.
    void resolve(const QString& key, std::string& object, std::string& property) const;
    void restoreInitial(bool keepSystemOptions);

    QMap<QString, QString> m_options;
    QStringList m_shaderNames;
    QMap<QString, QString> m_initialOptions;
    // The global objects' options ("emulation.", "wavReader.") as the program started: the
    // objects outlive platforms and carry the last platform's stored values into the next.
    QMap<QString, QString> m_programStartOptions;
    bool m_haveProgramStartOptions = false;
    std::string m_platformObjectName;
    QString m_platformGroup;
    QString m_settingsGroup;
};

#endif // OVRIX_OPTIONSTORE_H
