// The SD-card controller's host-directory service: the input is what a machine sends
// through the PPI, against a small folder tree as it was first made (an input that changed
// it has it made again for the next one: most inputs change nothing). Beside the
// root lie a file and a folder that the root's links point to; any change outside the
// root aborts the run, so an escape is a crash.
//
// Input: byte 0 chooses rk (even) or spec (odd) mode; then a series of operations:
//   00cccccc n p1..pn r   one whole command: code c, n parameter bytes, r answer bytes read
//   01xxxxxx v            a raw control write to port B
//   10xxxxxx v            a raw data byte
//   11xxxxxx              a strobe and a read of the data port

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "fuzz/FuzzSupport.h"
#include "machines/rk/RkSdController.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string contents(const fs::path& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    fclose(f);
    return text;
}

// The parent holds "games" (the root), "games2" and "outside.txt".
fs::path parentDir()
{
    static const fs::path dir = fs::u8path(fuzz::baseDir()) / "sd";
    return dir;
}

void makeTree()
{
    std::error_code ec;
    fs::path parent = parentDir();
    fs::remove_all(parent, ec);
    fs::create_directories(parent / "games" / "BOOT");
    fs::create_directories(parent / "games" / "sub");
    fs::create_directories(parent / "games2");
    put(parent / "outside.txt", "outside");
    put(parent / "games2" / "secret.txt", "secret");
    put(parent / "games" / "BOOT" / "BOOT.RK", "\x01\x02\x03");
    put(parent / "games" / "BOOT" / "SDBIOS.RK", std::string("\x00\x10\x00\x11\x55\x00\x00", 7));
    put(parent / "games" / "sub" / "a.txt", "0123456789");
    fs::create_directory_symlink(parent / "games2", parent / "games" / "out", ec);
    fs::create_symlink(parent / "outside.txt", parent / "games" / "o.txt", ec);
}

// What the tree under the parent holds: every entry's name, kind, permissions, size and
// modification time, and a small file's bytes too (the time is coarse: a rewrite at once may
// keep it), in the order the folders list them. An input that leaves this as it was left the
// tree as made.
std::string snapshot()
{
    std::string text;
    std::error_code ec;
    fs::recursive_directory_iterator it(parentDir(), fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        fs::file_status status = entry.symlink_status(ec);
        text += entry.path().native();
        text += '\n';
        text += std::to_string(int(status.type()));
        text += ' ';
        text += std::to_string(int(status.permissions()));
        if (status.type() == fs::file_type::regular) {
            text += ' ';
            text += std::to_string(entry.file_size(ec));
            text += ' ';
            text += std::to_string(entry.last_write_time(ec).time_since_epoch().count());
            if (entry.file_size(ec) <= 4096) {
                text += ' ';
                text += contents(entry.path());
            }
        }
        text += '\n';
    }
    return text;
}

// Makes the tree unless it is still as made after the last input.
void prepareTree()
{
    static std::string made;
    if (!made.empty() && snapshot() == made)
        return;
    makeTree();
    made = snapshot();
}

void checkOutside()
{
    fs::path parent = parentDir();
    int entries = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        (void)entry;
        entries++;
    }
    int inGames2 = 0;
    for (const auto& entry : fs::directory_iterator(parent / "games2", ec)) {
        (void)entry;
        inGames2++;
    }
    if (entries != 3 || inGames2 != 1 || !fs::is_directory(parent / "games") ||
        contents(parent / "outside.txt") != "outside" || contents(parent / "games2" / "secret.txt") != "secret")
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::bareRoot();
    fuzz::beginInput();
    if (size == 0)
        return 0;
    prepareTree();
    bool spec = data[0] & 1;
    RkSdController sd((parentDir() / "games").string());
    if (spec)
        sd.setProperty("mode", EmuValuesList("spec"));
    sd.reset();
    uint8_t strobeBit = spec ? 0x80 : 0x20;
    auto strobe = [&] {
        sd.setPortB(strobeBit);
        sd.setPortB(0);
    };
    auto sendByte = [&](uint8_t b) {
        if (spec)
            sd.setPortC(b);
        else
            sd.setPortA(b);
        strobe();
    };
    size_t pos = 1;
    auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
    while (pos < size) {
        uint8_t op = next();
        switch (op >> 6) {
        case 0: {
            uint8_t code = op & 0x3F;
            sd.setPortB(0x44);
            sd.setPortB(0x44);
            sd.setPortB(0x40);
            if (spec) {
                sd.setPortB(0x01);
                for (uint8_t b : {uint8_t(0x13), uint8_t(0xB4), uint8_t(0x57), code})
                    sendByte(b);
                strobe();
                strobe();
                strobe();
            } else {
                sd.setPortB(0x00);
                strobe();
                strobe();
                strobe();
                sendByte(code);
            }
            int n = next();
            for (int i = 0; i < n && pos < size; i++)
                sendByte(next());
            int reads = next();
            for (int i = 0; i < reads; i++)
                strobe();
            break;
        }
        case 1: sd.setPortB(next()); break;
        case 2:
            if (spec)
                sd.setPortC(next());
            else
                sd.setPortA(next());
            break;
        default:
            strobe();
            (void)(spec ? sd.getPortC() : sd.getPortA());
            break;
        }
    }
    checkOutside();
    return 0;
}
