// Small classes and a fixture for configuration tests: registers with an input, an
// indexed input and an output, an object that links to a register, and a parent that
// owns what a configuration file creates. Files go to a temporary folder that the
// test host uses as the program's directory.

#ifndef OVRIX_CONFIGTESTSUPPORT_H
#define OVRIX_CONFIGTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ConfigReader.h"
#include "core/EmuObjects.h"
#include "core/Emulation.h"
#include "core/ObjectFactory.h"
#include "host/test/TestHost.h"

namespace configtest {

// Keeps a value, drives "out" with every value it takes, and records what it is told.
struct TestRegister : EmuObject {
    static EmuObject* create(const EmuValuesList& parameters)
    {
        (void)parameters;
        return new TestRegister;
    }
    void initConnections() override
    {
        ++initConnectionsCalls;
        registerInput("in", [this](unsigned v) { setValue(v); });
        registerIndexedInput("data", [this](int index, unsigned v) { indexed.push_back({index, v}); });
        out = registerOutput("out");
    }
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override
    {
        if (EmuObject::setProperty(propertyName, values))
            return true;
        if (propertyName == "value" && values[0].isInt()) {
            setValue(unsigned(values[0].asInt()));
            return true;
        }
        if (propertyName == "say") {
            std::vector<std::string> texts;
            for (int i = 0; i < values.size(); ++i)
                texts.push_back(values[i].asString());
            said.push_back(texts);
            return true;
        }
        return false;
    }
    std::string getPropertyStringValue(const std::string& propertyName) override
    {
        std::string res = EmuObject::getPropertyStringValue(propertyName);
        if (!res.empty())
            return res;
        return propertyName == "value" ? std::to_string(value) : "";
    }
    void setValue(unsigned v)
    {
        value = v;
        received.push_back(v);
        out->setValue(v);
    }

    unsigned value = 0;
    std::vector<unsigned> received;
    std::vector<std::pair<int, unsigned>> indexed;
    std::vector<std::vector<std::string>> said;
    EmuOutput* out = nullptr;
    int initConnectionsCalls = 0;
};

// Refuses creation without an argument, as classes with a required size do.
struct TestSizedRegister : TestRegister {
    static EmuObject* create(const EmuValuesList& parameters)
    {
        if (!parameters[0].isInt())
            return nullptr;
        auto obj = new TestSizedRegister;
        obj->size = int(parameters[0].asInt());
        return obj;
    }
    int size = 0;
};

// Holds a link to a register, resolved once when the property is set.
struct TestLinkUser : EmuObject {
    static EmuObject* create(const EmuValuesList& parameters)
    {
        (void)parameters;
        return new TestLinkUser;
    }
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override
    {
        if (EmuObject::setProperty(propertyName, values))
            return true;
        if (propertyName == "register") {
            TestRegister* reg = findObjectOfClass<TestRegister>(values[0].asString(), "TestRegister");
            if (!reg)
                return false;
            linked = reg;
            return true;
        }
        return false;
    }
    TestRegister* linked = nullptr;
};

// Owns the objects a file creates, as a platform or the root does.
struct TestParent : ParentObject {
    ~TestParent() override
    {
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            delete *it;
    }
    void addChild(EmuObject* child) override { children.push_back(child); }
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override
    {
        if (EmuObject::setProperty(propertyName, values))
            return true;
        if (propertyName == "say") {
            said.push_back(values[0].asString());
            return true;
        }
        return false;
    }
    std::vector<EmuObject*> children;
    std::vector<std::string> said;
};

inline void registerTestClasses()
{
    ObjectFactory* factory = ObjectFactory::get();
    factory->reg("TestRegister", TestRegister::create);
    factory->reg("TestSizedRegister", TestSizedRegister::create);
    factory->reg("TestLinkUser", TestLinkUser::create);
}

struct ConfigFileFixture : ::testing::Test {
    std::string dir;
    Emulation* emulation = nullptr;
    TestParent* parent = nullptr;

    void SetUp() override
    {
        TestHost::reset();
        std::string pattern = (std::filesystem::temp_directory_path() / "ovrix-config-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
        TestHost::setBasePath(dir);
        emulation = new Emulation;
        emulation->setFrequency(16000000);
        registerTestClasses();
        newParent();
    }
    void TearDown() override
    {
        delete parent;
        delete emulation;
        std::filesystem::remove_all(dir);
        TestHost::setBasePath("./");
        TestHost::reset();
    }

    // A fresh owner (named as a platform would be), the objects of the previous one deleted.
    void newParent(const std::string& name = "")
    {
        delete parent;
        parent = new TestParent;
        parent->setName(name);
        TestHost::clearLog();
    }

    void writeFile(const std::string& name, const std::string& text)
    {
        std::ofstream file(dir + "/" + name, std::ios::binary);
        file << text;
    }

    // Reads the text as file "test.conf" into the current parent.
    bool readConfig(const std::string& text, const std::string& platformName = "")
    {
        writeFile("test.conf", text);
        ConfigReader reader("test.conf", platformName);
        return reader.processConfigFile(parent);
    }

    template <class T>
    T* find(const std::string& name)
    {
        return dynamic_cast<T*>(EmuObject::findObj(name));
    }

    static bool logHas(const std::string& line)
    {
        for (const std::string& logged : TestHost::logLines())
            if (logged == line)
                return true;
        return false;
    }
};

} // namespace configtest

#endif // OVRIX_CONFIGTESTSUPPORT_H
