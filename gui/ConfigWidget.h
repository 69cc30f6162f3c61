// The hardware options of a platform group (sound chips, RAM, ROM and SD disks, the files
// these use), edited in the platform-configuration dialog and kept in the settings group
// "<group>-config", from where the host hands them to the configuration reader as
// predefined symbols.

#ifndef OVRIX_CONFIGWIDGET_H
#define OVRIX_CONFIGWIDGET_H

#include <QDir>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <utility>

class HostSettings;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

class ConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigWidget(QWidget* parent = nullptr);
    ~ConfigWidget() override;

    // The panel of a platform group, tuned for it; the caller owns it.
    static ConfigWidget* create(const QString& group);
    // Whether a group has options at all, and whether its own panel comes with the
    // storage panel above it.
    static bool hasOptions(const QString& group);
    static bool hasStoragePanel(const QString& group);

    void tune(const QString& group);
    const QString& group() const { return m_group; }

    virtual void loadConfig() = 0;
    virtual void saveConfig() = 0;
    virtual void setDefaults() = 0;
    virtual void tune() {}

    // A file name as a configuration value (quoted where the language would split or
    // cut it) and back.
    static QString quoteValue(const QString& value);
    static QString unquoteValue(const QString& value);

protected:
    // The defaults map: what the group's configuration gives an unset option, then the
    // panel's own defaults for the keys it gives nothing for.
    void fillDefaults(std::initializer_list<std::pair<const char*, const char*>> ownDefaults);
    void ownDefault(const char* key, const char* value);
    void optBegin();
    void optEnd();
    QVariant optLoad(const QString& key);
    void optSave(const QString& key, const QString& value);
    QString selectFile(const QString& current, bool folder, const QString& title, const QString& filter);
    void selectFile(QLabel* label, bool folder, const QString& title, const QString& filter);

    std::unique_ptr<HostSettings> m_settings;
    QString m_group;
    QDir m_baseDir;
    QMap<QString, QString> m_defaults;
};

// RK-family storage: ROM disk and SD adapters (also the storage panel of the Specialist).
class ApogeyConfigWidget : public ConfigWidget
{
    Q_OBJECT

public:
    explicit ApogeyConfigWidget(QWidget* parent = nullptr);
    void loadConfig() override;
    void saveConfig() override;
    void setDefaults() override;
    void tune() override;

private slots:
    void onSelectRomDisk();
    void onSelectSdDir();
    void onSelectSdImg();

private:
    QStringList savedKeys() const;

    QGroupBox* m_romDiskGroupBox;
    QCheckBox* m_romDiskEnableCheckBox;
    QLabel* m_romDiskLabel;
    QToolButton* m_romDiskToolButton;
    QGroupBox* m_sdGroupBox;
    QCheckBox* m_sdEnableCheckBox;
    QLabel* m_sdLabel;
    QToolButton* m_sdToolButton;
    QGroupBox* m_sdosGroupBox;
    QRadioButton* m_tkdZrlRadioButton;
    QRadioButton* m_tkdZrlVv55RadioButton;
    QRadioButton* m_r5voxRadioButton;
    QRadioButton* m_r5voxVv55RadioButton;
    QRadioButton* m_msxRadioButton;
    QLabel* m_sdosLabel;
    QToolButton* m_sdosToolButton;
    // Why a group's controls are disabled: the machine's configuration has nothing they act on.
    QLabel* m_romDiskNote;
    QLabel* m_sdNote;
    QLabel* m_sdosNote;
};

class KorvetConfigWidget : public ConfigWidget
{
    Q_OBJECT

public:
    explicit KorvetConfigWidget(QWidget* parent = nullptr);
    void loadConfig() override;
    void saveConfig() override;
    void setDefaults() override;

private:
    QCheckBox* m_psgCheckBox;
};

class VectorConfigWidget : public ConfigWidget
{
    Q_OBJECT

public:
    explicit VectorConfigWidget(QWidget* parent = nullptr);
    void loadConfig() override;
    void saveConfig() override;
    void setDefaults() override;

private:
    QRadioButton* m_noneRadioButton;
    QRadioButton* m_edd1RadioButton;
    QRadioButton* m_edd2RadioButton;
    QRadioButton* m_eramRadioButton;
    QLabel* m_eramNote;
    QCheckBox* m_tsCheckBox;
};

class ZxConfigWidget : public ConfigWidget
{
    Q_OBJECT

public:
    explicit ZxConfigWidget(QWidget* parent = nullptr);
    void loadConfig() override;
    void saveConfig() override;
    void setDefaults() override;

private:
    QCheckBox* m_tsCheckBox;
    QCheckBox* m_gsCheckBox;
    QCheckBox* m_ay48kCheckBox;
    QCheckBox* m_bdiCheckBox;
};

class SpecConfigWidget : public ConfigWidget
{
    Q_OBJECT

public:
    explicit SpecConfigWidget(QWidget* parent = nullptr);
    void loadConfig() override;
    void saveConfig() override;
    void setDefaults() override;

private:
    QRadioButton* m_noneRadioButton;
    QRadioButton* m_ayRadioButton;
    QRadioButton* m_tsRadioButton;
    QLabel* m_ayNote;
    QCheckBox* m_intsCheckBox;
};

#endif // OVRIX_CONFIGWIDGET_H
