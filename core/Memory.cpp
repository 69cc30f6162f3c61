#include "core/Memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/AddrSpace.h"
#include "host/Pal.h"
#include "host/PalFile.h"

namespace {

// A size from a configuration line may be absurd (a negative number reads as almost
// 4 GB): such a memory is made empty rather than ending the program.
uint8_t* allocateBytes(unsigned size, uint8_t fill)
{
    if (size == 0)
        return nullptr;
    uint8_t* bytes = new (std::nothrow) uint8_t[size];
    if (bytes)
        memset(bytes, fill, size);
    return bytes;
}

// A RAM's zeros come from calloc, which hands out a large block as pages the system zeroes
// when they are first touched: a RAM disk of a megabyte costs nothing until the machine
// uses it. Freed with std::free.
uint8_t* allocateZeroBytes(unsigned size)
{
    return size == 0 ? nullptr : static_cast<uint8_t*>(std::calloc(size, 1));
}

} // namespace

uint8_t* readImageFile(const std::string& fileName, int64_t maxSize, int& size)
{
    size = 0;
    std::string fullName = palMakeFullFileName(fileName);
    PalFile file;
    int64_t fileSize = file.open(fullName, "r") ? file.getSize() : 0;
    file.close();
    if (fileSize > maxSize) {
        emuLog << fullName << ": " << std::to_string(fileSize) << " bytes, at most " << std::to_string(maxSize)
               << " expected\n";
        EmuObject::noteMissingFile(fullName, int(maxSize), fileSize > INT32_MAX ? INT32_MAX : int(fileSize));
        size = fileSize > INT32_MAX ? INT32_MAX : int(fileSize);
        return nullptr;
    }
    return palReadFile(fileName, size, true);
}

// ---- Ram ----

Ram::Ram(unsigned size) : m_size(size), m_data(allocateZeroBytes(size)), m_buffer(nullptr)
{
    m_supportsTags = true;
    if (!m_data)
        m_size = 0;
}

Ram::Ram(uint8_t* buffer, unsigned size) : m_size(buffer ? size : 0), m_data(buffer), m_buffer(buffer)
{
    m_supportsTags = true;
}

Ram::~Ram()
{
    if (!m_buffer)
        std::free(m_data);
}

EmuObject* Ram::create(const EmuValuesList& parameters)
{
    if (!checkConfigSize(parameters[0], "Ram") || !chargeConfigAllocation(parameters[0].asInt(), "Ram"))
        return nullptr;
    unsigned size = unsigned(parameters[0].asInt());
    Ram* ram = new Ram(size);
    if (!ram->getDataPtr()) {
        emuLog << "Ram: can't allocate " << parameters[0].asString() << " bytes\n";
        delete ram;
        return nullptr;
    }
    return ram;
}

bool Ram::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (!AddressableDevice::setProperty(propertyName, values))
        return false;
    // The mask and the tag shape how address spaces read this RAM in place.
    if (propertyName == "addrMask" || propertyName == "tag")
        AddrSpace::memoryLayoutChanged();
    return true;
}

// ---- Rom ----

Rom::Rom(unsigned size, const std::string& fileName, unsigned offset, bool partOfFile, unsigned wholeSize)
    : m_size(size)
{
    m_image = allocateBytes(size, 0xFF);
    if (!m_image) {
        m_size = 0;
        return;
    }
    int sizeToRead = size > unsigned(INT32_MAX) ? INT32_MAX : int(size);
    int fileOffset = offset > unsigned(INT32_MAX) ? INT32_MAX : int(offset);
    int bytesRead = palReadFromFile(fileName, fileOffset, sizeToRead, m_image, true);
    // The machine runs on 0xFF where the image is missing, as a board without its ROM
    // would; the user is told where the program looked.
    if (bytesRead < sizeToRead && (bytesRead <= 0 || wholeSize == 0 || unsigned(bytesRead) < wholeSize)) {
        std::string fullName = palMakeFullFileName(fileName);
        if (bytesRead <= 0)
            emuLog << "ROM image not found: " << fullName << " (" << sizeToRead << " bytes expected)\n";
        else
            emuLog << "ROM image too short: " << fullName << " (" << sizeToRead << " bytes expected, " << bytesRead
                   << " found)\n";
        noteMissingFile(fullName, sizeToRead, bytesRead > 0 ? bytesRead : -1);
    } else if (!partOfFile) {
        // Only the slot's bytes are used: a larger file is most likely another machine's ROM
        // or a ROM set in one file, and the user is told rather than left with its start.
        PalFile file;
        std::string fullName = palMakeFullFileName(fileName);
        int64_t fileSize = file.open(fullName, "r") ? file.getSize() : 0;
        file.close();
        if (fileSize > int64_t(offset) + sizeToRead) {
            emuLog << "ROM image of the wrong size: " << fullName << " (" << sizeToRead << " bytes expected, "
                   << std::to_string(fileSize) << " found)\n";
            noteMissingFile(fullName, sizeToRead, fileSize > INT32_MAX ? INT32_MAX : int(fileSize));
        }
    }
    if (bytesRead <= 0) {
        delete[] m_image;
        m_image = nullptr;
    }
}

Rom::Rom()
{
}

Rom::~Rom()
{
    delete[] m_image;
}

EmuObject* Rom::create(const EmuValuesList& parameters)
{
    if (!checkConfigSize(parameters[1], "Rom") || !chargeConfigAllocation(parameters[1].asInt(), "Rom"))
        return nullptr;
    // A ROM given an offset (0 too) is a part of a file that holds more; the fourth value,
    // when given, is the smallest image the socket takes as whole.
    auto* rom = new Rom(unsigned(parameters[1].asInt()), parameters[0].asString(), unsigned(parameters[2].asInt()),
                        parameters.size() > 2, parameters[3].isInt() ? unsigned(parameters[3].asInt()) : 0);
    if (rom->getSize() == 0) {
        emuLog << "Rom: can't allocate " << parameters[1].asString() << " bytes\n";
        delete rom;
        return nullptr;
    }
    return rom;
}

bool Rom::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (!AddressableDevice::setProperty(propertyName, values))
        return false;
    if (propertyName == "addrMask")
        AddrSpace::memoryLayoutChanged();
    return true;
}

// ---- NullSpace ----

EmuObject* NullSpace::create(const EmuValuesList& parameters)
{
    if (!parameters[0].isInt())
        return nullptr;
    return new NullSpace(uint8_t(parameters[0].asInt() & 0xFF));
}
