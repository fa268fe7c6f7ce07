#include "framework/CCTextureCache.h"

#include <filesystem>

#include "platform/Files.h"
#include "platform/Log.h"

namespace {
bool g_useSecond = false;
RefPtr<CCTextureCache> g_first, g_second;
}  // namespace

CCTextureCache* CCTextureCache::sharedTextureCache() {
    RefPtr<CCTextureCache>& slot = g_useSecond ? g_second : g_first;
    if (!slot) slot = makeRef<CCTextureCache>();
    return slot.get();
}

void CCTextureCache::purgeSharedTextureCache() {
    // Only the second instance is ever purged; the first lives for the whole run.
    g_second.reset();
    if (g_first) g_first->removeAllTextures();
}

void CCTextureCache::useMainCache(bool useSecond) { g_useSecond = useSecond; }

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
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(key, ec)) {
        zlog::error("CCTextureCache: image {} not found", path);
        return nullptr;
    }
    auto tex = CCTexture2D::textureWithFile(key);
    if (!tex) return nullptr;  // the reason is logged by the texture
    textures_[key] = tex;
    return tex.get();
}

void CCTextureCache::addTexture(CCTexture2D* texture, const std::string& key) {
    if (texture) textures_[key] = texture;
}

CCTexture2D* CCTextureCache::textureForKey(const std::string& key) const {
    auto it = textures_.find(keyForPath(key));
    if (it == textures_.end()) it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second.get();
}

void CCTextureCache::removeAllTextures() { textures_.clear(); }

void CCTextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->retainCount() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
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
