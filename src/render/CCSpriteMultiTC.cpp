/*
 * Builds sprites whose quad carries a second texture coordinate and keeps that wide quad in step
 * with the sprite's transform and colour. initWithTexture chooses the program and resets the wide
 * quad. The base's setTextureRect then fills the quad through the overridden setTextureCoords and
 * placeUntransformedQuad hooks. The second coordinates are computed once, on the first call to
 * quadMultiTC or updateTransform, from position, anchor, scale and rotation at that moment.
 * updateTransform and updateColor then copy the whole wide quad into the batch atlas at
 * atlasIndex_.
 */
#include "render/CCSpriteMultiTC.h"

#include <cmath>
#include <numbers>

#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "platform/Log.h"

// Each factory returns null when its initialiser answers false.
RefPtr<CCSpriteMultiTC> CCSpriteMultiTC::spriteWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    auto s = makeRef<CCSpriteMultiTC>();
    return s->initWithTexture(texture, rect, rotated) ? s : nullptr;
}

RefPtr<CCSpriteMultiTC> CCSpriteMultiTC::spriteWithSpriteFrame(CCSpriteFrame* frame) {
    auto s = makeRef<CCSpriteMultiTC>();
    return s->initWithSpriteFrame(frame) ? s : nullptr;
}

RefPtr<CCSpriteMultiTC> CCSpriteMultiTC::spriteWithSpriteFrameName(const std::string& name) {
    auto s = makeRef<CCSpriteMultiTC>();
    return s->initWithSpriteFrameName(name) ? s : nullptr;
}

bool CCSpriteMultiTC::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    if (!initSilently()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("A8PositionTexture2Color"));
    setSpriteDefaults();
    // The reset comes before setTexture and setTextureRect, because those write the quad's
    // coordinates through the overridden hooks. A reset afterwards would wipe them.
    resetQuad(quadMultiTC_);
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

// Returns a copy. The first call freezes the second coordinates at the sprite's present place.
ccV3F_C4B_T2F_T2F_Quad CCSpriteMultiTC::quadMultiTC() {
    updateSecondTextureCoors();
    return quadMultiTC_;
}

void CCSpriteMultiTC::updateSecondTextureCoors() {
    // Once the flag is set, later moves, scales or rotations never change the second coordinates.
    if (secondTexCoordsSet_) return;
    secondTexCoordsSet_ = true;
    const CCPoint p = position();
    const CCPoint a = anchorPointInPoints();
    const double sx = scaleX(), sy = scaleY();
    const double w = contentSize().width, h = contentSize().height;
    // The rotation is converted from degrees to radians and negated before the corners are turned.
    const float theta = float(-rotation() * std::numbers::pi / 180.0);
    const float c = std::cos(theta), s = std::sin(theta);
    // Each corner is found by offsetting it from the anchor, scaling, rotating, adding the
    // position and dividing by 512. Example: position (256,128), anchor (16,16), size 32x32, scale
    // 1, rotation 0. Corner (0,0) gives (240/512, 112/512) = (0.46875, 0.21875), and corner (1,1)
    // gives (0.53125, 0.28125).
    auto corner = [&](double fx, double fy) {
        const double dx = (fx * w - a.x) * sx, dy = (fy * h - a.y) * sy;
        return ccTex2F{float((p.x + c * dx - s * dy) / 512.0), float((p.y + s * dx + c * dy) / 512.0)};
    };
    // Only texCoords2 is written here; the sheet coordinates set by setTextureCoords stay as they
    // are.
    quadMultiTC_.bl.texCoords2 = corner(0, 0);
    quadMultiTC_.br.texCoords2 = corner(1, 0);
    quadMultiTC_.tl.texCoords2 = corner(0, 1);
    quadMultiTC_.tr.texCoords2 = corner(1, 1);
}

// The base's texture-rect code writes its coordinates into the wide quad through this hook.
void CCSpriteMultiTC::setTextureCoords(const CCRect& rect) { fillTextureCoords(quadMultiTC_, rect); }

void CCSpriteMultiTC::updateTransform() {
    // Runs even when the sprite is not dirty, so the second coordinates are fixed by the first
    // transform update at the latest.
    updateSecondTextureCoors();
    if (isDirty()) {
        placeInBatch(quadMultiTC_);
        // The atlas is written only when the sprite has a slot and its atlas is a wide one.
        // Otherwise only the local quad changes.
        if (atlasIndex_ != CCSpriteIndexNotInitialized)
            if (auto* atlas = dynamic_cast<CCTextureAtlastMultiTC*>(textureAtlas_))
                atlas->updateMultiTCQuad(quadMultiTC_, atlasIndex_);
        recursiveDirty_ = false;
        setDirty(false);
    }
    // Children are updated whether or not this sprite was dirty.
    updateChildTransforms();
}

void CCSpriteMultiTC::updateColor() {
    const ccColor4B c = quadColor();
    // The same colour goes to all four corners.
    quadMultiTC_.bl.colors = quadMultiTC_.br.colors = quadMultiTC_.tl.colors = quadMultiTC_.tr.colors = c;
    if (batchNode_) {
        auto* atlas = dynamic_cast<CCTextureAtlastMultiTC*>(textureAtlas_);
        // When there is no slot or no wide atlas, the sprite is marked dirty, so a later
        // updateTransform writes the new colour.
        if (atlasIndex_ != CCSpriteIndexNotInitialized && atlas)
            atlas->updateMultiTCQuad(quadMultiTC_, atlasIndex_);
        else
            setDirty(true);
    }
}
