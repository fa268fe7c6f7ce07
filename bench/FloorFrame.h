#pragma once
// The floor a level frame is measured against: a bare SDL2 + GL ES 2 program drawing a frame of
// the same shape as a level's, with nothing of the game in it: a full-screen sky gradient, three
// opaque hill layers (each a strip from its outline down to the bottom edge) and 120 blended
// textured sprites of 96 x 96 pixels, at the size it is made with. It has its own hidden window
// and GL context, so the game's GL state and the floor's never meet.
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

class FloorFrame {
public:
    static constexpr int kSprites = 120;
    static constexpr float kSpriteSize = 96;

    // A hidden w x h window and context of its own (the GL attributes in force are used); the
    // previously current window and context are current again afterwards. `ok()` tells.
    FloorFrame(int w, int h) : w_(w), h_(h) {
        SDL_Window* prevWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext prevContext = SDL_GL_GetCurrentContext();
        window_ = SDL_CreateWindow("floor", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            SDL_GL_MakeCurrent(window_, context_);
            SDL_GL_SetSwapInterval(0);
            build();
        }
        if (prevWindow && prevContext) SDL_GL_MakeCurrent(prevWindow, prevContext);
    }
    ~FloorFrame() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
    }
    FloorFrame(const FloorFrame&) = delete;
    FloorFrame& operator=(const FloorFrame&) = delete;

    bool ok() const { return program_ != 0; }

    // Draws one frame and waits for its pixels; answers the milliseconds it took. Leaves the
    // floor's context current: the caller makes its own current again.
    double drawFrame() {
        SDL_GL_MakeCurrent(window_, context_);
        const auto t0 = std::chrono::steady_clock::now();
        glViewport(0, 0, w_, h_);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        constexpr GLsizei stride = sizeof(Vertex);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(8));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Sky and hills: opaque, the texture's white texel.
        glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (const Range& hill : hills_) glDrawArrays(GL_TRIANGLE_STRIP, hill.first, hill.count);
        // Sprites: premultiplied blending.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glDrawElements(GL_TRIANGLES, kSprites * 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(0));
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

private:
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    struct Range {
        GLint first;
        GLsizei count;
    };

    static GLuint compile(GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    }

    void build() {
        const char* vs =
            "attribute vec2 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
            "uniform vec2 u_size; varying lowp vec4 v_color; varying mediump vec2 v_texCoord;\n"
            "void main() { gl_Position = vec4(a_position / u_size * 2.0 - 1.0, 0.0, 1.0);\n"
            "  v_color = a_color; v_texCoord = a_texCoord; }\n";
        const char* fs =
            "precision mediump float; varying lowp vec4 v_color; varying vec2 v_texCoord;\n"
            "uniform sampler2D u_texture;\n"
            "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";
        GLuint p = glCreateProgram();
        glAttachShader(p, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(p, compile(GL_FRAGMENT_SHADER, fs));
        glBindAttribLocation(p, 0, "a_position");
        glBindAttribLocation(p, 1, "a_color");
        glBindAttribLocation(p, 2, "a_texCoord");
        glLinkProgram(p);
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        if (!linked) return;
        glUseProgram(p);
        glUniform2f(glGetUniformLocation(p, "u_size"), float(w_), float(h_));
        glUniform1i(glGetUniformLocation(p, "u_texture"), 0);

        // A soft round sprite, premultiplied; texel (0, 0) is opaque white for the solid parts.
        constexpr int kTex = 64;
        std::vector<uint8_t> px(kTex * kTex * 4);
        for (int y = 0; y < kTex; ++y)
            for (int x = 0; x < kTex; ++x) {
                const float dx = (float(x) + 0.5f) / kTex * 2 - 1, dy = (float(y) + 0.5f) / kTex * 2 - 1;
                const float a = std::fmax(0.0f, 1.0f - (dx * dx + dy * dy));
                uint8_t* o = &px[size_t(y * kTex + x) * 4];
                o[0] = o[1] = o[2] = o[3] = uint8_t(a * 255);
            }
        px[0] = px[1] = px[2] = px[3] = 255;
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTex, kTex, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());

        const float W = float(w_), H = float(h_);
        const float white = 0.5f / kTex;  // the centre of texel (0, 0)
        std::vector<Vertex> v;
        // Sky: blue at the top, pale at the horizon.
        v.push_back({0, 0, 200, 220, 240, 255, white, white});
        v.push_back({W, 0, 200, 220, 240, 255, white, white});
        v.push_back({0, H, 60, 110, 200, 255, white, white});
        v.push_back({W, H, 60, 110, 200, 255, white, white});
        // Hills: outline to bottom edge, one column of the strip per 16 pixels.
        const float heights[3] = {0.55f, 0.4f, 0.25f};
        const uint8_t shades[3] = {90, 60, 35};
        for (int layer = 0; layer < 3; ++layer) {
            Range r{GLint(v.size()), 0};
            for (float x = 0; x <= W; x += 16) {
                const float y = H * (heights[layer] + 0.06f * std::sin(x / W * 6.283f * (layer + 1) + float(layer)));
                v.push_back({x, y, shades[layer], uint8_t(shades[layer] + 40), shades[layer], 255, white, white});
                v.push_back({x, 0, shades[layer], uint8_t(shades[layer] + 40), shades[layer], 255, white, white});
            }
            r.count = GLsizei(v.size()) - r.first;
            hills_.push_back(r);
        }
        // Sprites, spread over the screen by a fixed sequence.
        std::vector<uint16_t> idx;
        uint32_t seed = 12345;
        auto next = [&seed] { return float((seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF) / 65535.0f; };
        for (int i = 0; i < kSprites; ++i) {
            const float x = next() * (W - kSpriteSize), y = next() * (H - kSpriteSize);
            const uint16_t b = uint16_t(v.size());
            const uint8_t a = uint8_t(128 + next() * 127);
            v.push_back({x, y, a, a, a, a, 0, 0});
            v.push_back({x + kSpriteSize, y, a, a, a, a, 1, 0});
            v.push_back({x, y + kSpriteSize, a, a, a, a, 0, 1});
            v.push_back({x + kSpriteSize, y + kSpriteSize, a, a, a, a, 1, 1});
            idx.insert(idx.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)});
        }
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &ibo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint16_t)), idx.data(), GL_STATIC_DRAW);
        program_ = p;
    }

    int w_, h_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint program_ = 0, texture_ = 0, vbo_ = 0, ibo_ = 0;
    std::vector<Range> hills_;
};

}  // namespace bench
