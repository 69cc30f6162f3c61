// The table of class names that configuration files may use. Adding a class takes its
// header in the matching include block and one reg line in the matching table block;
// the blocks keep additions from different areas of the program apart.

#include "ObjectFactory.h"

// Object model and configuration
#include "EmuObjects.h"

// Emulation engine and machine framework

// Processors and hooks

// Chips, sound and media

// Machine models

ObjectFactory::ObjectFactory()
{
    // Object model and configuration
    reg("EmuObjectGroup", EmuObjectGroup::create);

    // Emulation engine and machine framework

    // Processors and hooks

    // Chips, sound and media

    // Machine models
}

ObjectFactory* ObjectFactory::get()
{
    static ObjectFactory instance;
    return &instance;
}

void ObjectFactory::reg(const std::string& className, CreateObjectFunc createFunc)
{
    m_registry[className] = createFunc;
}

bool ObjectFactory::isRegistered(const std::string& className) const
{
    return m_registry.count(className) != 0;
}

EmuObject* ObjectFactory::createObject(const std::string& className, const EmuValuesList& values)
{
    auto it = m_registry.find(className);
    if (it == m_registry.end())
        return nullptr;
    EmuObject* obj = it->second(values);
    if (!obj)
        return nullptr;
    obj->initConnections();
    return obj;
}
