/*
 * Reads a text texture atlas and loads its page images. parse is a line-by-line state machine:
 * outside a page, a non-blank line names a page image, and key: value lines then set page
 * attributes. A line without a colon starts a region, whose own key: value lines follow, and a
 * blank line ends the page. After the text, each region is checked against its page and given
 * texture coordinates. loadTextures then binds each page to a cached texture, applies filters and
 * wrap modes, and fills in page sizes the text left out; atlasWithFile chains finding, reading,
 * parsing and loading.
 */
#include "framework/skeleton/SkeletonAtlas.h"

#include <GLES2/gl2.h>

#include <charconv>
#include <filesystem>

#include "framework/CCTextureCache.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace skel {

namespace {

// Page images and regions larger than this are refused: no real atlas comes near it, and it keeps
// every sum of coordinates far from overflowing.
constexpr int kMaxPixels = 1 << 16;

// Strips spaces and tabs from both ends and a trailing carriage return, so lines ending in CR LF
// parse like LF lines.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Only ASCII A–Z are folded, which covers every key and keyword compared below.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// The comma-separated fields of a value.
std::vector<std::string_view> fields(std::string_view value) {
    // Always yields at least one field: "" gives one empty field and "1,2," gives three, the last
    // empty, which parseInts then refuses for a count of two.
    std::vector<std::string_view> out;
    while (true) {
        const size_t comma = value.find(',');
        out.push_back(trim(value.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return out;
}

bool parseInt(std::string_view s, int& out) {
    // from_chars refuses a leading '+', so it is dropped first; the whole text must be consumed,
    // so "12px" fails, and out-of-range numbers fail through the error code.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Exactly `n` integers, each within [-kMaxPixels, kMaxPixels].
bool parseInts(std::string_view value, int* out, size_t n) {
    auto f = fields(value);
    // The field count must match exactly, and the bound keeps every later sum such as x plus width
    // far inside int.
    if (f.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!parseInt(f[i], out[i]) || out[i] < -kMaxPixels || out[i] > kMaxPixels) return false;
    return true;
}

bool parseFilter(std::string_view s, uint32_t& out) {
    // Names match case-insensitively; "mipmap" alone means linear-linear mipmapping.
    const std::string f = lower(trim(s));
    if (f == "nearest") out = GL_NEAREST;
    else if (f == "linear") out = GL_LINEAR;
    else if (f == "mipmap" || f == "mipmaplinearlinear") out = GL_LINEAR_MIPMAP_LINEAR;
    else if (f == "mipmapnearestnearest") out = GL_NEAREST_MIPMAP_NEAREST;
    else if (f == "mipmaplinearnearest") out = GL_LINEAR_MIPMAP_NEAREST;
    else if (f == "mipmapnearestlinear") out = GL_NEAREST_MIPMAP_LINEAR;
    else return false;
    return true;
}

// Every value parseFilter gives, other than NEAREST and LINEAR, is a mipmap filter.
bool isMipmapFilter(uint32_t f) { return f != GL_NEAREST && f != GL_LINEAR; }

}  // namespace

RefPtr<Atlas> Atlas::parse(std::string_view text, std::string* error) {
    auto atlas = makeRef<Atlas>();
    int lineNo = 0;
    // Errors carry the 1-based number of the line being read, and the atlas built so far is
    // discarded.
    auto fail = [&](const std::string& why) -> RefPtr<Atlas> {
        if (error) *error = fmt::format("line {}: {}", lineNo, why);
        return nullptr;
    };

    enum class State { BetweenPages, PageAttributes, Regions };
    State state = State::BetweenPages;
    AtlasRegion* region = nullptr;

    // The lineNo test lets empty text run one pass, which reaches the blank-line branch and ends
    // with an atlas of no pages.
    while (!text.empty() || lineNo == 0) {
        const size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        // A last line without a newline is still read.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        // A NUL byte anywhere fails the whole parse.
        if (raw.find('\0') != std::string_view::npos) return fail("the text holds a NUL byte");
        const std::string_view line = trim(raw);
        if (line.empty()) {
            // A blank line closes the page and region, so the next non-blank line is read as a new
            // page name, even amid attributes.
            if (state != State::BetweenPages) state = State::BetweenPages, region = nullptr;
            if (text.empty()) break;
            continue;
        }
        const size_t colon = line.find(':');
        if (state == State::BetweenPages) {
            // A page begins with its image name.
            if (colon != std::string_view::npos) return fail(fmt::format("expected a page image name, found \"{}\"", line));
            AtlasPage page;
            page.name = std::string(line);
            atlas->pages_.push_back(std::move(page));
            state = State::PageAttributes;
            continue;
        }
        if (colon == std::string_view::npos) {
            // A region begins with its name.
            AtlasRegion r;
            r.name = std::string(line);
            // State leaves BetweenPages only after a page was pushed, so this index is at least 0.
            r.page = int(atlas->pages_.size()) - 1;
            atlas->regions_.push_back(std::move(r));
            // The pointer is taken afresh after each push_back, since a push may move the vector's
            // elements.
            region = &atlas->regions_.back();
            state = State::Regions;
            continue;
        }
        // Keys are trimmed and lower-cased, so "Size :" and "size:" match; the value keeps its
        // case.
        const std::string key = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        int v[4] = {0, 0, 0, 0};
        if (state == State::PageAttributes) {
            AtlasPage& page = atlas->pages_.back();
            if (key == "size") {
                // Sizes must be positive; a page without a size line keeps 0 x 0 until
                // loadTextures takes the image's size.
                if (!parseInts(value, v, 2) || v[0] <= 0 || v[1] <= 0)
                    return fail(fmt::format("page \"{}\": bad size \"{}\"", page.name, value));
                page.width = v[0];
                page.height = v[1];
            } else if (key == "format") {
                page.format = std::string(value);
            } else if (key == "filter") {
                auto f = fields(value);
                // Exactly two names are needed, the minification filter then the magnification
                // filter.
                if (f.size() != 2 || !parseFilter(f[0], page.minFilter) || !parseFilter(f[1], page.magFilter))
                    return fail(fmt::format("page \"{}\": bad filter \"{}\"", page.name, value));
                // Magnification never uses mipmaps.
                if (isMipmapFilter(page.magFilter)) page.magFilter = GL_LINEAR;
            } else if (key == "repeat") {
                const std::string r = lower(value);
                if (r != "none" && r != "x" && r != "y" && r != "xy")
                    return fail(fmt::format("page \"{}\": bad repeat \"{}\"", page.name, value));
                // A value holding x repeats along S and one holding y along T; "none" clamps both.
                page.wrapS = r.find('x') != std::string::npos ? GL_REPEAT : GL_CLAMP_TO_EDGE;
                page.wrapT = r.find('y') != std::string::npos ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            }
            // Other page attributes (pma, scale) do not change how this runtime draws.
            continue;
        }
        // Region attributes.
        const std::string& name = region->name;
        // Accepts true or 90 and false or 0, in any case; anything else fails.
        if (key == "rotate") {
            const std::string r = lower(value);
            if (r == "true" || r == "90") region->rotate = true;
            else if (r == "false" || r == "0") region->rotate = false;
            else return fail(fmt::format("region \"{}\": bad rotate \"{}\"", name, value));
        } else if (key == "xy") {
            if (!parseInts(value, v, 2)) return fail(fmt::format("region \"{}\": bad xy \"{}\"", name, value));
            region->x = v[0];
            region->y = v[1];
        } else if (key == "size") {
            if (!parseInts(value, v, 2)) return fail(fmt::format("region \"{}\": bad size \"{}\"", name, value));
            region->width = v[0];
            region->height = v[1];
        } else if (key == "bounds") {
            // bounds sets position and size at once, as offsets sets offset and original size; a
            // later line overrides earlier values of the same fields.
            if (!parseInts(value, v, 4)) return fail(fmt::format("region \"{}\": bad bounds \"{}\"", name, value));
            region->x = v[0];
            region->y = v[1];
            region->width = v[2];
            region->height = v[3];
        } else if (key == "orig") {
            if (!parseInts(value, v, 2)) return fail(fmt::format("region \"{}\": bad orig \"{}\"", name, value));
            region->originalWidth = v[0];
            region->originalHeight = v[1];
        } else if (key == "offset") {
            if (!parseInts(value, v, 2)) return fail(fmt::format("region \"{}\": bad offset \"{}\"", name, value));
            region->offsetX = v[0];
            region->offsetY = v[1];
        } else if (key == "offsets") {
            if (!parseInts(value, v, 4)) return fail(fmt::format("region \"{}\": bad offsets \"{}\"", name, value));
            region->offsetX = v[0];
            region->offsetY = v[1];
            region->originalWidth = v[2];
            region->originalHeight = v[3];
        } else if (key == "index") {
            if (!parseInts(value, v, 1)) return fail(fmt::format("region \"{}\": bad index \"{}\"", name, value));
            region->index = v[0];
        }
        // Other region attributes (split, pad) belong to nine-patches, which skeletons do not use.
    }

    // Check every region against its page and complete the sizes that were left out.
    for (auto& r : atlas->regions_) {
        // Every region must have received a positive width and height.
        if (r.width <= 0 || r.height <= 0) {
            if (error) *error = fmt::format("region \"{}\": missing or empty size", r.name);
            return nullptr;
        }
        // With no orig line the original size is the packed size, so a 30x40 region gets orig
        // 30x40; an orig with only one zero is refused next.
        if (r.originalWidth == 0 && r.originalHeight == 0) {
            r.originalWidth = r.width;
            r.originalHeight = r.height;
        }
        if (r.originalWidth <= 0 || r.originalHeight <= 0) {
            if (error) *error = fmt::format("region \"{}\": bad original size", r.name);
            return nullptr;
        }
        const AtlasPage& page = atlas->pages_[size_t(r.page)];
        // A rotated region lies on the page with width and height swapped: 30x40 rotated takes 40
        // pixels across and 30 down.
        const int packedW = r.rotate ? r.height : r.width;
        const int packedH = r.rotate ? r.width : r.height;
        // Negative positions always fail; the fit test waits for loadTextures when the page has no
        // size yet.
        if (r.x < 0 || r.y < 0 || (page.width > 0 && (r.x + packedW > page.width || r.y + packedH > page.height))) {
            if (error)
                *error = fmt::format("region \"{}\" ({}, {}, {}x{}) does not fit on page \"{}\" ({}x{})", r.name, r.x,
                                     r.y, packedW, packedH, page.name, page.width, page.height);
            return nullptr;
        }
    }
    // Computed from the declared page sizes once every region has passed the checks.
    for (size_t i = 0; i < atlas->pages_.size(); ++i) atlas->updateTextureCoords(i);
    return atlas;
}

void Atlas::updateTextureCoords(size_t pageIndex) {
    const AtlasPage& page = pages_[pageIndex];
    // Pages of unknown size are skipped here and done by loadTextures once the image gives the
    // size.
    if (page.width <= 0 || page.height <= 0) return;
    for (auto& r : regions_) {
        if (size_t(r.page) != pageIndex) continue;
        const int packedW = r.rotate ? r.height : r.width;
        const int packedH = r.rotate ? r.width : r.height;
        // Coordinates are fractions of the page: on 256x128, a region at (64, 32) sized 30x40 and
        // rotated covers 40x30 pixels, giving u 0.25, v 0.25, u2 104/256 = 0.40625 and v2 62/128 =
        // 0.484375.
        r.u = float(r.x) / float(page.width);
        r.v = float(r.y) / float(page.height);
        r.u2 = float(r.x + packedW) / float(page.width);
        r.v2 = float(r.y + packedH) / float(page.height);
    }
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const {
    // A linear search; with duplicate names the first region wins, and the pointer is valid only
    // while regions_ is unchanged.
    for (const auto& r : regions_)
        if (r.name == name) return &r;
    return nullptr;
}

bool Atlas::loadTextures(const std::string& folder) {
    for (size_t i = 0; i < pages_.size(); ++i) {
        AtlasPage& page = pages_[i];
        // The page name is used as given unless a file of that name exists in folder, the atlas
        // file's directory.
        std::string path = page.name;
        if (!folder.empty()) {
            std::error_code ec;
            const std::filesystem::path beside = std::filesystem::path(folder) / page.name;
            if (std::filesystem::is_regular_file(beside, ec)) path = beside.string();
        }
        // Loading stops at the first page image the texture cache cannot give, leaving earlier
        // pages with their textures set.
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path);
        if (!texture) {
            zlog::error("skeleton atlas: page image \"{}\" cannot be loaded", page.name);
            return false;
        }
        page.texture = texture;
        // Mipmaps are generated only when the min filter needs them and the texture lacks them,
        // before the filters are applied.
        if (isMipmapFilter(page.minFilter) && !texture->hasMipmaps()) texture->generateMipmap();
        texture->setTexParameters({page.minFilter, page.magFilter, page.wrapS, page.wrapT});
        if (page.width <= 0 || page.height <= 0) {
            // No size line: the image decides, and regions must fit on it.
            page.width = texture->pixelsWide();
            page.height = texture->pixelsHigh();
            for (const auto& r : regions_) {
                if (size_t(r.page) != i) continue;
                const int packedW = r.rotate ? r.height : r.width;
                const int packedH = r.rotate ? r.width : r.height;
                if (r.x + packedW > page.width || r.y + packedH > page.height) {
                    zlog::error("skeleton atlas: region \"{}\" does not fit on page \"{}\" ({}x{})", r.name, page.name,
                                page.width, page.height);
                    return false;
                }
            }
            // The coordinates parse skipped for this page are computed now that its size is known.
            updateTextureCoords(i);
        } else if (page.width != texture->pixelsWide() || page.height != texture->pixelsHigh()) {
            zlog::warn("skeleton atlas: page \"{}\" is declared {}x{} but the image is {}x{}", page.name, page.width,
                       page.height, texture->pixelsWide(), texture->pixelsHigh());
        }
    }
    return true;
}

RefPtr<Atlas> Atlas::atlasWithFile(const std::string& path) {
    std::filesystem::path found = path;
    std::error_code ec;
    // The path is tried as a file first, then looked up in the bundle; each failure along the way
    // is logged and returns null.
    if (!std::filesystem::is_regular_file(found, ec)) {
        auto inBundle = Files::bundlePath(path);
        if (!inBundle) {
            zlog::error("skeleton atlas \"{}\" not found", path);
            return nullptr;
        }
        found = *inBundle;
    }
    auto text = Files::readText(found);
    if (!text) {
        zlog::error("skeleton atlas \"{}\" cannot be read", found.string());
        return nullptr;
    }
    std::string why;
    auto atlas = parse(*text, &why);
    if (!atlas) {
        zlog::error("skeleton atlas \"{}\": {}", found.string(), why);
        return nullptr;
    }
    // Page images are looked for beside the atlas file that was actually found.
    if (!atlas->loadTextures(found.parent_path().string())) return nullptr;
    return atlas;
}

}  // namespace skel
