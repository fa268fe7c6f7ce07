/*
 * Keeps named sprite frames in one of two shared instances and fills them from sprite-sheet
 * property lists. loadFile finds the sheet and its image, then hands the parsed dictionary to
 * addSpriteFramesWithDictionary. That method gets frame definitions from parseSheet, which reads
 * each record with readFrame and the number readers in the anonymous namespace. Besides frames by
 * name, the cache keeps aliases (alias to frame name), the frame names each sheet file added, and
 * the set of loaded file names. loadFile checks that set first, so a sheet is read only once until
 * a removal clears it.
 */
#include "framework/CCSpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "framework/CCTextureCache.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// Chooses which of the two instances sharedSpriteFrameCache hands out; each one is created on
// first use.
bool g_useSecond = false;
RefPtr<CCSpriteFrameCache> g_first, g_second;

// Limit on the magnitude of any coordinate or size read from a sheet; a larger or non-finite value
// makes the record unreadable.
constexpr double kMaxCoord = 1 << 20;

// Reads the numbers of a vector text such as "{1,2}" or "{{1,2},{3,4}}". Braces, commas and
// blanks separate; anything else must be a finite number.
bool readNumbers(const std::string& text, double* out, int count) {
    // strtod reads each number starting at the first character that is not a separator. A failed
    // parse, a number beyond count or an out-of-range value fails at once, and too few numbers
    // fail at the end. Example: "{{1,2},{3,4}}" with count 4 gives 1,2,3,4, while "{1,2,3}" with
    // count 2 fails on the 3. No separator is needed before a sign, so "1-2" reads as 1 and -2.
    int n = 0;
    const char* s = text.c_str();
    while (*s) {
        if (*s == '{' || *s == '}' || *s == ',' || *s == ' ' || *s == '\t') {
            ++s;
            continue;
        }
        char* end = nullptr;
        double v = std::strtod(s, &end);
        if (end == s || n >= count || !std::isfinite(v) || std::fabs(v) > kMaxCoord) return false;
        out[n++] = v;
        s = end;
    }
    return n == count;
}

bool readPoint(const PlistValue& v, CCPoint& p) {
    double d[2];
    if (!v.isString() || !readNumbers(v.stringValue(), d, 2)) return false;
    p = {d[0], d[1]};
    return true;
}

bool readSize(const PlistValue& v, CCSize& s) {
    double d[2];
    if (!v.isString() || !readNumbers(v.stringValue(), d, 2)) return false;
    s = {d[0], d[1]};
    return true;
}

bool readRect(const PlistValue& v, CCRect& r) {
    double d[4];
    if (!v.isString() || !readNumbers(v.stringValue(), d, 4)) return false;
    r = CCRect(d[0], d[1], d[2], d[3]);
    return true;
}

bool readNumber(const PlistValue& dict, const char* key, double& out) {
    const PlistValue* v = dict.find(key);
    if (!v || !v->isNumber()) return false;
    // Integers are converted through asInt64, so both integer and real plist numbers are accepted.
    double d = v->isReal() ? v->realValue() : double(v->asInt64());
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoord) return false;
    out = d;
    return true;
}

// Fills one frame from its record; a reason when it cannot be read.
std::optional<std::string> readFrame(const PlistValue& rec, int format, CCSpriteSheetFrameDef& f) {
    if (!rec.isDict()) return "record is not a dictionary";
    if (format == 0) {
        double x, y, w, h, ox, oy, ow, oh;
        if (!readNumber(rec, "x", x) || !readNumber(rec, "y", y) || !readNumber(rec, "width", w) ||
            !readNumber(rec, "height", h))
            return "missing or bad x, y, width or height";
        // A missing or unreadable offset becomes zero, and a missing or unreadable original size
        // becomes the frame's own size, without rejecting the record.
        if (!readNumber(rec, "offsetX", ox)) ox = 0;
        if (!readNumber(rec, "offsetY", oy)) oy = 0;
        if (!readNumber(rec, "originalWidth", ow)) ow = w;
        if (!readNumber(rec, "originalHeight", oh)) oh = h;
        f.rect = CCRect(x, y, w, h);
        f.offset = {ox, oy};
        // Some tools write negative original sizes.
        f.sourceSize = {std::fabs(ow), std::fabs(oh)};
    } else if (format == 1 || format == 2) {
        // Formats 1 and 2 require "frame". "offset" and "sourceSize" may be absent, but if present
        // and unreadable the record is rejected. An absent offset leaves f.offset at its default.
        if (!readRect(rec.get("frame"), f.rect)) return "missing or bad \"frame\"";
        if (const PlistValue* o = rec.find("offset")) {
            if (!readPoint(*o, f.offset)) return "bad \"offset\"";
        }
        if (const PlistValue* s = rec.find("sourceSize")) {
            if (!readSize(*s, f.sourceSize)) return "bad \"sourceSize\"";
        } else {
            f.sourceSize = f.rect.size;
        }
        // Only format 2 reads "rotated"; a format 1 frame always stays upright.
        if (format == 2) f.rotated = rec.get("rotated").asBool(false);
    } else {
        // Format 3 takes the rectangle from "textureRect". When "spriteSize" is given, it replaces
        // that rectangle's size before the source size defaults to it.
        CCSize spriteSize;
        if (!readRect(rec.get("textureRect"), f.rect)) return "missing or bad \"textureRect\"";
        if (const PlistValue* s = rec.find("spriteSize")) {
            if (!readSize(*s, spriteSize)) return "bad \"spriteSize\"";
            f.rect.size = spriteSize;
        }
        if (const PlistValue* o = rec.find("spriteOffset")) {
            if (!readPoint(*o, f.offset)) return "bad \"spriteOffset\"";
        }
        if (const PlistValue* s = rec.find("spriteSourceSize")) {
            if (!readSize(*s, f.sourceSize)) return "bad \"spriteSourceSize\"";
        } else {
            f.sourceSize = f.rect.size;
        }
        f.rotated = rec.get("textureRotated").asBool(false);
        for (const PlistValue& a : rec.get("aliases").items())
            if (a.isString() && !a.stringValue().empty()) f.aliases.push_back(a.stringValue());
    }
    // This check runs after every format, so a negative origin or size rejects the record
    // whichever keys it came from. Format 0 source sizes cannot fail here because fabs made them
    // non-negative.
    if (f.rect.size.width < 0 || f.rect.size.height < 0 || f.rect.origin.x < 0 || f.rect.origin.y < 0 ||
        f.sourceSize.width < 0 || f.sourceSize.height < 0)
        return "negative rectangle or size";
    return std::nullopt;
}

// Returns the directory part of a path. It is empty for a bare file name, so joining it with a
// name leaves the name unchanged.
std::string dirOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    // The slot follows the class-wide switch. The first slot's instance is never reset; the
    // second's is reset by purgeSharedSpriteFrameCache.
    RefPtr<CCSpriteFrameCache>& slot = g_useSecond ? g_second : g_first;
    if (!slot) slot = makeRef<CCSpriteFrameCache>();
    return slot.get();
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    // Like the texture cache: the second instance goes, the first stays but lets go of every frame
    // and forgets which sheets it read, since the frames hold textures of the purged texture cache.
    g_second.reset();
    if (g_first) g_first->removeSpriteFrames();
}

void CCSpriteFrameCache::useMainCache(bool useSecond) { g_useSecond = useSecond; }

// Every structural failure goes through fail, which writes the reason only when error is given. A
// sheet without "metadata" keeps format 0 and an empty texture name. A "format" that is present
// but not a number fails, and any number outside 0 to 3 fails at the range check.
std::optional<CCSpriteSheetDef> CCSpriteFrameCache::parseSheet(const PlistValue& sheet, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<CCSpriteSheetDef> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!sheet.isDict()) return fail("sheet is not a dictionary");
    const PlistValue* frames = sheet.find("frames");
    if (!frames || !frames->isDict()) return fail("sheet has no \"frames\" dictionary");
    CCSpriteSheetDef def;
    if (const PlistValue* meta = sheet.find("metadata")) {
        if (!meta->isDict()) return fail("\"metadata\" is not a dictionary");
        const PlistValue& fmtValue = meta->get("format");
        if (!fmtValue.isNull()) {
            if (!fmtValue.isNumber()) return fail("\"format\" is not a number");
            def.format = fmtValue.asInt(-1);
        }
        def.textureFileName = meta->get("textureFileName").asString();
        // "realTextureFileName" is consulted only when "textureFileName" yields an empty name.
        if (def.textureFileName.empty()) def.textureFileName = meta->get("realTextureFileName").asString();
    }
    if (def.format < 0 || def.format > 3) return fail(fmt::format("unsupported sheet format {}", def.format));
    // A bad record is noted in skipped and the remaining records still load.
    for (const auto& [name, rec] : frames->entries()) {
        CCSpriteSheetFrameDef f;
        f.name = name;
        if (auto why = readFrame(rec, def.format, f))
            def.skipped.push_back(fmt::format("frame \"{}\": {}", name, *why));
        else
            def.frames.push_back(std::move(f));
    }
    return def;
}

std::vector<std::string> CCSpriteFrameCache::addSpriteFramesWithDictionary(const PlistValue& sheet,
                                                                           CCTexture2D* texture) {
    std::vector<std::string> added;
    std::string why;
    // Skipped records are logged even when a missing texture then stops the load. Nothing is added
    // without a texture.
    auto def = parseSheet(sheet, &why);
    if (!def) {
        zlog::error("CCSpriteFrameCache: sheet rejected: {}", why);
        return added;
    }
    for (const auto& s : def->skipped) zlog::error("CCSpriteFrameCache: {} left out", s);
    if (!texture) {
        zlog::error("CCSpriteFrameCache: sheet has no texture; no frames added");
        return added;
    }
    // Frames are checked against the texture's pixel size. Example: a rotated frame with rect
    // {{20,0},{30,50}} occupies 50 wide by 30 high. On a 64x64 texture, 20+50=70 exceeds 64, so it
    // is left out; upright, the same frame would need 20+30 and fit.
    const double tw = texture->pixelsWide(), th = texture->pixelsHigh();
    for (const auto& f : def->frames) {
        // A rotated picture occupies its rectangle with width and height exchanged.
        const double w = f.rotated ? f.rect.size.height : f.rect.size.width;
        const double h = f.rotated ? f.rect.size.width : f.rect.size.height;
        if (f.rect.origin.x + w > tw || f.rect.origin.y + h > th) {
            zlog::error("CCSpriteFrameCache: frame \"{}\" reaches outside its {}x{} texture; left out", f.name, tw, th);
            continue;
        }
        auto frame = CCSpriteFrame::frameWithTexture(texture, f.rect, f.rotated, f.offset, f.sourceSize);
        // A frame with a name already present replaces the earlier one. Aliases store the frame
        // name, so an alias follows whichever frame currently holds that name.
        frames_[f.name] = frame;
        for (const auto& a : f.aliases) aliases_[a] = f.name;
        added.push_back(f.name);
    }
    return added;
}

bool CCSpriteFrameCache::loadFile(const std::string& plist, const std::string* textureFile, CCTexture2D* texture) {
    // The loaded check uses the name as given, not the resolved path, so one sheet loaded under
    // two different names is read twice. A name that is not an existing file is looked up in the
    // bundle.
    if (isFileLoaded(plist)) return true;
    std::error_code ec;
    std::string path = plist;
    if (!std::filesystem::is_regular_file(path, ec)) {
        auto p = Files::bundlePath(plist);
        if (!p) {
            zlog::error("CCSpriteFrameCache: sheet {} not found", plist);
            return false;
        }
        path = p->string();
    }
    std::string why;
    auto dict = Plist::readFile(path, &why);
    if (!dict) {
        zlog::error("CCSpriteFrameCache: sheet {} cannot be read: {}", plist, why);
        return false;
    }
    // The texture is chosen in this order: the given texture, the given file name, the sheet's
    // "textureFileName", then the sheet name with ".png". Example: "sheets/hero.plist" naming no
    // image gives "hero.png". Only "textureFileName" is consulted here.
    if (!texture) {
        std::string image;
        if (textureFile) {
            image = *textureFile;
        } else {
            image = dict->get("metadata").get("textureFileName").asString();
            if (image.empty()) image = std::filesystem::path(plist).replace_extension(".png").filename().string();
        }
        // Next to the sheet first, then by file name in the bundle.
        std::string beside = (std::filesystem::path(dirOf(path)) / std::filesystem::path(image).filename()).string();
        // Only the file-name part of image is tried beside the sheet, so any directory in the name
        // applies only to the fallback lookup in the texture cache.
        texture = CCTextureCache::sharedTextureCache()->addImage(
            std::filesystem::is_regular_file(beside, ec) ? beside : image);
        if (!texture) {
            zlog::error("CCSpriteFrameCache: image {} of sheet {} cannot be loaded", image, plist);
            return false;
        }
    }
    // The file is recorded as loaded even when no frame was added, so it is not retried until the
    // loaded set is cleared. A later load of the same name replaces its frame list.
    framesByFile_[plist] = addSpriteFramesWithDictionary(*dict, texture);
    loadedFileNames_.insert(plist);
    return true;
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { loadFile(plist, nullptr, nullptr); }

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    loadFile(plist, &textureFileName, nullptr);
}

// A null texture is refused here because passing it on would make loadFile load the image itself.
void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, CCTexture2D* texture) {
    if (!texture) {
        zlog::error("CCSpriteFrameCache: no texture given for sheet {}", plist);
        return;
    }
    loadFile(plist, nullptr, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName,
                                                 int pixelFormat) {
    // The previous format is restored whether or not loading succeeded. setDefaultAlphaPixelFormat
    // may refuse pixelFormat and keep the old format, and a file already loaded loads no image at
    // all.
    const int previous = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat);
    if (textureFileName.empty())
        loadFile(plist, nullptr, nullptr);
    else
        loadFile(plist, &textureFileName, nullptr);
    CCTexture2D::setDefaultAlphaPixelFormat(previous);
}

// Frames added this way belong to no sheet file, so removeSpriteFramesFromFile leaves them. A null
// frame is ignored.
void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const std::string& name) {
    if (frame) frames_[name] = frame;
}

// A frame's own name takes precedence over an alias. An alias whose frame has been removed yields
// null.
CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const std::string& name) const {
    if (auto it = frames_.find(name); it != frames_.end()) return it->second.get();
    if (auto a = aliases_.find(name); a != aliases_.end())
        if (auto it = frames_.find(a->second); it != frames_.end()) return it->second.get();
    return nullptr;
}

void CCSpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    aliases_.clear();
    loadedFileNames_.clear();
    framesByFile_.clear();
}

// A frame whose retain count is 1, meaning only this map holds it, is dropped. Aliases and the
// per-file name lists are left as they are.
void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        if (it->second->retainCount() == 1)
            it = frames_.erase(it);
        else
            ++it;
    }
    // Sheets whose frames went may be loaded again.
    loadedFileNames_.clear();
}

// An alias removes the frame it points to along with the alias itself. A frame's own name removes
// only the frame and leaves its aliases behind. Every call clears the whole loaded set, so any
// sheet may be read again.
void CCSpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (frames_.erase(name) == 0) {
        if (auto a = aliases_.find(name); a != aliases_.end()) {
            frames_.erase(a->second);
            aliases_.erase(a);
        }
    }
    loadedFileNames_.clear();
}

// The names the file added are erased even if something else has since stored a frame under the
// same name. Afterwards, every alias whose target frame is gone is dropped.
void CCSpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = framesByFile_.find(plist);
    if (it != framesByFile_.end()) {
        for (const auto& name : it->second) frames_.erase(name);
        framesByFile_.erase(it);
    }
    for (auto a = aliases_.begin(); a != aliases_.end();) {
        if (!frames_.count(a->second))
            a = aliases_.erase(a);
        else
            ++a;
    }
    loadedFileNames_.erase(plist);
}

// Frames are matched by texture pointer. Aliases, per-file lists and the loaded set are untouched,
// so a sheet whose frames go here is not read again by addSpriteFramesWithFile.
void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    for (auto it = frames_.begin(); it != frames_.end();) {
        if (it->second->texture() == texture)
            it = frames_.erase(it);
        else
            ++it;
    }
}
