/*
 * Holds the GLSL sources of the six stock programs, a table pairing each key with its vertex
 * stage, fragment stage and attribute bits, and the lazily made shared cache. The first
 * sharedShaderCache() call creates the cache and builds each table row through loadDefaultShaders,
 * which stores every program that builds under its key in programs_. Lookups and addProgram use
 * the same map, so a program added under a stock key replaces it until the stock programs are
 * loaded again.
 */
#include "framework/CCShaderCache.h"

#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

const char* const ccPositionVert = R"(
attribute vec4 a_position;
uniform mat4 CC_MVPMatrix;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
}
)";
const char* const ccPositionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 CC_MVPMatrix;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";
const char* const ccPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 CC_MVPMatrix;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";
const char* const ccPositionColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

namespace {

// Every fragment gets the one colour set in u_color; no varying is read, so it pairs with the
// position-only vertex stage.
const char* const kFragUColor = R"(
precision lowp float;
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

const char* const kFragPositionTexture = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";
// The texel is multiplied by u_color, tinting the whole texture with a single colour.
const char* const kFragPositionTextureUColor = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform vec4 u_color;
void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

// Passes both the vertex colour and the texture coordinate on, feeding both fragment stages below.
const char* const kVertPositionTextureColor = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 CC_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";
// Vertex colour times texel, so per-vertex colours, such as a sprite's opacity-scaled ones, tint
// and fade the texture.
const char* const kFragPositionTextureColor = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";
// CC_AlphaValue is the threshold: with 0.5, a texel of alpha 0.5 is discarded and one of 0.51 is
// drawn, tinted by the vertex colour.
const char* const kFragPositionTextureColorAlphaTest = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float CC_AlphaValue;
void main() {
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    // Fragments at or below the threshold are dropped (used with the stencil and depth buffers).
    if (texColor.a <= CC_AlphaValue) discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// One row of the stock table; attributes is handed to buildWithAttributes along with the two
// sources.
struct StockProgram {
    const char* key;
    const char* vert;
    const char* frag;
    unsigned attributes;  // kCCVertexAttribFlag_* bits
};

// Short names so that the table rows stay readable.
constexpr unsigned P = kCCVertexAttribFlag_Position;
constexpr unsigned C = kCCVertexAttribFlag_Color;
constexpr unsigned T = kCCVertexAttribFlag_TexCoords;

// Built in this order by loadDefaultShaders; the two PositionTextureColor programs share one
// vertex stage and differ only in the alpha test.
const StockProgram kStock[] = {
    {kCCShader_PositionTextureColor, kVertPositionTextureColor, kFragPositionTextureColor, P | C | T},
    {kCCShader_PositionTextureColorAlphaTest, kVertPositionTextureColor, kFragPositionTextureColorAlphaTest, P | C | T},
    {kCCShader_PositionColor, ccPositionColorVert, ccPositionColorFrag, P | C},
    {kCCShader_PositionTexture, ccPositionTextureVert, kFragPositionTexture, P | T},
    {kCCShader_PositionTexture_uColor, ccPositionTextureVert, kFragPositionTextureUColor, P | T},
    {kCCShader_Position_uColor, ccPositionVert, kFragUColor, P},
};

// A function-local static, so purgeSharedShaderCache can reset it and the next sharedShaderCache()
// call builds a fresh cache.
RefPtr<CCShaderCache>& sharedCache() {
    static RefPtr<CCShaderCache> cache;
    return cache;
}

}  // namespace

CCShaderCache* CCShaderCache::sharedShaderCache() {
    auto& c = sharedCache();
    // The cache is kept even if some stock programs failed; their keys then give null from
    // programForKey.
    if (!c) {
        c = RefPtr<CCShaderCache>(new CCShaderCache());
        c->loadDefaultShaders();
    }
    return c.get();
}

void CCShaderCache::purgeSharedShaderCache() { sharedCache().reset(); }

// A program that fails to build is skipped, so on a reload the earlier program under that key
// stays in the map; the loop goes on, so one failure does not stop the rest.
bool CCShaderCache::loadDefaultShaders() {
    bool allOk = true;
    for (const StockProgram& s : kStock) {
        auto p = makeRef<CCGLProgram>();
        if (!p->buildWithAttributes(s.vert, s.frag, s.attributes)) {
            zlog::error("CCShaderCache: stock program '{}' could not be built", s.key);
            allOk = false;
            continue;
        }
        p->updateUniforms();
        // Assigning replaces any program already under the key, including one added through
        // addProgram.
        programs_[s.key] = p;
    }
    return allOk;
}

CCGLProgram* CCShaderCache::programForKey(const std::string& key) const {
    auto it = programs_.find(key);
    if (it == programs_.end()) {
        zlog::warn("CCShaderCache: no program '{}'", key);
        return nullptr;
    }
    return it->second.get();
}

void CCShaderCache::addProgram(CCGLProgram* program, const std::string& key) {
    // A null program is refused with a log, leaving any program already under that key in place.
    if (!program) {
        zlog::error("CCShaderCache: null program for '{}'", key);
        return;
    }
    // Any key can be replaced, stock keys included; loadDefaultShaders overwrites a stock key
    // again whenever it rebuilds that program.
    programs_[key] = program;
}
