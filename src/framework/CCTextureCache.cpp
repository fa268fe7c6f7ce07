/*
 * Maps resolved file paths to loaded textures, behind a shared instance made on first use that can
 * be switched between two slots. addImage turns a path into a key and returns the cached texture
 * when there is one. Otherwise it takes a PNG decoded in the background by prefetchImages if one
 * is pending, and if not, loads the file itself. Prefetch results are keyed the same way and used
 * once.
 */
#include "framework/CCTextureCache.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Log.h"

namespace {
// Picks which of the two instances sharedTextureCache returns; set by useMainCache.
bool g_useSecond = false;
RefPtr<CCTextureCache> g_first, g_second;
}  // namespace

CCTextureCache* CCTextureCache::sharedTextureCache() {
    RefPtr<CCTextureCache>& slot = g_useSecond ? g_second : g_first;
    // Each slot's instance is made on its first request.
    if (!slot) slot = makeRef<CCTextureCache>();
    return slot.get();
}

void CCTextureCache::purgeSharedTextureCache() {
    // Only the second instance is ever purged; the first lives for the whole run.
    g_second.reset();
    if (g_first) g_first->removeAllTextures();
}

void CCTextureCache::useMainCache(bool useSecond) { g_useSecond = useSecond; }

// An existing file path is its own key; otherwise the bundle path when Files::bundlePath finds
// one, otherwise the path unchanged, so lookups by either form agree.
std::string CCTextureCache::keyForPath(const std::string& path) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
    if (auto p = Files::bundlePath(path)) return p->string();
    return path;
}

CCTexture2D* CCTextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        zlog::error("CCTextureCache: empty image name");
        return nullptr;
    }
    const std::string key = keyForPath(path);
    // A cache hit skips the file check, so a texture stays reachable after its file is gone.
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(key, ec)) {
        zlog::error("CCTextureCache: image {} not found", path);
        return nullptr;
    }
    if (auto pending = prefetched_.find(key); pending != prefetched_.end()) {
        // get() blocks until the worker finishes, and the entry is erased either way so a failed
        // decode is not retried from the prefetch.
        std::optional<CCImage> image = pending->second.get();
        prefetched_.erase(pending);
        auto tex = makeRef<CCTexture2D>();
        if (image && tex->initWithImage(*image)) {
            textures_[key] = tex;
            return tex.get();
        }
        // Not decoded by the workers (not a PNG, or damaged): the usual way says why.
    }
    auto tex = CCTexture2D::textureWithFile(key);
    if (!tex) return nullptr;  // the reason is logged by the texture
    textures_[key] = tex;
    return tex.get();
}

void CCTextureCache::prefetchImages(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        std::string key = keyForPath(path);
        // Keys already loaded or already queued are skipped, so a path is decoded in the
        // background at most once.
        if (textures_.count(key) || prefetched_.count(key)) continue;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(key, ec)) continue;
        // The worker only reads and decodes: no GL, no log lines, no shared state.
        auto decode = [key]() -> std::optional<CCImage> {
            auto bytes = Files::readBytes(key);
            // Only input that starts like a PNG signature reaches the decoder; anything else
            // yields no image and addImage loads it the usual way.
            if (!bytes || bytes->size() < 8 || (*bytes)[0] != 0x89 || (*bytes)[1] != 'P') return std::nullopt;
            return CCImage::decodePNG(bytes->data(), bytes->size());
        };
        try {
            // std::async with launch::async throws system_error when no thread can be started; the
            // loop then stops, leaving the remaining paths to addImage.
            prefetched_.emplace(key, std::async(std::launch::async, decode));
        } catch (const std::system_error&) {
            return;  // no thread to be had: addImage decodes the rest itself
        }
    }
}

// Destroying futures made by std::async waits for their workers, so this can block until pending
// decodes end.
void CCTextureCache::dropPrefetched() { prefetched_.clear(); }

void CCTextureCache::addTexture(CCTexture2D* texture, const std::string& key) {
    if (texture) textures_[key] = texture;
}

CCTexture2D* CCTextureCache::textureForKey(const std::string& key) const {
    auto it = textures_.find(keyForPath(key));
    // Falls back to the raw key for textures added under names that are not paths.
    if (it == textures_.end()) it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second.get();
}

void CCTextureCache::removeAllTextures() {
    textures_.clear();
    prefetched_.clear();
}

void CCTextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Entries whose texture reports a retain count of 1 are erased; the rest stay.
        if (it->second->retainCount() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    // Every key mapped to this texture is erased, since addTexture can store one texture under
    // several keys.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void CCTextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(keyForPath(key)) == 0) textures_.erase(key);
}

std::vector<std::string> CCTextureCache::keys() const {
    std::vector<std::string> out;
    for (auto& [k, v] : textures_) out.push_back(k);
    return out;
}
