/*
 * Lays named pictures out on shelves in one texture and writes the texture with a property list of
 * frame rectangles. packSheet only computes positions. writeSheet and writeSquareSheet3 pack,
 * render each picture into its rectangle, then write the PNG and a format 2 or format 3 list.
 * Aliases share their picture's rectangle and are listed but never drawn.
 */
#include "SpriteSheet.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "PlistOut.h"
#include "platform/Log.h"

namespace content {
namespace {
// Total gap per picture: each frame is inset by kPad / 2, which leaves 2 pixels between
// neighbours.
constexpr int kPad = 2;

// Smallest power of two not below v; for example 100 gives 128, and v of 1 or less gives 1.
int pow2(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}
}  // namespace

PackedSheet packSheet(const std::vector<SheetPicture>& pictures, int maxWidth) {
    std::vector<size_t> order(pictures.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tallest first, with name as the tie-break, so the layout does not depend on input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (pictures[a].height != pictures[b].height) return pictures[a].height > pictures[b].height;
        return pictures[a].name < pictures[b].name;
    });
    int widest = 0;
    long area = 0;
    for (const auto& p : pictures) {
        widest = std::max(widest, p.width + kPad);
        area += long(p.width + kPad) * (p.height + kPad);
    }
    // Starts at the widest padded picture rounded up to a power of two (at least 64). It then
    // doubles, up to maxWidth, until its square covers the padded area: widest 130 gives 256, and
    // an area of 100000 exceeds 65536, so the width becomes 512.
    int sheetW = std::min(maxWidth, pow2(std::max(widest, 64)));
    while (sheetW < maxWidth && long(sheetW) * sheetW < area) sheetW *= 2;

    PackedSheet out;
    int x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
        const auto& p = pictures[i];
        // A picture that would cross the right edge starts a new shelf below the tallest picture
        // of the current one.
        if (x + p.width + kPad > sheetW) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        SheetFrame f{p.name, x + kPad / 2, y + kPad / 2, p.width, p.height};
        out.frames.push_back(f);
        // Aliases repeat the rectangle and take no extra space.
        for (const auto& alias : p.aliases) out.frames.push_back({alias, f.x, f.y, f.w, f.h});
        x += p.width + kPad;
        shelf = std::max(shelf, p.height + kPad);
    }
    out.width = sheetW;
    // The used height rounded up to a power of two, at least 16.
    out.height = pow2(std::max(y + shelf, 16));
    std::sort(out.frames.begin(), out.frames.end(),
              [](const SheetFrame& a, const SheetFrame& b) { return a.name < b.name; });
    return out;
}

bool writeSheet(const std::filesystem::path& dir, const std::string& name,
                const std::vector<SheetPicture>& pictures) {
    PackedSheet packed = packSheet(pictures);
    std::map<std::string, const SheetPicture*> byName;
    // Duplicate picture names keep the last picture.
    for (const auto& p : pictures) byName[p.name] = &p;

    Canvas sheet(packed.width, packed.height);
    for (const auto& f : packed.frames) {
        auto it = byName.find(f.name);
        if (it == byName.end()) continue;  // an alias: drawn once under its picture's name
        Canvas pic = render(f.w, f.h, it->second->draw);
        sheet.blit(pic, f.x, f.y);
    }

    PlistValue root = PlistValue::dict();
    PlistValue& frames = root.set("frames", PlistValue::dict());
    for (const auto& f : packed.frames) {
        PlistValue fr = PlistValue::dict();
        // The doubled braces are literal: this yields "{{x,y},{w,h}}", for example
        // {{1,1},{64,32}}.
        fr.set("frame", fmt::format("{{{{{},{}}},{{{},{}}}}}", f.x, f.y, f.w, f.h));
        fr.set("offset", "{0,0}");
        fr.set("rotated", false);
        fr.set("sourceColorRect", fmt::format("{{{{0,0}},{{{},{}}}}}", f.w, f.h));
        fr.set("sourceSize", fmt::format("{{{},{}}}", f.w, f.h));
        frames.set(f.name, std::move(fr));
    }
    PlistValue& meta = root.set("metadata", PlistValue::dict());
    meta.set("format", 2);
    meta.set("textureFileName", name + ".png");
    meta.set("size", fmt::format("{{{},{}}}", packed.width, packed.height));

    bool ok = sheet.writePng(dir / (name + ".png"));
    // The property list is written even when the PNG fails.
    ok = writePlist(dir / (name + ".plist"), root) && ok;
    if (!ok) zlog::error("sprite sheet {} not written", name);
    return ok;
}

bool writeSquareSheet3(const std::filesystem::path& dir, const std::string& name,
                       const std::vector<SheetPicture>& pictures) {
    PackedSheet packed = packSheet(pictures);
    // Frame coordinates stay as packed; the extra area of the square stays empty.
    const int side = std::max(packed.width, packed.height);
    std::map<std::string, const SheetPicture*> byName;
    for (const auto& p : pictures) byName[p.name] = &p;
    Canvas sheet(side, side);
    for (const auto& f : packed.frames) {
        auto it = byName.find(f.name);
        if (it == byName.end()) continue;
        Canvas pic = render(f.w, f.h, it->second->draw);
        sheet.blit(pic, f.x, f.y);
    }
    PlistValue root = PlistValue::dict();
    PlistValue& frames = root.set("frames", PlistValue::dict());
    for (const auto& f : packed.frames) {
        PlistValue fr = PlistValue::dict();
        fr.set("spriteOffset", "{0,0}");
        fr.set("spriteSize", fmt::format("{{{},{}}}", f.w, f.h));
        fr.set("spriteSourceSize", fmt::format("{{{},{}}}", f.w, f.h));
        fr.set("textureRect", fmt::format("{{{{{},{}}},{{{},{}}}}}", f.x, f.y, f.w, f.h));
        fr.set("textureRotated", false);
        frames.set(f.name, std::move(fr));
    }
    PlistValue& meta = root.set("metadata", PlistValue::dict());
    meta.set("format", 3);
    meta.set("textureFileName", name + ".png");
    meta.set("size", fmt::format("{{{},{}}}", side, side));
    bool ok = sheet.writePng(dir / (name + ".png"));
    ok = writePlist(dir / (name + ".plist"), root) && ok;
    if (!ok) zlog::error("sprite sheet {} not written", name);
    return ok;
}

}  // namespace content
