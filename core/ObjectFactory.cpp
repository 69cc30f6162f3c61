#include "core/ObjectFactory.h"

#include "host/Pal.h"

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

std::vector<std::string> ObjectFactory::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : m_registry)
        result.push_back(entry.first);
    return result;
}

EmuObject* ObjectFactory::ofClass(EmuObject* obj, const std::type_info& expected)
{
    if (!obj || typeid(*obj) == expected)
        return obj;
    emuLog << "ObjectFactory: the create function for " << expected.name() << " made a " << typeid(*obj).name()
           << "\n";
    delete obj;
    return nullptr;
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
