// Stand-in for the counter, audio settings and file helpers of the test host until the
// full test host is in the tree; same names as there.

#ifndef OVRIX_TESTHOSTENGINETEMP_H
#define OVRIX_TESTHOSTENGINETEMP_H

#include <cstdint>
#include <string>
#include <vector>

namespace TestHost {
void setCounter(int64_t nanoseconds);
void advanceCounter(int64_t nanoseconds);
void setAcceptSampleRate(bool accept);
int lastSampleRateRequest();
bool lastVsyncRequest();
std::string useTempBasePath();
std::string writeFile(const std::string& fileName, const std::vector<uint8_t>& contents);
} // namespace TestHost

#endif
