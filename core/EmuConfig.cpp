/*
 * Holds the catalogue of platforms and the file extension map, and builds the tabs of the
 * configuration window. Both are filled through property tables, as configuration lines are
 * applied one by one. A radio selector gathers its items first, and a tab then passes the finished
 * selector to the host, tied to an object and property by name. Choosing a platform and showing
 * the window are left to the host.
 */
#include "core/EmuConfig.h"

#include "host/Pal.h"

const EmuPropertyTable* EmuConfig::propertyTable() const
{
    using P = EmuProperties<EmuConfig>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "addPlatform",
            [](EmuConfig& config, const EmuValuesList& values) {
                PlatformInfo pi;
                pi.platformName = values[0].asString();
                pi.configFileName = values[1].asString();
                pi.objName = values[2].asString();
                pi.cmdLineOption = values[3].asString();
                // Entries are appended without a check for duplicates; a lookup by object name
                // finds the first.
                config.m_platformInfos.push_back(pi);
                return true;
            },
            nullptr),
        P::custom(
            "addExtention",
            [](EmuConfig& config, const EmuValuesList& values) {
                // Kept as written: the command line looks up lower-case extensions only.
                config.m_extentionMap[values[0].asString()] = values[1].asString();
                return true;
            },
            nullptr),
        P::custom(
            "runFileName",
            [](EmuConfig&, const EmuValuesList& values) {
                // The name is made a full file name before the host gets it.
                palSetRunFileName(palMakeFullFileName(values[0].asString()));
                return true;
            },
            nullptr),
    });
    return &table;
}

// The pointer leads into the vector, so a later "addPlatform" may invalidate it. An unknown name
// gives null.
const PlatformInfo* EmuConfig::findPlatformInfo(const std::string& objName) const
{
    for (const PlatformInfo& pi : m_platformInfos)
        if (pi.objName == objName)
            return &pi;
    return nullptr;
}

// pi is written only when the result is true; on a cancelled or invalid choice the caller's value
// stays.
bool EmuConfig::choosePlatform(PlatformInfo& pi, const std::string& curObjName, bool& newWindow, bool setDefault,
                               PalWindow* wnd)
{
    // The first platform is preselected when the current one is not in the catalogue.
    int pos = 0;
    for (int i = 0; i < int(m_platformInfos.size()); i++)
        if (m_platformInfos[i].objName == curObjName) {
            pos = i;
            break;
        }

    bool res = palChoosePlatform(m_platformInfos, pos, newWindow, setDefault, wnd);
    if (res) {
        // The host may have changed pos. With an empty catalogue even 0 is out of range, so
        // nothing is chosen.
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

// Ids come from a counter that only goes up: the first tab gets 1, the next 2, and a deleted tab's
// id is not given out again. The host knows the tab by this id from here until the destructor
// removes it.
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

const EmuPropertyTable* EmuConfigTab::propertyTable() const
{
    using P = EmuProperties<EmuConfigTab>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "optFileName",
            [](EmuConfigTab& tab, const EmuValuesList& values) {
                palSetTabOptFileName(tab.m_tabId, palMakeFullFileName(values[0].asString()));
                return true;
            },
            nullptr),
        P::custom(
            "addControl",
            [](EmuConfigTab& tab, const EmuValuesList& values) {
                if (!values[0].isInt() || values.size() < 2)
                    return false;
                int column = int(values[0].asInt());
                // Columns count from 1, and three are accepted; 0 or 4 refuses the line.
                if (column < 1 || column > 3)
                    return false;
                auto control = findObjectOfClass<EmuConfigControl>(values[1].asString(), "EmuConfigControl");
                if (!control)
                    return false;
                tab.addControl(column, control);
                return true;
            },
            nullptr),
    });
    return &table;
}

void EmuConfigTab::addControl(int column, EmuConfigControl* control)
{
    // Every control is recorded, but only a radio selector is passed on to the host.
    m_controls.push_back({column, control});
    // The item count is taken at this moment, so a selector should have all its items before it is
    // added to a tab.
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

const EmuPropertyTable* EmuConfigRadioSelector::propertyTable() const
{
    using P = EmuProperties<EmuConfigRadioSelector>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "addItem",
            [](EmuConfigRadioSelector& selector, const EmuValuesList& values) {
                // Both the value and its caption are needed; an item lacking either is refused.
                if (values[0].asString().empty() || values[1].asString().empty())
                    return false;
                selector.addItem(values[0].asString(), values[1].asString());
                return true;
            },
            nullptr),
    });
    return &table;
}

// Whether the item is marked as selected is settled here, once, by comparing its value with the
// property's current text. A later change of the property does not alter the stored mark.
void EmuConfigRadioSelector::addItem(const std::string& value, const std::string& caption)
{
    SelectItem item;
    item.value = value;
    item.caption = caption;
    // The object is looked up by name for each item, so it must exist by now for the mark to be
    // set; without it the item is still added, unselected.
    EmuObject* obj = findObj(m_objName);
    item.selected = obj && obj->getPropertyStringValue(m_propName) == value;
    m_items.push_back(item);
}
