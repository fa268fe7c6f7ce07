#pragma once
// The text atlas that goes with a skeleton: one or more page images, each followed by the named
// regions packed into it.
//
//   page.png                      a page starts with its image name
//   size: 64, 64                  page attributes: size, format, filter, repeat, pma
//   filter: Linear, Linear
//   repeat: none
//   head                          a region starts with its name
//     rotate: false               region attributes: rotate, xy, size, orig, offset, index
//     xy: 2, 2                    (or bounds: x, y, w, h and offsets: x, y, w, h)
//     size: 16, 16
//     orig: 16, 16
//     offset: 0, 0
//     index: -1
//                                 a blank line ends the page
//
// Region rectangles are in page pixels with y going down; "size" is the size of the image as it
// is shown (a rotated region takes height x width pixels on the page); "orig" is the size before
// transparent borders were stripped and "offset" the stripped image's place in it, from the
// lower-left corner. A rotated region was turned a quarter turn counter-clockwise when packed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CCTexture2D.h"
#include "platform/Ref.h"

namespace skel {

struct AtlasPage {
    std::string name;
    int width = 0, height = 0;  // 0 until known (from the "size" line or the loaded image)
    std::string format;
    uint32_t minFilter = 0x2601, magFilter = 0x2601;  // GL_LINEAR
    uint32_t wrapS = 0x812F, wrapT = 0x812F;          // GL_CLAMP_TO_EDGE
    RefPtr<CCTexture2D> texture;                      // null until loadTextures
};

struct AtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0;            // top-left corner on the page (y down)
    int width = 0, height = 0;   // stripped image size, unrotated
    bool rotate = false;
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int index = -1;
    // Texture coordinates of the packed rectangle's corners (u, v top-left; u2, v2 bottom-right).
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

class Atlas : public Ref {
public:
    // Reads atlas text. Null, with the reason in `error`, when it is malformed: a region before
    // any page, a line that is not "key: value" where one is expected, numbers that do not parse
    // or are out of range, or a region that does not fit on its page.
    static RefPtr<Atlas> parse(std::string_view text, std::string* error = nullptr);
    // Reads an atlas file and loads its page images: first beside the atlas, then by file name
    // from the bundle. Null with a logged error when the file cannot be read or parsed, or a page
    // image is missing.
    static RefPtr<Atlas> atlasWithFile(const std::string& path);

    // Loads every page image through the shared texture cache, looking in `folder` first.
    bool loadTextures(const std::string& folder);

    const std::vector<AtlasPage>& pages() const { return pages_; }
    const std::vector<AtlasRegion>& regions() const { return regions_; }
    // The first region of that name, or null.
    const AtlasRegion* findRegion(std::string_view name) const;

private:
    void updateTextureCoords(size_t pageIndex);

    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
};

}  // namespace skel
