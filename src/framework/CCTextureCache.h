#pragma once
// Textures loaded from image files, shared by key. The key is the path the image was found at
// (a bundle file name resolves to its full bundle path), so asking twice for the same image
// loads it once.
#include <future>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/CCImage.h"
#include "framework/CCTexture2D.h"
#include "platform/Ref.h"

class CCTextureCache : public Ref {
public:
    static CCTextureCache* sharedTextureCache();
    // Releases the shared cache's textures (those nobody else holds are deleted).
    static void purgeSharedTextureCache();
    // Chooses the second shared instance instead of the first (a class-wide switch, off at start).
    static void useMainCache(bool useSecond);

    // The texture of an image file (an existing path, or a file name looked up in the bundle),
    // loading it in the default pixel format on first use. Null, with a logged error, when the
    // image is missing or cannot be decoded.
    CCTexture2D* addImage(const std::string& path);
    // Registers a texture under a key of the caller's choice.
    void addTexture(CCTexture2D* texture, const std::string& key);
    CCTexture2D* textureForKey(const std::string& key) const;

    void removeAllTextures();
    // Drops the textures that only the cache holds.
    void removeUnusedTextures();
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const std::string& key);

    // Starts reading and decoding the named PNG images on worker threads, one each, so that the
    // addImage calls that follow only make their textures (on the calling thread, in the order they
    // are asked for, in the pixel format then in force). Images already in the cache are skipped.
    // A picture the workers cannot read is loaded by addImage as if it had not been prefetched.
    void prefetchImages(const std::vector<std::string>& paths);
    // Waits for the prefetched pictures that addImage did not take and throws them away.
    void dropPrefetched();
    size_t prefetchedCount() const { return prefetched_.size(); }

    size_t count() const { return textures_.size(); }
    std::vector<std::string> keys() const;

    // The key an image path is stored under: the existing path itself, else the full bundle path
    // of its file name, else the name unchanged.
    static std::string keyForPath(const std::string& path);

private:
    std::unordered_map<std::string, RefPtr<CCTexture2D>> textures_;
    std::unordered_map<std::string, std::future<std::optional<CCImage>>> prefetched_;
};
