/*
 * Each level function checks the current level before it formats, so a dropped message is never
 * formatted; write prints whatever it is given, and the filtering happens only in these templates.
 */
#pragma once
// Logging to standard error through fmt. Messages below the current level are dropped.
#include <fmt/format.h>

#include <string_view>

namespace zlog {

// The comparisons rely on this order: a message passes when the current level is at or below its
// own, so Silent drops everything.
enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3, Silent = 4 };

void setLevel(Level level);
Level level();
void write(Level level, std::string_view message);

template <class... Args>
void debug(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Debug) write(Level::Debug, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Info) write(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Warning) write(Level::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void error(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Error) write(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace zlog
