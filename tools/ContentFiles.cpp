/*
 * Writes generated files whole, skipping the write when the file already holds exactly these
 * bytes, and keeps, under a mutex, the name of every file passed through so the generator can list
 * them.
 */
#include "ContentFiles.h"

#include <fstream>
#include <mutex>

#include "platform/Files.h"
#include "platform/Log.h"

namespace content {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_written;
}  // namespace

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    {
        std::lock_guard lock(g_mutex);
        // Recorded before the comparison, so a file found up to date is listed too.
        g_written.push_back(path.filename().string());
    }
    if (auto old = Files::readText(path); old && *old == bytes) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        zlog::error("cannot write {}", path.string());
        return false;
    }
    return true;
}

const std::vector<std::string>& writtenFiles() { return g_written; }

void resetWrittenFiles() {
    std::lock_guard lock(g_mutex);
    g_written.clear();
}

}  // namespace content
