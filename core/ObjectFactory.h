// Creates configured objects by class name. Each folder of classes enters its own names
// (registerCpuClasses, registerZxClasses ...); a class that reads creation arguments from
// its object line does so in a static create function, any other is made with new.

#ifndef OVRIX_OBJECTFACTORY_H
#define OVRIX_OBJECTFACTORY_H

#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/EmuObjects.h"
#include "core/Parameters.h"

// A new object made with new, or null when the arguments are refused. It only
// constructs: naming, platform and parent are the configuration reader's business.
typedef EmuObject* (*CreateObjectFunc)(const EmuValuesList& parameters);

class ObjectFactory
{
public:
    static ObjectFactory* get();

    // The new object with its inputs and outputs registered, or null when the class
    // name is not registered or its create function refuses the arguments.
    EmuObject* createObject(const std::string& className, const EmuValuesList& values);

    // Enters a class name, replacing an earlier function of the same name.
    void reg(const std::string& className, CreateObjectFunc createFunc);
    // Enters T under a class name: made by T::create where T has one, by new T otherwise.
    template <class T>
    void add(const std::string& className)
    {
        reg(className, &createAs<T>);
    }
    // A class made with new whatever create function it inherits: one whose base's create
    // would make the base.
    template <class T>
    void addPlain(const std::string& className)
    {
        reg(className, [](const EmuValuesList&) -> EmuObject* { return new T; });
    }
    bool isRegistered(const std::string& className) const;
    // Every registered class name, in order.
    std::vector<std::string> names() const;
    int size() const { return int(m_registry.size()); }

private:
    template <class T, class = void>
    struct HasCreate : std::false_type {};
    template <class T>
    struct HasCreate<T, std::void_t<decltype(T::create(std::declval<const EmuValuesList&>()))>> : std::true_type {};

    template <class T>
    static EmuObject* createAs(const EmuValuesList& values)
    {
        if constexpr (HasCreate<T>::value)
            return ofClass(T::create(values), typeid(T));
        else
            return new T;
    }
    // A create function found in a base class of T would make the base: such an object is
    // deleted and logged, so that the configuration line fails instead of building a part
    // of the wrong kind.
    static EmuObject* ofClass(EmuObject* obj, const std::type_info& expected);

    ObjectFactory() = default;
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::map<std::string, CreateObjectFunc> m_registry;
};

#endif // OVRIX_OBJECTFACTORY_H
