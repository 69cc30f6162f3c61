// The plain memories behind the address spaces.
//
//   class        read                              write
//   Ram          byte at addr (masked), tags it    stores, tags it
//   Rom          image byte at addr (masked)       ignored
//   NullSpace    one constant byte                 ignored
//
// Addresses outside a memory's size read 0xFF; writes there are dropped.

#ifndef OVRIX_MEMORY_H
#define OVRIX_MEMORY_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"

// A whole file a machine needs (a font, a ROM-disk image), under the program's folder, read
// only when it is no larger than maxSize. A larger one is the wrong file: it is logged as
// "<full name>: <size> bytes, at most <maxSize> expected", named in the missing-files
// message as of the wrong size, and null is returned with size set to the file's size (at
// most INT32_MAX); a file not found gives null and size 0.
uint8_t* readImageFile(const std::string& fileName, int64_t maxSize, int& size);

class Ram : public AddressableDevice
{
public:
    explicit Ram(unsigned size);
    // Works on a buffer the caller owns and keeps: it is neither cleared nor freed.
    Ram(uint8_t* buffer, unsigned size);
    ~Ram() override;
    static EmuObject* create(const EmuValuesList& parameters);

    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    void writeByte(int addr, uint8_t value) override
    {
        m_lastTag = m_tag;
        int p = m_addrMask ? int(unsigned(addr) & m_addrMask) : addr;
        if (unsigned(p) < m_size)
            m_data[p] = value;
    }
    uint8_t readByte(int addr) override
    {
        m_lastTag = m_tag;
        int p = m_addrMask ? int(unsigned(addr) & m_addrMask) : addr;
        return unsigned(p) < m_size ? m_data[p] : 0xFF;
    }

    unsigned getSize() const { return m_size; }
    uint8_t* getDataPtr() const { return m_data; }
    int getTag() const { return m_tag; }

protected:
    unsigned m_size;
    uint8_t* m_data;
    uint8_t* m_buffer; // the caller's buffer, or null when the array is our own
};

class Rom : public AddressableDevice
{
public:
    // Reads up to size bytes of fileName from byte offset on; what the file does not
    // cover stays 0xFF. A file that gives no byte leaves the ROM without an image. An image
    // shorter than size is reported as missing bytes unless it holds at least wholeSize
    // (a socket that takes chips of more than one size). Unless the ROM is a part of a
    // larger file (partOfFile), a file larger than the ROM is the wrong image: it is named
    // as such, as a missing or short one is.
    Rom(unsigned size, const std::string& fileName, unsigned offset, bool partOfFile = false,
        unsigned wholeSize = 0);
    Rom();
    ~Rom() override;
    static EmuObject* create(const EmuValuesList& parameters);

    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    void writeByte(int addr, uint8_t value) override
    {
        (void)addr;
        (void)value;
    }
    uint8_t readByte(int addr) override
    {
        int p = m_addrMask ? int(unsigned(addr) & m_addrMask) : addr;
        return m_image && unsigned(p) < m_size ? m_image[p] : 0xFF;
    }

    virtual uint8_t* getDataPtr() { return m_image; }
    virtual uint8_t* operator[](int i) { return m_image + i; }

    unsigned getSize() const { return m_size; }

protected:
    unsigned m_size = 0;
    uint8_t* m_image = nullptr;
};

class NullSpace : public AddressableDevice
{
public:
    explicit NullSpace(uint8_t value) : m_value(value) {}
    static EmuObject* create(const EmuValuesList& parameters);

    void writeByte(int addr, uint8_t value) override
    {
        (void)addr;
        (void)value;
    }
    uint8_t readByte(int addr) override
    {
        (void)addr;
        return m_value;
    }

private:
    uint8_t m_value;
};

#endif // OVRIX_MEMORY_H
