#pragma once
// The floor that the world map's drawing is measured against: what the map's tiles cost at the
// least. Ten 1024 x 1024 quads drawn from one buffer by a bare GL program that samples a map
// drawing's picture, the brush pattern and the tile's mask and only multiplies them, each frame
// ended like the measured frames (glFinish and a one-pixel read-back). Also the pieces the map
// benchmarks share: textures made from pixels, a fixed random sequence and the process's CPU time.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/ccGLStateCache.h"
#include "framework/CCGeometry.h"
#include "platform/Log.h"

namespace bench {

// A small linear congruential generator: the same figures every run.
struct Lcg {
    uint32_t seed;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

inline GLuint makeTexture(int w, int h, const std::vector<uint8_t>& rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    ccGLBindTexture2DN(0, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return t;
}

inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The end of every measured frame: everything drawn, and one pixel read back.
inline void finishFrame() {
    glFinish();
    uint8_t px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    benchmark::DoNotOptimize(px);
}

// The screen shows map units 0..w x 0..h, drawn into the window's framebuffer with the map's
// blending.
inline void mapProjection(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(w), 0, float(h), -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

class MapTilesFloor {
public:
    static constexpr int kTiles = 10;

    // The picture (1024 x 1024, background, fill and outline bands like a map drawing's), the
    // pattern (256 x 256 like the bundle's) and the bare program; false when the program does
    // not build.
    bool init() {
        std::vector<uint8_t> pic, pat;
        pic.reserve(size_t(1024) * 1024 * 4);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                pic.insert(pic.end(), {uint8_t(x < 341 ? 255 : 0), uint8_t(x >= 341 && x < 682 ? 255 : 0),
                                       uint8_t(x >= 682 ? 255 : 0), 255});
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) pat.insert(pat.end(), {255, 255, 255, uint8_t(200 + (x * 7 + y * 13) % 56)});
        picture = makeTexture(1024, 1024, pic);
        pattern = makeTexture(256, 256, pat);
        program_ = makeProgram();
        return program_ != nullptr;
    }

    // The quads' mask coordinates: those of a map drawing over the whole screen (corners in strip
    // order), as the map's drawings sample their tile.
    void setMaskCoords(const ccTex2F mask[4]) {
        const float quad[24] = {0, 0, 1024, 0, 0, 1024, 1024, 1024,  //
                                0, 1, 1, 1, 0, 0, 1, 0,              //
                                mask[0].u, mask[0].v, mask[1].u, mask[1].v, mask[2].u, mask[2].v, mask[3].u, mask[3].v};
        if (!buffer_) glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // One floor frame on a w x h screen over the given tile masks (kTiles of them), finished.
    void frame(const std::vector<GLuint>& masks, int w, int h) {
        mapProjection(w, h);
        glClear(GL_COLOR_BUFFER_BIT);
        program_->use();
        program_->setUniformsForBuiltins();
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
        ccGLBindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(16 * sizeof(float)));
        ccGLBindTexture2DN(0, picture);
        ccGLBindTexture2DN(1, pattern);
        for (GLuint mask : masks) {
            ccGLBindTexture2DN(2, mask);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        finishFrame();
    }

    ~MapTilesFloor() {
        if (buffer_) glDeleteBuffers(1, &buffer_);
    }

    GLuint picture = 0, pattern = 0;

private:
    static RefPtr<CCGLProgram> makeProgram() {
        static const char* const vertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_texCoord2 = a_texCoord2;
}
)";
        static const char* const fragment = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
uniform sampler2D CC_Texture2;
void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * texture2D(CC_Texture1, v_texCoord) * texture2D(CC_Texture2, v_texCoord2);
}
)";
        auto p = makeRef<CCGLProgram>();
        if (!p->buildWithAttributes(vertex, fragment,
                                    kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords |
                                        kCCVertexAttribFlag_TexCoords2)) {
            zlog::error("bench: the bare program does not build: {}", p->fragmentShaderLog());
            return nullptr;
        }
        p->updateUniforms();
        p->use();
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture1"), 1);
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture2"), 2);
        return p;
    }

    RefPtr<CCGLProgram> program_;
    GLuint buffer_ = 0;
};

}  // namespace bench
