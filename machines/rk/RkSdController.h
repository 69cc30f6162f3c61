// An SD-card adapter on an 8255 of an RK-family or Specialist machine that serves a
// folder of the host as the card: the machine sends a command and its parameters byte by
// byte under a strobe handshake and reads the answer the same way. Before any command
// the adapter shows a 128-byte boot image: write an offset to port B, read the data port.
//
//   mode   data in   data out   strobe          program headers
//   rk     port A    port A     port B bit 5    big-endian,    data block mark 4F
//   spec   port C    port C     port B bit 7    little-endian, data block mark 00
//
// Commands: 0 BOOT (loads BOOT/SDBIOS.RK or .RKS), 1 VER, 2 EXEC, 3 FIND (listing, ":"
// continues it), 4 OPEN (0 open, 1 create, 2 mkdir, 100 delete, 101 swap the two file
// slots), 5 LSEEK, 6 READ, 7 WRITE, 8 MOVE.
//
// The folder is the one place where a machine's program reaches the host's files: every
// name is taken relative to the root, "." and empty parts dropped, ".." and absolute
// names refused, and the result, symbolic links resolved, must lie inside the root. The
// root itself is never deleted or moved.

#ifndef OVRIX_RKSDCONTROLLER_H
#define OVRIX_RKSDCONTROLLER_H

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "devices/io/Ppi8255.h"
#include "host/PalFile.h"

class RkSdController : public Ppi8255Circuit
{
public:
    enum class ErrorCode : uint8_t {
        NotOpen = 3,
        NotFound = 4,
        CreateFailed = 8,
        BatchFull = 10,
        TooLong = 11,
        BadParameter = 12,
    };

    explicit RkSdController(const std::string& root);
    ~RkSdController() override;
    static EmuObject* create(const EmuValuesList& parameters);

    void reset() override;
    const EmuPropertyTable* propertyTable() const override;

    int getPortA() override;
    int getPortB() override { return 0xFF; }
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

    // The host path of a machine's name, or an empty string when the name is refused:
    // outside the root, or (unless allowed) the root itself.
    std::string resolveName(const std::string& name, bool allowRoot = true) const;
    const std::string& getRoot() const { return m_root; }

private:
    enum State { S0, S1, S2, S3, S4, S5, S6, S7, S8, S9, S10 };

    struct FileSlot {
        std::string path;
        std::string mode = "rw";
        int32_t size = 0;
        int32_t pos = 0;
    };

    void loadBootImage();
    void toIdle();
    void answerReady();
    bool cmd();
    bool cmdBoot();
    bool cmdVer();
    bool cmdExec();
    bool cmdFind();
    bool cmdOpen();
    bool cmdLseek();
    bool cmdRead();
    bool cmdWrite();
    bool cmdMove();
    bool loadRkFile(const std::string& path);
    bool createErrorAnswer(ErrorCode code);
    bool createByteAnswer(uint8_t value);
    std::string paramText(int from) const;
    void clearListing();

    std::string m_root;
    bool m_isSpec = false;
    uint8_t m_bootImage[128];
    std::string m_version = "V1.0 (OVRIX)    ";
    int m_state = S0;
    uint8_t m_prevControl = 0;
    uint8_t m_inByte = 0;
    uint8_t m_outByte = 0;
    int m_cmdCode = 0;
    std::vector<uint8_t> m_params;
    std::vector<uint8_t> m_answer;
    size_t m_sendPos = 0;
    int m_exchangeCount = 0;
    bool m_continuation = false;
    FileSlot m_file;
    FileSlot m_secondFile;
    bool m_isOpen = false;
    std::list<PalFileInfo*> m_listing;
    std::string m_moveSource;
    uint16_t m_writeRemaining = 0;
    uint16_t m_writeChunk = 0;
};

#endif // OVRIX_RKSDCONTROLLER_H
