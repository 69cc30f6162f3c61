// The platform catalogue ("config" of "ovrix.conf") and the option-tab model that a
// host with a settings window of its own can show. Our Qt host implements the tab
// hooks as empty functions, so tabs declared by configuration files change nothing there.

#ifndef OVRIX_EMUCONFIG_H
#define OVRIX_EMUCONFIG_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/EmuObjects.h"
#include "core/PlatformInfo.h"

class PalWindow;

class EmuConfig : public EmuObject
{
public:
    const EmuPropertyTable* propertyTable() const override;

    // Asks the host's chooser, preselecting the first entry of curObjName (else the first one).
    bool choosePlatform(PlatformInfo& pi, const std::string& curObjName, bool& newWindow, bool setDefault,
                        PalWindow* wnd);
    void showConfigWindow(int tab);
    void updateConfig();

    std::vector<PlatformInfo>& getPlatformInfos() { return m_platformInfos; }
    const std::map<std::string, std::string>& getExtentionMap() const { return m_extentionMap; }
    // The first catalogue entry with this object name, or null.
    const PlatformInfo* findPlatformInfo(const std::string& objName) const;

private:
    std::vector<PlatformInfo> m_platformInfos;
    std::map<std::string, std::string> m_extentionMap; // extension as written -> object name
};

struct SelectItem {
    std::string value;
    std::string caption;
    bool selected = false;
};

class EmuConfigControl : public EmuObject
{
};

class EmuConfigTab : public EmuObject
{
public:
    explicit EmuConfigTab(const std::string& tabName);
    ~EmuConfigTab() override;

    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;

    void addControl(int column, EmuConfigControl* control);
    int getTabId() const { return m_tabId; }

    // Ids are never reused, so a host can tell the tabs of a replaced platform apart.
    static int s_curId;

private:
    std::vector<std::pair<int, EmuConfigControl*>> m_controls; // column 1..3, not owned
    int m_tabId;
};

class EmuConfigRadioSelector : public EmuConfigControl
{
public:
    EmuConfigRadioSelector(const std::string& objName, const std::string& propName, const std::string& caption);

    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;

    void addItem(const std::string& value, const std::string& caption);

    SelectItem* getItems() { return m_items.empty() ? nullptr : m_items.data(); }
    int getNItems() const { return int(m_items.size()); }
    const std::string& getCaption() const { return m_caption; }
    const std::string& getObjName() const { return m_objName; }
    const std::string& getPropName() const { return m_propName; }

private:
    std::string m_objName;
    std::string m_propName;
    std::string m_caption;
    std::vector<SelectItem> m_items;
};

#endif // OVRIX_EMUCONFIG_H
