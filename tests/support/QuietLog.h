#pragma once
// Silences the game's log for a scope: for tests that feed a reader many bad inputs on purpose.
#include "platform/Log.h"

namespace testsupport {

struct QuietLog {
    zlog::Level saved = zlog::level();
    QuietLog() { zlog::setLevel(zlog::Level::Silent); }
    ~QuietLog() { zlog::setLevel(saved); }
};

}  // namespace testsupport
