#pragma once
// A headless GL view for a drawing test, with nothing left over from the tests that ran before it
// in the same program (they may have used another context, loaded other shaders and textures).
//
// Header only: only the test programs that draw include it.
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "support/HeadlessGL.h"

namespace testsupport {

// Which caches freshHeadlessView empties besides the GL state cache and the shaders.
enum class FreshCaches { TexturesAndFrames, None };

// The program's headless view of w x h pixels made current, the GL state cache forgotten and the
// shaders purged, and (unless told otherwise) the textures and sprite frames dropped. Null when no
// GL context can be made.
inline GLView* freshHeadlessView(int w, int h, FreshCaches caches = FreshCaches::TexturesAndFrames) {
    GLView* view = headlessView(w, h);
    if (!view) return nullptr;
    view->makeCurrent();
    ccGLInvalidateStateCache();
    CCShaderCache::purgeSharedShaderCache();
    if (caches == FreshCaches::TexturesAndFrames) {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    }
    return view;
}

}  // namespace testsupport
