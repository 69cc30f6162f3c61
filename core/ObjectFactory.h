// Creates configured objects by class name. Each class contributes a static create
// function that builds the object from the creation arguments of its object line;
// plainCreate serves a class that takes none.

#ifndef OVRIX_OBJECTFACTORY_H
#define OVRIX_OBJECTFACTORY_H

#include <map>
#include <string>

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

    // Enters a class name, replacing an earlier function of the same name. Besides the
    // constructor's table, only tests register names (classes of their own).
    void reg(const std::string& className, CreateObjectFunc createFunc);
    bool isRegistered(const std::string& className) const;
    // The create function of a class whose objects take no creation arguments.
    template <class T>
    static EmuObject* plainCreate(const EmuValuesList&)
    {
        return new T;
    }
    int size() const { return int(m_registry.size()); }

private:
    ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::map<std::string, CreateObjectFunc> m_registry;
};

#endif // OVRIX_OBJECTFACTORY_H
