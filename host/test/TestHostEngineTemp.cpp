/*
 * Keeps counter, audio settings and file helpers in a few globals: the TestHost functions set or
 * read them, and the pal functions give them to the engine. The counter moves only when a test
 * sets or advances it. A test calls useTempBasePath() before writeFile(), which puts its files
 * under that folder.
 */
#include "TestHostEngineTemp.h"

#include <cstdio>
#include <cstdlib>

#include "Pal.h"
#include "TestHost.h"

namespace {
int64_t g_counter = 0;
bool g_acceptSampleRate = true;
int g_lastSampleRate = -1;
bool g_lastVsync = false;
} // namespace

namespace TestHost {
void setCounter(int64_t nanoseconds) { g_counter = nanoseconds; }
void advanceCounter(int64_t nanoseconds) { g_counter += nanoseconds; }
void setAcceptSampleRate(bool accept) { g_acceptSampleRate = accept; }
int lastSampleRateRequest() { return g_lastSampleRate; }
bool lastVsyncRequest() { return g_lastVsync; }
std::string useTempBasePath()
{
    // mkdtemp() writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/ovrix-engine-XXXXXX";
    std::string dir = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
    setBasePath(dir);
    return dir;
}
std::string writeFile(const std::string& fileName, const std::vector<uint8_t>& contents)
{
    // The name is returned even if the file could not be opened, and missing folders are not
    // created.
    std::string name = palGetBasePath() + fileName;
    FILE* f = fopen(name.c_str(), "wb");
    if (f) {
        fwrite(contents.data(), 1, contents.size(), f);
        fclose(f);
    }
    return name;
}
} // namespace TestHost

int64_t palGetCounter() { return g_counter; }
int64_t palGetCounterFreq() { return 1000000000; }
bool palSetVsync(bool vsync) { g_lastVsync = vsync; return true; }
bool palSetSampleRate(int sampleRate) { g_lastSampleRate = sampleRate; return g_acceptSampleRate; }

int palReadFromFile(const std::string& fileName, int offset, int sizeToRead, uint8_t* buffer, bool useBasePath)
{
    if (offset < 0 || sizeToRead <= 0 || !buffer)
        return 0;
    // Only a relative, non-empty name gets the base path.
    std::string name = useBasePath && !fileName.empty() && fileName[0] != '/' ? palGetBasePath() + fileName : fileName;
    FILE* f = fopen(name.c_str(), "rb");
    if (!f)
        return 0;
    // Stays 0 if the seek fails; near the end of the file the count is smaller than asked for.
    int read = 0;
    if (fseek(f, offset, SEEK_SET) == 0)
        read = int(fread(buffer, 1, size_t(sizeToRead), f));
    fclose(f);
    return read;
}
