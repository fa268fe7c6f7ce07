/*
 * Keeps one process-wide log level in an atomic, read once at start-up from the ZENT_LOG
 * environment variable, and prints each message to standard error with its level's name in
 * brackets.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zlog {
namespace {
Level initialLevel() {
    const char* env = std::getenv("ZENT_LOG");
    if (!env) return Level::Info;
    if (!std::strcmp(env, "debug")) return Level::Debug;
    if (!std::strcmp(env, "warning")) return Level::Warning;
    if (!std::strcmp(env, "error")) return Level::Error;
    if (!std::strcmp(env, "silent")) return Level::Silent;
    // An unset variable or any other text, "info" included, gives Info; matching is exact and
    // case-sensitive.
    return Level::Info;
}
std::atomic<Level> g_level{initialLevel()};
}  // namespace

void setLevel(Level l) { g_level = l; }
Level level() { return g_level; }

void write(Level l, std::string_view message) {
    static const char* const names[] = {"debug", "info", "warning", "error", ""};
    std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(l)], static_cast<int>(message.size()),
                 message.data());
}

}  // namespace zlog
