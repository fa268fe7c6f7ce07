// Sound-settings file reader: arbitrary bytes are rejected or read as settings whose volumes lie in
// 0..100, never a crash; settings read once write and read back the same.
#include <cstdint>
#include <string>

#include "platform/Log.h"
#include "progress/SettingsData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::string why;
    auto settings = SettingsData::fromArchiveData(data, size, &why);
    if (!settings) {
        if (why.empty()) __builtin_trap();  // a rejection always says why
        return 0;
    }
    for (int v : {settings->soundVol(), settings->effectsVol(), settings->ambientVol()})
        if (v < 0 || v > 100) __builtin_trap();
    const auto bytes = settings->archiveData();
    auto back = SettingsData::fromArchiveData(bytes.data(), bytes.size(), &why);
    if (!back || !(*back == *settings)) __builtin_trap();
    return 0;
}
