#pragma once
// Names unique within one level: "<base>_<n>" with one counter for every base name, reset when a
// level is initialised.
#include <cstdint>
#include <string>

class UniqueNames {
public:
    static std::string nextName(const std::string& base);
    static void initializeLevel();
};
