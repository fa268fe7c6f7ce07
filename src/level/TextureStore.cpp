/*
 * Keeps the sprite-sheet textures in two groups. The always-active sheets are named in a config
 * file and loaded once by loadAllwaysActiveSheets. The dynamic sheets are asked for with per-sheet
 * pixel formats through setCurrentSpriteSheets; each is dropped when it is no longer wanted or is
 * wanted in another format. Sheet names are brought to ".plist" form by sanitizeName,
 * loadedSheetNames_ records both groups, and framesOfSheet_ and pixelFormats_ record only dynamic
 * sheets. Two global slots hold a main and a second store; useMainTextureStore picks the slot that
 * instance() and setInstance use. The store also caches single-image textures, alpha textures and
 * parsed property-list files.
 */
#include "level/TextureStore.h"

#include <GLES2/gl2.h>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "render/CCPolySprite.h"
#include "render/GLHelper.h"
#include "render/ImageDataWrapper.h"

namespace {

// Slot 0 is the main store and slot 1 the other one; teardownLevel only ever looks at slot 0.
TextureStore* gSlots[2] = {nullptr, nullptr};
bool gUseMain = true;

TextureStore*& currentSlot() { return gSlots[gUseMain ? 0 : 1]; }

// When no Defaults instance exists yet, the tag is read directly.
bool usePVRTC() { return Defaults::instance() ? Defaults::instance()->usePVRTC() : Defaults::boolWithTag("USE_PVRTC"); }

// Compressed formats use a different image file, chosen by the second argument of
// spritesheetPngFileForSheet.
bool isCompressed(int format) { return format == TextureStore::kPixelFormatPVRTC4 || format == TextureStore::kPixelFormatPVRTC2; }

// "a/b.png" gives "a/b"; "dir.v2/file" is returned whole because its last dot comes before its
// last slash; "name" is returned whole.
std::string withoutExtension(const std::string& name) {
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

// Loaded as 32-bit RGBA whatever the default format: the slime shading reads the pattern's alpha,
// which 4 bits per channel would band.
RefPtr<CCTexture2D> repeatingTexture(const std::string& imageName) {
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(imageName, "png");
    if (!path) {
        zlog::warn("texture store: image \"{}.png\" is not in the bundle", imageName);
        return nullptr;
    }
    // The default format is process-wide state read when the file loads, so it is saved here and
    // restored right after the load.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(TextureStore::kPixelFormatRGBA8888);
    RefPtr<CCTexture2D> texture = CCTexture2D::textureWithFile(*path);
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
    if (texture) texture->setTexParameters({GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT});
    return texture;
}

}  // namespace

std::string TextureStore::sanitizeName(const std::string& name) {
    // A name that contains ".plist" anywhere is kept as it is; otherwise "level1.png" and "level1"
    // both become "level1.plist".
    if (name.find(".plist") != std::string::npos) return name;
    return withoutExtension(name) + ".plist";
}

TextureStore* TextureStore::instance() { return currentSlot(); }
// This writes whichever slot is current, so setting a store while the second slot is selected
// leaves the main store untouched.
void TextureStore::setInstance(TextureStore* store) { currentSlot() = store; }
void TextureStore::useMainTextureStore(bool useMain) { gUseMain = useMain; }

TextureStore::TextureStore() {
    // Either texture is null when its image is missing; the warning is logged in repeatingTexture.
    slimeTexture_ = repeatingTexture("limatile256");
    slimeTexture2_ = repeatingTexture("limatile256_cw");
}

TextureStore::~TextureStore() {
    // Any slot that still points at this store is cleared, so instance() gives null afterwards.
    for (TextureStore*& slot : gSlots)
        if (slot == this) slot = nullptr;
}

void TextureStore::initializeTextureStore() {
    // Every texture loaded after this point without an explicit format uses RGBA4444.
    CCTexture2D::setDefaultAlphaPixelFormat(kPixelFormatRGBA4444);
    // The store lives for the rest of the program; a second initialisation replaces it.
    if (TextureStore* old = instance()) old->release();
    auto* store = new TextureStore();
    store->retain();
    setInstance(store);
    store->loadAllwaysActiveSheets();
}

void TextureStore::loadAllwaysActiveSheets() {
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor("included_spritesheets", "xml", "../config");
    if (!path) {
        zlog::error("texture store: \"included_spritesheets.xml\" is not in the bundle; no sheet is always active");
        return;
    }
    std::optional<PlistValue> config = Plist::readFile(*path);
    if (!config || !config->isDict()) {
        zlog::error("texture store: \"included_spritesheets.xml\" is not a property-list dictionary");
        return;
    }
    // Trailer mode reads a separate list from the same file.
    const char* key = Defaults::trailerMode() ? "trailer_mode_allways_active_sheets" : "allways_active_sheets";
    const PlistValue& names = config->get(key);
    // A missing or wrong-typed list is only warned about; the list is still cleared and rebuilt
    // from whatever items it gives.
    if (!names.isArray()) zlog::warn("texture store: \"{}\" is missing or not a list", key);
    allwaysActiveSheets_.clear();
    for (const PlistValue& name : names.items()) {
        if (!name.isString() || name.stringValue().empty()) {
            zlog::warn("texture store: a sheet name in \"{}\" is not a text; skipped", key);
            continue;
        }
        allwaysActiveSheets_.push_back(name.stringValue());
    }
    // One format is used for every always-active sheet, and it is not stored in pixelFormats_.
    const int format = usePVRTC() ? kPixelFormatPVRTC4 : kPixelFormatRGBA4444;
    // The sheets' pictures are decoded side by side while they are loaded one after the other.
    std::vector<std::string> images;
    // Sheets that are already loaded are left out, so a second call does not decode their pictures
    // again.
    for (const std::string& name : allwaysActiveSheets_)
        if (!loadedSheetNames_.count(sanitizeName(name)))
            if (auto image = CrossPlatformPaths::spritesheetPngFileForSheet(name, !isCompressed(format)))
                images.push_back(*image);
    CCTextureCache::sharedTextureCache()->prefetchImages(images);
    for (const std::string& name : allwaysActiveSheets_) {
        std::string sanitized = sanitizeName(name);
        if (loadedSheetNames_.count(sanitized)) continue;
        bool loaded = false;
        addSpriteFramesWithCrossPlatformPath(CCSpriteFrameCache::sharedSpriteFrameCache(), name, format, &loaded);
        // A sheet that fails stays out of loadedSheetNames_, so a later call tries it again.
        if (!loaded) continue;
        loadedSheetNames_.insert(sanitized);
        PolySpriteCache::instance()->preloadPolyShapesOfSheet(sanitized);
        // The sheet's texture is looked up again by its image path and held in
        // allwaysActiveTextures_ for the store's life.
        if (std::optional<std::string> image = CrossPlatformPaths::spritesheetPngFileForSheet(name)) {
            if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(*image))
                allwaysActiveTextures_.emplace_back(texture);
        }
    }
    // Prefetched pictures are dropped whether or not a load used them.
    CCTextureCache::sharedTextureCache()->dropPrefetched();
}

// The comparison is against the names exactly as the config lists them, so a name matches only
// when the config writes it in sanitized form, such as "ui.plist".
bool TextureStore::isAllwaysActive(const std::string& sanitized) const {
    for (const std::string& name : allwaysActiveSheets_)
        if (name == sanitized) return true;
    return false;
}

std::vector<std::string> TextureStore::addSpriteFramesWithCrossPlatformPath(CCSpriteFrameCache* cache,
                                                                            const std::string& sheetName, int pixelFormat,
                                                                            bool* loaded) {
    std::vector<std::string> added;
    // A sheet that the cache already holds counts as loaded, so callers treat it as a success that
    // added no frames.
    if (loaded) *loaded = cache && cache->isFileLoaded(sheetName);
    if (!cache || cache->isFileLoaded(sheetName)) return added;
    std::string extension;
    size_t dot = sheetName.find_last_of('.');
    // "ui.plist" gives "plist"; a name without a dot gives an empty extension.
    if (dot != std::string::npos) extension = sheetName.substr(dot + 1);
    std::optional<std::string> plist =
        CrossPlatformPaths::crossplatformPathFor(withoutExtension(sheetName), extension, "../spritesheets");
    std::optional<std::string> image =
        CrossPlatformPaths::spritesheetPngFileForSheet(sheetName, !isCompressed(pixelFormat));
    std::optional<PlistValue> definitions;
    if (plist) definitions = Plist::readFile(*plist);
    if (!definitions) {
        zlog::warn("texture store: sheet \"{}\" has no readable frame definitions; no frames added", sheetName);
    } else if (!image) {
        zlog::warn("texture store: the image of sheet \"{}\" is not in the bundle; no frames added", sheetName);
    } else {
        int previous = CCTexture2D::defaultAlphaPixelFormat();
        // The sheet's own format applies only to this addImage call and is restored right after
        // it.
        CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(*image);
        if (texture) added = cache->addSpriteFramesWithDictionary(*definitions, texture);
        else zlog::warn("texture store: the image of sheet \"{}\" cannot be read; no frames added", sheetName);
        CCTexture2D::setDefaultAlphaPixelFormat(previous);
        if (texture) {
            // Only a sheet whose frames were read counts as loaded, so a failed sheet is tried again.
            cache->markFileLoaded(sheetName);
            if (loaded) *loaded = true;
        }
    }
    // The names returned are what loadDynamicSheet stores so that forgetDynamicSheet can remove
    // each frame later.
    return added;
}

void TextureStore::setCurrentSpriteSheets(const std::vector<std::string>& sheets, const std::map<std::string, int>& pixelFormats) {
    // Sheets missing from pixelFormats count as format 0, both here and in the comparison below.
    std::set<std::string> wanted(sheets.begin(), sheets.end());
    auto formatOf = [&](const std::string& name) {
        auto it = pixelFormats.find(name);
        return it == pixelFormats.end() ? 0 : it->second;
    };
    std::vector<std::string> forget;
    // dynamicSheetNames_ holds sanitized names, and these are looked up directly in wanted and
    // pixelFormats; a stored "level.plist" stays only when "level.plist" is wanted with the same
    // format.
    for (const std::string& name : dynamicSheetNames_) {
        auto loadedFormat = pixelFormats_.find(name);
        int current = loadedFormat == pixelFormats_.end() ? 0 : loadedFormat->second;
        if (!wanted.count(name) || current != formatOf(name)) forget.push_back(name);
    }
    for (const std::string& name : forget) forgetDynamicSheet(name);
    // The pictures of the sheets to load are decoded side by side, then loaded one after the other.
    std::vector<std::string> images;
    for (const std::string& name : wanted)
        if (!spritesheetLoaded(name) && !isAllwaysActive(sanitizeName(name)))
            if (auto image = CrossPlatformPaths::spritesheetPngFileForSheet(sanitizeName(name), !isCompressed(formatOf(name))))
                images.push_back(*image);
    CCTextureCache::sharedTextureCache()->prefetchImages(images);
    for (const std::string& name : wanted)
        if (!spritesheetLoaded(name)) loadDynamicSheet(name, formatOf(name));
    CCTextureCache::sharedTextureCache()->dropPrefetched();
}

void TextureStore::loadDynamicSheet(const std::string& name, int pixelFormat) {
    std::string sanitized = sanitizeName(name);
    // Always-active sheets are never treated as dynamic, whatever the caller asks for.
    if (isAllwaysActive(sanitized)) return;
    bool loaded = false;
    std::vector<std::string> frames =
        addSpriteFramesWithCrossPlatformPath(CCSpriteFrameCache::sharedSpriteFrameCache(), sanitized, pixelFormat, &loaded);
    // Nothing is recorded for a failed sheet, so the next call to setCurrentSpriteSheets tries it
    // again.
    if (!loaded) {
        zlog::error("texture store: sheet \"{}\" did not load; it is not recorded as loaded", sanitized);
        return;
    }
    framesOfSheet_[sanitized] = std::move(frames);
    dynamicSheetNames_.insert(sanitized);
    pixelFormats_[sanitized] = pixelFormat;
    loadedSheetNames_.insert(sanitized);
    PolySpriteCache::instance()->preloadPolyShapesOfSheet(sanitized);
}

void TextureStore::forgetDynamicSheet(const std::string& name) {
    std::string sanitized = sanitizeName(name);
    if (isAllwaysActive(sanitized)) return;
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    if (auto frames = framesOfSheet_.find(sanitized); frames != framesOfSheet_.end()) {
        for (const std::string& frame : frames->second) cache->removeSpriteFrameByName(frame);
        framesOfSheet_.erase(frames);
    }
    cache->removeSpriteFramesFromFile(sanitized);
    dynamicSheetNames_.erase(sanitized);
    // The format has to be read before its entry is erased, because it chooses which image path
    // the texture was cached under; with no entry, format 0 is used.
    int format = 0;
    if (auto it = pixelFormats_.find(sanitized); it != pixelFormats_.end()) {
        format = it->second;
        pixelFormats_.erase(it);
    }
    loadedSheetNames_.erase(sanitized);
    if (std::optional<std::string> image = CrossPlatformPaths::spritesheetPngFileForSheet(sanitized, !isCompressed(format)))
        CCTextureCache::sharedTextureCache()->removeTextureForKey(CCTextureCache::keyForPath(*image));
}

void TextureStore::forgetAllDynamicSheets() {
    // The names are copied first because forgetDynamicSheet erases from the set being walked.
    std::vector<std::string> names(dynamicSheetNames_.begin(), dynamicSheetNames_.end());
    for (const std::string& name : names) forgetDynamicSheet(name);
}

bool TextureStore::spritesheetLoaded(const std::string& name) const { return loadedSheetNames_.count(sanitizeName(name)) != 0; }

// This is true only for dynamic sheets loaded in that format; always-active sheets have no
// recorded format, so it returns false for them.
bool TextureStore::spritesheetLoaded(const std::string& name, int pixelFormat) const {
    std::string sanitized = sanitizeName(name);
    if (!loadedSheetNames_.count(sanitized)) return false;
    auto it = pixelFormats_.find(sanitized);
    return it != pixelFormats_.end() && it->second == pixelFormat;
}

uint32_t TextureStore::loadFileToTexture(const std::string& file, bool repeat, bool useRGBA8888) {
    // Hits are keyed by file name alone, so repeat and useRGBA8888 do not apply to a file that is
    // already cached. Failed loads return 0 and are not cached, so they are tried again on the
    // next call.
    if (auto it = loadedTextures_.find(file); it != loadedTextures_.end())
        return it->second && it->second->texture() ? it->second->texture()->name() : 0;
    int previous = CCTexture2D::defaultAlphaPixelFormat();
    if (useRGBA8888) CCTexture2D::setDefaultAlphaPixelFormat(kPixelFormatRGBA8888);
    RefPtr<CCSprite> sprite = CCSprite::spriteWithFile(file);
    if (useRGBA8888) CCTexture2D::setDefaultAlphaPixelFormat(previous);
    if (!sprite || !sprite->texture()) {
        zlog::warn("texture store: cannot load the image \"{}\"", file);
        return 0;
    }
    if (repeat) sprite->texture()->setTexParameters({GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT});
    // The sprite is kept so its texture stays alive until teardownLevel clears the map.
    loadedTextures_[file] = sprite;
    return sprite->texture()->name();
}

uint32_t TextureStore::loadFileToTextureAlphaFile(const std::string& file, const std::string&, int pixelFormat) {
    if (auto it = alphaTextures_.find(file); it != alphaTextures_.end()) return it->second ? it->second->name() : 0;
    // Read in the pixel format and flipped vertically (the first row uploaded is the image's
    // bottom row), then uploaded with linear filters and clamped edges.
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(file, "");
    // When the path lookup fails, the raw file name is tried instead.
    RefPtr<ImageDataWrapper> image = GLHelper::readImageData(pixelFormat, path.value_or(file), true);
    auto texture = makeRef<CCTexture2D>();
    if (!image || !texture->initWithData(image->data().data(), pixelFormat, image->width(), image->height(),
                                         CCSize(image->width(), image->height()))) {
        zlog::warn("texture store: cannot load the image \"{}\" in pixel format {}", file, pixelFormat);
        return 0;
    }
    texture->setHasPremultipliedAlpha(true);
    alphaTextures_[file] = texture;
    return texture->name();
}

void TextureStore::teardownLevel() {
    // Only the main store's image caches are cleared, whichever slot is current.
    TextureStore* store = gSlots[0];
    if (!store) return;
    store->alphaTextures_.clear();
    store->loadedTextures_.clear();
}

// Results are cached in the store's map, so the reference returned stays valid while the store
// lives. Without a store, the result sits in one static value that the next storeless call
// overwrites. Unreadable files return PlistValue::null() and are not cached.
const PlistValue& TextureStore::fileAsDict(const std::string& path) {
    TextureStore* store = instance();
    if (store) {
        auto it = store->loadedFiles_.find(path);
        if (it != store->loadedFiles_.end()) return it->second;
    }
    std::optional<std::string> full = CrossPlatformPaths::crossplatformPathFor(path, "");
    std::optional<PlistValue> dict;
    if (full) dict = Plist::readFile(*full);
    if (!dict || !dict->isDict()) {
        zlog::warn("texture store: \"{}\" is not a readable property-list dictionary", path);
        return PlistValue::null();
    }
    if (!store) {
        static PlistValue last;
        last = std::move(*dict);
        return last;
    }
    // The key is not present here, because the lookup above returned early on a hit.
    return store->loadedFiles_.emplace(path, std::move(*dict)).first->second;
}
