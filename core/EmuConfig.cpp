#include "core/EmuConfig.h"

#include "host/Pal.h"

bool EmuConfig::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (EmuObject::setProperty(propertyName, values))
        return true;

    if (propertyName == "addPlatform") {
        PlatformInfo pi;
        pi.platformName = values[0].asString();
        pi.configFileName = values[1].asString();
        pi.objName = values[2].asString();
        pi.cmdLineOption = values[3].asString();
        m_platformInfos.push_back(pi);
        return true;
    }
    if (propertyName == "addExtention") {
        // Kept as written: the command line looks up lower-case extensions only.
        m_extentionMap[values[0].asString()] = values[1].asString();
        return true;
    }
    if (propertyName == "runFileName") {
        palSetRunFileName(palMakeFullFileName(values[0].asString()));
        return true;
    }
    return false;
}

const PlatformInfo* EmuConfig::findPlatformInfo(const std::string& objName) const
{
    for (const PlatformInfo& pi : m_platformInfos)
        if (pi.objName == objName)
            return &pi;
    return nullptr;
}

bool EmuConfig::choosePlatform(PlatformInfo& pi, const std::string& curObjName, bool& newWindow, bool setDefault,
                               PalWindow* wnd)
{
    int pos = 0;
    for (int i = 0; i < int(m_platformInfos.size()); i++)
        if (m_platformInfos[i].objName == curObjName) {
            pos = i;
            break;
        }

    bool res = palChoosePlatform(m_platformInfos, pos, newWindow, setDefault, wnd);
    if (res) {
        if (pos < 0 || pos >= int(m_platformInfos.size()))
            return false; // a host answer outside the catalogue chooses nothing
        pi = m_platformInfos[pos];
    }
    return res;
}

void EmuConfig::showConfigWindow(int tab)
{
    palShowConfigWindow(tab);
}

void EmuConfig::updateConfig()
{
    palUpdateConfig();
}

// ---- Option tabs ----

int EmuConfigTab::s_curId = 1;

EmuConfigTab::EmuConfigTab(const std::string& tabName) : m_tabId(s_curId++)
{
    palAddTabToConfigWindow(m_tabId, tabName);
}

EmuConfigTab::~EmuConfigTab()
{
    palRemoveTabFromConfigWindow(m_tabId);
}

EmuObject* EmuConfigTab::create(const EmuValuesList& parameters)
{
    return new EmuConfigTab(parameters[0].asString());
}

bool EmuConfigTab::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (EmuObject::setProperty(propertyName, values))
        return true;

    if (propertyName == "optFileName") {
        palSetTabOptFileName(m_tabId, palMakeFullFileName(values[0].asString()));
        return true;
    }
    if (propertyName == "addControl") {
        if (!values[0].isInt() || values.size() < 2)
            return false;
        int column = int(values[0].asInt());
        if (column < 1 || column > 3)
            return false;
        auto control = findObjectOfClass<EmuConfigControl>(values[1].asString(), "EmuConfigControl");
        if (!control)
            return false;
        addControl(column, control);
        return true;
    }
    return false;
}

void EmuConfigTab::addControl(int column, EmuConfigControl* control)
{
    m_controls.push_back({column, control});
    if (auto selector = dynamic_cast<EmuConfigRadioSelector*>(control))
        palAddRadioSelectorToTab(m_tabId, column, selector->getCaption(), selector->getObjName(),
                                 selector->getPropName(), selector->getItems(), selector->getNItems());
}

EmuConfigRadioSelector::EmuConfigRadioSelector(const std::string& objName, const std::string& propName,
                                               const std::string& caption)
    : m_objName(objName), m_propName(propName), m_caption(caption)
{
}

EmuObject* EmuConfigRadioSelector::create(const EmuValuesList& parameters)
{
    return new EmuConfigRadioSelector(parameters[0].asString(), parameters[1].asString(),
                                      parameters[2].asString());
}

bool EmuConfigRadioSelector::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (EmuObject::setProperty(propertyName, values))
        return true;

    if (propertyName == "addItem") {
        if (values[0].asString().empty() || values[1].asString().empty())
            return false;
        addItem(values[0].asString(), values[1].asString());
        return true;
    }
    return false;
}

void EmuConfigRadioSelector::addItem(const std::string& value, const std::string& caption)
{
    SelectItem item;
    item.value = value;
    item.caption = caption;
    EmuObject* obj = findObj(m_objName);
    item.selected = obj && obj->getPropertyStringValue(m_propName) == value;
    m_items.push_back(item);
}
