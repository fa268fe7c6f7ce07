/*
 * One counter serves all bases: "crate" then "rope" gives "crate_0", "rope_1".
 */
#include "level/UniqueNames.h"

#include <fmt/format.h>

namespace {
int64_t gCounter = 0;
}

std::string UniqueNames::nextName(const std::string& base) { return fmt::format("{}_{}", base, gCounter++); }

void UniqueNames::initializeLevel() { gCounter = 0; }
