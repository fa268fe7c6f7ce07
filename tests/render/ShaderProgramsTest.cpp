// The game's shader programs: every one builds with its attribute bindings and uniforms, and a
// representative set, among them every program that reads the target's colour, draws what its
// formula says.
//
// How the expected images are made: each golden picture in tests/render/golden/program_<key>.png
// (colour on the left, alpha as grey on the right) is computed on the CPU in this file (the `expected` function of the program's case), from the
// program's formula applied to the same inputs the GPU gets: a 32x32 target whose background is a
// grid of 4x4 blocks of known RGBA colours, three 32x32 textures whose texels are simple functions
// of their position (sampled one texel per pixel, nearest filtering), one vertex colour and the
// uniforms of the case. Blending is off, so each pixel is exactly the program's output rounded to
// 8 bits. The test checks that the committed picture still equals that CPU computation, and that
// the GPU drawing matches the picture within 2 of 255 per channel (float rounding).
#include <array>
#include <cmath>
#include <functional>

#include "RenderTestSupport.h"
#include "framework/CCGLProgram.h"
#include "render/CustomShaders.h"
#include "render/ProgramWithDestinationRead.h"
#include "render/ProgramWithViewWisdom.h"
#include "support/TestOutput.h"

using namespace rendertest;

namespace {

// Both the render target and the three textures are N x N, so one texel covers one pixel and the
// CPU formulas can index textures by pixel position.
constexpr int N = 32;  // target and texture size

using Vec4 = std::array<float, 4>;

// Turns a formula result into the byte a framebuffer stores: it clamps to 0..1, scales by 255 and
// rounds to nearest, so 0.5 gives lround(127.5) = 128 and 1.2 gives 255.
uint8_t q(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The three textures, texel (x, y) with y counted from the bottom row.
std::array<uint8_t, 4> texel0(int x, int y) { return {uint8_t(x * 8), uint8_t(y * 8), uint8_t((x + y) * 4), uint8_t(x * 8)}; }
// Red rises with the row and blue falls with the column. Alpha is (x + y) * 4, so its largest
// value, at (31, 31), is 248.
std::array<uint8_t, 4> texel1(int x, int y) {
    return {uint8_t(y * 8), 128, uint8_t(255 - x * 8), uint8_t((x + y) * 4)};
}
// Blue is x * y truncated to a byte, so it wraps: (16, 16) gives 256 & 255 = 0. Alpha falls from
// 200 on the bottom row to 76 on the top row.
std::array<uint8_t, 4> texel2(int x, int y) {
    return {uint8_t(255 - y * 8), uint8_t(x * 8), uint8_t((x * y) & 255), uint8_t(200 - y * 4)};
}

// Byte to the 0..1 float the shader sees after sampling an RGBA8 texture.
Vec4 norm(std::array<uint8_t, 4> t) { return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f}; }

// Mirrors GL_CLAMP_TO_EDGE from makeTexture: any coordinate outside 0..31 reads the edge texel.
// For example, sample2(x - 4, ...) at x = 1 reads column 0.
int clampTexel(int v) { return std::clamp(v, 0, N - 1); }

Vec4 sample0(int x, int y) { return norm(texel0(clampTexel(x), clampTexel(y))); }
Vec4 sample1(int x, int y) { return norm(texel1(clampTexel(x), clampTexel(y))); }
Vec4 sample2(int x, int y) { return norm(texel2(clampTexel(x), clampTexel(y))); }

// Background: 4x4 blocks of 8x8 pixels.
std::array<uint8_t, 4> backgroundBlock(int bx, int by) {
    // Block colours stay within a byte. Red runs 40..220, green 220..70, blue tops out at (9 + 15)
    // * 17 % 256 = 152, and alpha falls from 255 to 75 as bx + by grows.
    return {uint8_t(40 + bx * 60), uint8_t(220 - by * 50), uint8_t((bx * 3 + by * 5) * 17 % 256), uint8_t(255 - (bx + by) * 30)};
}
// Integer division picks the 8x8 block. Pixel (17, 3) lies in block (2, 0), the same block the
// scissored clears in the drawing test fill.
Vec4 background(int x, int y) { return norm(backgroundBlock(x / 8, y / 8)); }

// Every vertex of the quad gets this colour, so the varying is constant across the picture.
const Vec4 kVertexColor = {0.8f, 0.6f, 0.4f, 0.9f};

// Compact hsv-to-rgb: out = v * mix(1, clamp(|6 frac(h + k) - 3| - 1, 0, 1), s). Worked for h = 0:
// red has frac 0, p = 3, c = 1 and gives v. Green and blue have frac 2/3 and 1/3, p = 1, c = 0,
// and give v(1 - s), which is a red hue.
std::array<float, 3> hsv(float h, float s, float v) {
    std::array<float, 3> out;
    const float k[3] = {1.0f, 0.666667f, 0.333333f};
    for (int i = 0; i < 3; ++i) {
        float f = h + k[i];
        f -= std::floor(f);
        const float p = std::fabs(f * 6.0f - 3.0f);
        const float c = std::clamp(p - 1.0f, 0.0f, 1.0f);
        out[size_t(i)] = v * (1.0f + (c - 1.0f) * s);
    }
    return out;
}

// Slime uniforms shared by the slime cases.
struct Slime {
    // These values are both written into the programs by setSlimeUniforms and read by the CPU
    // formulas, so the two sides cannot drift apart.
    float hue = 0.55f, saturation = 0.7f, freeGlow = 0.8f, textureStrength = 0.6f, base = 0.2f, glow = 0.5f;
};
const Slime kSlime;

std::array<float, 3> slimeColor(const Vec4& l, float g, float t) {
    // Brightness is base + glow * g * max(0.2, brightest target channel) / (1 - t). In the
    // metaball and fill cases t is at most textureStrength = 0.6, so the divisor stays at least
    // 0.4. Example: brightest channel 0.5, g = 1, t = 0 gives 0.2 + 0.5 * 0.5 = 0.45.
    const float b = kSlime.base + kSlime.glow * g * std::max(0.2f, std::max(l[0], std::max(l[1], l[2]))) / (1.0f - t);
    return hsv(kSlime.hue, kSlime.saturation, b);
}
// Field values below 0.7 count as outside the slime (1), all others as inside (0).
float outsideBand(float m) { return m < 0.7f ? 1.0f : 0.0f; }
// Inside shading rises from 0.3 at m = 0.7 and caps at 1 from m = 0.84.
float innerShade(float m) { return std::min(1.0f, 0.3f + 5.0f * (m - 0.7f)); }
// Outside shading stays 1 up to m = 0.63 and falls to 0.4 at m = 0.69. It is only used where m <
// 0.7.
float outerShade(float m) { return 1.0f - std::max(0.0f, 10.0f * (m - 0.6f) - 0.3f); }

// Each name is looked up in the program given, so the program must already be in use. The drawing
// test calls use() before the case's uniforms function.
void setSlimeUniforms(CCGLProgram* p) {
    auto set = [&](const char* n, float v) { p->setUniformLocationWith1f(p->uniformLocationForName(n), v); };
    set("u_hue", kSlime.hue);
    set("u_saturation", kSlime.saturation);
    set("u_free_slime_glow", kSlime.freeGlow);
    set("u_texture_strength", kSlime.textureStrength);
    set("u_base_brightness", kSlime.base);
    set("u_slime_glow", kSlime.glow);
}

// Name-based setters, so a case only lists uniform names and values.
void set1f(CCGLProgram* p, const char* n, float v) { p->setUniformLocationWith1f(p->uniformLocationForName(n), v); }
void set2f(CCGLProgram* p, const char* n, float a, float b) {
    p->setUniformLocationWith2f(p->uniformLocationForName(n), a, b);
}
void set4f(CCGLProgram* p, const char* n, Vec4 v) {
    p->setUniformLocationWith4f(p->uniformLocationForName(n), v[0], v[1], v[2], v[3]);
}

// Brush offset of 4 texels right and 2 up, for the programs that shift their second coordinate.
constexpr float kOffsetX = 4.0f / N, kOffsetY = 2.0f / N;

// One drawing case. The key is both the shader-cache key and the golden file suffix, attributes
// selects which Quad arrays are bound, uniforms runs after use(), and expected gives the float
// RGBA at pixel (x, y), with y counted from the bottom.
struct GoldenCase {
    const char* key;
    unsigned attributes;
    std::function<void(CCGLProgram*)> uniforms;
    std::function<Vec4(int x, int y)> expected;
};

// Colours for u_color and u_color2; the gradient cases blend between them.
const Vec4 kUColor = {0.2f, 0.9f, 0.3f, 0.8f};
const Vec4 kUColor2 = {0.9f, 0.1f, 0.6f, 1.0f};

// Builds the list afresh on each call. Its order is the order in which the drawing test renders
// the cases, each over a freshly cleared background.
std::vector<GoldenCase> goldenCases() {
    using std::max;
    using std::min;
    // Bit masks handed to Quad::draw and ccGLEnableVertexAttribs; their combination decides which
    // per-vertex arrays are fed.
    const unsigned P = kCCVertexAttribFlag_Position, C = kCCVertexAttribFlag_Color, T = kCCVertexAttribFlag_TexCoords,
                   T2 = kCCVertexAttribFlag_TexCoords2;
    std::vector<GoldenCase> cases;

    // The highlight centre (16, 12), reach 14, fade start 5 and y stretch 1.3 are chosen so the
    // lit disc and its falloff fit inside the 32x32 target.
    cases.push_back({"ShaderSurfaceHighlight_PositionColor", P | C,
                     [](CCGLProgram* p) {
                         set2f(p, "u_zentpos", 16, 12);
                         set1f(p, "u_reach", 14);
                         set1f(p, "u_fade_start", 5);
                         set1f(p, "u_y_coordinate_fix", 1.3f);
                     },
                     [](int x, int y) {
                         // The distance is measured from the pixel centre, with the vertical part
                         // stretched by u_y_coordinate_fix.
                         const float dx = 16 - (x + 0.5f), dy = (12 - (y + 0.5f)) * 1.3f, d2 = dx * dx + dy * dy;
                         float k = 0;
                         // Full strength within the fade start and zero past the reach, linear
                         // between. At distance 9.5, k = (14 - 9.5) / 9 = 0.5, so alpha becomes
                         // 0.9 * 0.5 = 0.45.
                         if (d2 < 14 * 14) k = min(1.0f, (14 - std::sqrt(d2)) / (14 - 5.0f));
                         return Vec4{kVertexColor[0], kVertexColor[1], kVertexColor[2], kVertexColor[3] * k};
                     }});

    // The metaball passes scale both coordinates by 1.5: pixel x samples texel 1.5 x + 0.75 (the last
    // texel past the edge), which sweeps the field through the outside, shading and inside bands.
    for (bool glowing : {false, true}) {
        // Both metaball programs share the uniforms and the formula. Only the glow factor g
        // differs.
        cases.push_back({glowing ? "Metaball_glow" : "ShaderMetaball_PositionTexture", P | T | T2,
                         [](CCGLProgram* p) {
                             setSlimeUniforms(p);
                             set1f(p, "u_content_scale", 1.5f);
                             set4f(p, "u_color", kUColor);
                         },
                         [glowing](int x, int y) {
                             // Worked: x = 10 gives floor(15.75) = 15, and x = 31 gives 47, which
                             // clampTexel folds to 31.
                             const int sx = int(std::floor((x + 0.5f) * 1.5f)), sy = int(std::floor((y + 0.5f) * 1.5f));
                             // l is the target colour under the pixel, which these programs read
                             // back from the destination.
                             const Vec4 l = background(x, y), slime = sample0(sx, sy);
                             // Texel0 alpha is sx * 8 / 255, so the inside band starts at sx = 23
                             // (184 / 255 = 0.72). That first happens at x = 15, where (15.5 *
                             // 1.5) floors to 23.
                             const float m = slime[3], outside = outsideBand(m), s = slime[0];
                             // Glow adds up to 0.8 from the blue channel of the field texture,
                             // weakened by the red channel.
                             const float g = glowing ? 1 + (1 - 0.2f * s) * slime[2] * kSlime.freeGlow : 1.0f;
                             const float t = s * sample1(sx, sy)[3] * kSlime.textureStrength;
                             const auto c = slimeColor(l, g, t);
                             // The output alpha is always 1 for these passes.
                             Vec4 out{0, 0, 0, 1};
                             // Inside the band the shaded slime colour wins; outside, the target
                             // colour is shaded instead. Worked: at x = 14, sx = 21 and m = 168 /
                             // 255 = 0.66, which is outside, so the target is scaled by outerShade
                             // = 1 - (0.59 - 0.3) = 0.71.
                             for (int i = 0; i < 3; ++i)
                                 out[size_t(i)] = innerShade(m) * (1 - outside) * c[size_t(i)] + outerShade(m) * outside * l[size_t(i)];
                             return out;
                         }});
    }

    // No case uniforms. CC_Texture1 is set by the drawing loop, and u_viewport is set by
    // setUniformsForBuiltins.
    cases.push_back({"ShaderSlimeAffected_PositionColorTexture", P | C | T, [](CCGLProgram*) {},
                     [](int x, int y) {
                         // The plain result is the vertex colour times texture 0, channel by
                         // channel.
                         const Vec4 t0 = sample0(x, y);
                         Vec4 src{kVertexColor[0] * t0[0], kVertexColor[1] * t0[1], kVertexColor[2] * t0[2],
                                  kVertexColor[3] * t0[3]};
                         // Texture 1's red is y * 8 / 255, so only rows y >= 23 (184 / 255 = 0.72)
                         // cross the threshold and get recoloured.
                         if (sample1(x, y)[0] < 0.72f) return src;
                         // The recolour uses a fixed hue with saturation 0.92, takes its value
                         // from the brightest source channel, and keeps the source alpha.
                         const auto rgb = hsv(0.094444444f, 0.92f, max(src[0], max(src[1], src[2])));
                         return Vec4{rgb[0], rgb[1], rgb[2], src[3]};
                     }});

    cases.push_back({"A8PositionTexture2Color", P | C | T | T2, [](CCGLProgram*) {},
                     [](int x, int y) {
                         // Colour comes from the vertex colour scaled by texture 1's red; alpha
                         // comes from texture 0 alone.
                         const float r = sample1(x, y)[0];
                         return Vec4{kVertexColor[0] * r, kVertexColor[1] * r, kVertexColor[2] * r, sample0(x, y)[3]};
                     }});

    cases.push_back({"ShaderPositionColorTextureHoles", P | T, [](CCGLProgram* p) { set4f(p, "u_color", kUColor); },
                     [](int x, int y) {
                         // Texture 0's alpha is x * 8 / 255, so 1 - alpha reaches 0.9 only for x
                         // <= 3 (24 / 255). Those four columns show u_color at alpha 0.8; every
                         // other pixel has alpha 0.
                         float hole = 1 - sample0(x, y)[3];
                         hole = hole < 0.9f ? 0.0f : 1.0f;
                         return Vec4{kUColor[0], kUColor[1], kUColor[2], kUColor[3] * hole};
                     }});

    // Shared by all three gradient programs: u_color is the bottom colour and u_color2 the top
    // colour.
    auto gradientUniforms = [](CCGLProgram* p) {
        set4f(p, "u_color", kUColor);
        set4f(p, "u_color2", kUColor2);
    };
    auto gradient = [](int y, float alpha) {
        // t is sampled at the pixel centre, so row 0 gives 0.5 / 32 = 0.016, never exactly
        // u_color.
        const float t = (y + 0.5f) / N;
        Vec4 out;
        for (int i = 0; i < 3; ++i) out[size_t(i)] = kUColor[size_t(i)] + (kUColor2[size_t(i)] - kUColor[size_t(i)]) * t;
        out[3] = alpha;
        return out;
    };
    // Alpha is 1 with no colour attribute, the vertex alpha with one, and the vertex alpha times
    // texture 0 alpha with a texture.
    cases.push_back({"PosGradientFast", P, gradientUniforms, [gradient](int, int y) { return gradient(y, 1.0f); }});
    cases.push_back({"PosColorGradientFast", P | C, gradientUniforms,
                     [gradient](int, int y) { return gradient(y, kVertexColor[3]); }});
    cases.push_back({"PosTextureGradientFast", P | C | T, gradientUniforms,
                     [gradient](int x, int y) { return gradient(y, kVertexColor[3] * sample0(x, y)[3]); }});

    // The fill passes keep the target's alpha.
    cases.push_back({"SlimeFill", P | T | T2, [](CCGLProgram* p) { setSlimeUniforms(p); },
                     [](int x, int y) {
                         // Fill reads the target colour as the brightness source and ignores any
                         // field texture: g stays 1.
                         const Vec4 l = background(x, y);
                         // t here is 0.6 times texture 0 alpha, so it lies between 0 and 0.6.
                         const auto c = slimeColor(l, 1, kSlime.textureStrength * sample0(x, y)[3]);
                         return Vec4{c[0], c[1], c[2], l[3]};
                     }});
    // Glow fill takes the field from texture 1 (red for s, blue for glow) and the texture term
    // from texture 0.
    cases.push_back({"SlimeGlowFill", P | T | T2, [](CCGLProgram* p) { setSlimeUniforms(p); },
                     [](int x, int y) {
                         const Vec4 l = background(x, y), slime = sample1(x, y);
                         // g = 1 + (1 - 0.2 s) * blue * 0.8.
                         const float s = slime[0], g = 1 + (1 - 0.2f * s) * slime[2] * kSlime.freeGlow;
                         const auto c = slimeColor(l, g, kSlime.textureStrength * s * sample0(x, y)[3]);
                         return Vec4{c[0], c[1], c[2], l[3]};
                     }});

    // Particles: the first coordinate is the screen position, one texel per pixel here.
    for (bool outline : {false, true}) {
        // Both particle programs share inputs; they differ in how s is formed and in whether the
        // outside band is drawn.
        cases.push_back({outline ? "SlimeParticleOutline" : "SlimeParticle", P | T | T2,
                         [](CCGLProgram* p) {
                             setSlimeUniforms(p);
                             set4f(p, "u_color", kUColor);
                         },
                         [outline](int x, int y) {
                             // The field comes from texture 0 at the pixel itself, not scaled like
                             // the metaball passes.
                             const Vec4 l = background(x, y), slime = sample0(x, y);
                             const float m = slime[3], outside = outsideBand(m);
                             // Outside the band (outside = 1), the plain particle uses s = 1 while
                             // the outline adds the red channel on top, reaching up to 1 + 248 /
                             // 255. Inside the band, both use the red channel.
                             const float s = outline ? outside + slime[0] : outside + slime[0] * (1 - outside);
                             const float g = 1 + (1 - 0.2f * s) * slime[2] * kSlime.freeGlow;
                             const float t = s * sample1(x, y)[3] * kSlime.textureStrength;
                             const auto c = slimeColor(l, g, t);
                             Vec4 out{0, 0, 0, 1};
                             for (int i = 0; i < 3; ++i) {
                                 // Unlike the metaball, the outside band is shaded with the slime
                                 // colour c, not with the target colour.
                                 const float inner = innerShade(m) * (1 - outside) * c[size_t(i)];
                                 // The outline keeps only the inside term, so outside pixels come
                                 // out black with alpha 1.
                                 out[size_t(i)] = outline ? inner : inner + outerShade(m) * outside * c[size_t(i)];
                             }
                             return out;
                         }});
    }

    // Colours for the fading drawing's fill, outline and background weights.
    const Vec4 fill = {0.9f, 0.5f, 0.1f, 1}, outlineColor = {0.1f, 0.2f, 0.7f, 1}, bg = {0.6f, 0.6f, 0.5f, 1};
    cases.push_back({"FadingDrawing", P | T | T2,
                     [=](CCGLProgram* p) {
                         set2f(p, "u_offset_vec", kOffsetX, kOffsetY);
                         set4f(p, "u_fill_color", fill);
                         set4f(p, "u_outline_color", outlineColor);
                         set4f(p, "u_bg_color", bg);
                     },
                     [=](int x, int y) {
                         // The pattern is texture 1 alpha. It scales every colour term but not the
                         // output alpha.
                         const float pattern = sample1(x, y)[3];
                         // b is texture 2 read 4 texels left and 2 down, matching u_offset_vec,
                         // with clamping at the edges.
                         const Vec4 k = sample0(x, y), b = sample2(x - 4, y - 2);
                         // Outline weight comes from the blue products, fill weight from the green
                         // products, and background weight from what the red product leaves over,
                         // never below zero.
                         const float oa = k[2] * b[2], fa = k[1] * b[1], ba = max(0.0f, k[0] * b[0] - fa - oa);
                         // When fill plus outline exceeds 1 both are scaled down to sum to 1.
                         // Example: fa = 0.6, oa = 0.8 gives w = 1 / 1.4 = 0.714. The 1e-6 floor
                         // keeps w at 1 when both are 0.
                         const float w = min(1.0f, 1.0f / max(fa + oa, 1e-6f));
                         Vec4 out;
                         for (int i = 0; i < 3; ++i)
                             out[size_t(i)] = outlineColor[size_t(i)] * pattern * oa * w + fill[size_t(i)] * pattern * fa * w +
                                              bg[size_t(i)] * pattern * ba;
                         // Alpha is the sum of the weights, which is never scaled by the pattern.
                         out[3] = oa * w + fa * w + ba;
                         return out;
                     }});

    // The eraser brush multiplies u_color, the vertex colour and a coverage k channel by channel,
    // alpha included.
    cases.push_back({"BrushedLineEraserMode", P | T | T2 | C,
                     [](CCGLProgram* p) {
                         set2f(p, "u_offset_vec", kOffsetX, kOffsetY);
                         set4f(p, "u_color", kUColor);
                     },
                     [](int x, int y) {
                         // Coverage is texture 0 alpha, cut wherever texture 1 (shifted by 4, 2)
                         // is opaque.
                         const float k = (1 - sample1(x - 4, y - 2)[3]) * sample0(x, y)[3];
                         Vec4 out;
                         for (int i = 0; i < 4; ++i) out[size_t(i)] = kUColor[size_t(i)] * k * kVertexColor[size_t(i)];
                         return out;
                     }});

    // Grey level and alpha come from two different textures: texture 0 for the grey and texture 1
    // for the alpha.
    cases.push_back({"MapBackgroundShader", P | T | T2,
                     [](CCGLProgram* p) {
                         set1f(p, "u_base_color", 0.3f);
                         set1f(p, "u_texture_multiplier", 0.5f);
                     },
                     [](int x, int y) {
                         // Example: texture 0 alpha 0.5 gives grey 0.3 + 0.25 = 0.55.
                         const float g = 0.3f + 0.5f * sample0(x, y)[3];
                         return Vec4{g, g, g, sample1(x, y)[3]};
                     }});

    // Blends each target channel with its inverse by u_multiplier. l = 1 gives 0.7, l = 0.5 stays
    // 0.5; alpha is kept.
    cases.push_back({"InvertShader", P | T, [](CCGLProgram* p) { set1f(p, "u_multiplier", 0.3f); },
                     [](int x, int y) {
                         const Vec4 l = background(x, y);
                         Vec4 out;
                         for (int i = 0; i < 3; ++i) out[size_t(i)] = 0.7f * l[size_t(i)] + 0.3f * (1 - l[size_t(i)]);
                         out[3] = l[3];
                         return out;
                     }});

    // The alpha floor of 0.4 covers every block with bx + by <= 3, whose alpha is at least 165 /
    // 255. The far corner block (alpha 75) gets 1 - 0.29 = 0.71.
    cases.push_back({"ShaderPositionColorTextureHoles_ios", P, [](CCGLProgram* p) { set4f(p, "u_color", kUColor); },
                     [](int x, int y) {
                         return Vec4{kUColor[0], kUColor[1], kUColor[2], max(0.4f, 1 - background(x, y)[3])};
                     }});

    // Swaps the target's red and blue; green and alpha pass through.
    cases.push_back({"ByteOrderSwapper", P, [](CCGLProgram*) {},
                     [](int x, int y) {
                         const Vec4 l = background(x, y);
                         return Vec4{l[2], l[1], l[0], l[3]};
                     }});
    return cases;
}

// The base SetUp must run first, so a GL context is current before the programs are compiled.
// built_ keeps the count loadCustomShaders returns.
class ShaderProgramsTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        built_ = CustomShaders::loadCustomShaders();
    }

    // Returns null for a key the cache does not hold, which the build test checks with an unknown
    // key.
    CCGLProgram* program(const char* key) { return CCShaderCache::sharedShaderCache()->programForKey(key); }

    int built_ = 0;
};

// Uniforms each program must have active (those its result depends on), besides CC_MVPMatrix.
const std::map<std::string, std::vector<const char*>> kActiveUniforms = {
    {"ShaderSurfaceHighlight_PositionColor", {"u_zentpos", "u_reach", "u_fade_start", "u_y_coordinate_fix"}},
    {"ShaderMetaball_PositionTexture",
     {"u_content_scale", "u_hue", "u_saturation", "u_texture_strength", "u_base_brightness", "u_slime_glow",
      "u_destination", "u_destination_rect"}},
    {"Metaball_glow", {"u_content_scale", "u_free_slime_glow", "u_destination"}},
    {"ShaderRepeatingTexture", {"u_offset", "u_color"}},
    {"ShaderSlimeAffected_PositionColorTexture", {"u_viewport", "CC_Texture1"}},
    {"A8PositionTextureColorATest", {"CC_AlphaValue", "CC_Texture1"}},
    {"ShaderPositionColorTextureHoles", {"u_color", "u_viewport"}},
    {"PosTextureGradientFast", {"u_color", "u_color2"}},
    {"PosGradientFast", {"u_color", "u_color2"}},
    {"PosColorGradientFast", {"u_color", "u_color2"}},
    {"SlimeFill", {"u_hue", "u_saturation", "u_texture_strength", "u_base_brightness", "u_slime_glow", "u_destination"}},
    {"SlimeGlowFill", {"u_free_slime_glow", "CC_Texture1", "u_destination"}},
    {"SlimeParticle", {"u_free_slime_glow", "u_destination", "CC_Texture1"}},
    {"SlimeParticleOutline", {"u_free_slime_glow", "u_destination"}},
    {"FadingDrawing", {"u_offset_vec", "u_fill_color", "u_outline_color", "u_bg_color", "CC_Texture1", "CC_Texture2"}},
    {"BTBrushedBG", {"u_fill_color", "u_outline_color", "CC_Texture2"}},
    {"BTBrushedBG2", {"u_fill_color", "u_outline_color", "CC_Texture2"}},
    {"BrushedLine", {"u_offset_vec", "u_color", "CC_Texture1"}},
    {"BrushedLineEraserMode", {"u_offset_vec", "u_color"}},
    {"FadingLight", {"u_offset", "CC_Texture2"}},
    {"BrushShader", {"u_color"}},
    {"MapBackgroundShader", {"u_base_color", "u_texture_multiplier"}},
    {"InvertShader", {"u_multiplier", "u_destination", "u_destination_rect"}},
    {"PositionTextureColorUColor", {"u_color"}},
    {"PositionColorUColor", {"u_color"}},
    {"ShaderPositionColorTextureHoles_ios", {"u_color", "u_destination"}},
    {"ByteOrderSwapper", {"u_destination"}},
    {"OutineShader", {"u_color"}},
    {"BrushedZentOutline", {"u_color", "CC_Texture1"}},
};

}  // namespace

// Checks every program source: it linked, its attributes sit at fixed slots, its listed uniforms
// are active, and it reads the destination exactly when its kind says so.
TEST_F(ShaderProgramsTest, EveryProgramBuildsWithItsAttributesAndUniforms) {
    const auto& sources = CustomShaders::programSources();
    // Both the source table and the build count must be exactly 34, so adding or dropping a
    // program needs both numbers changed.
    ASSERT_EQ(sources.size(), 34u);
    EXPECT_EQ(built_, 34);
    // The order must match the flag bits: bit i of s.attributes is checked against attribute slot
    // i.
    const char* names[4] = {kCCAttributeNamePosition, kCCAttributeNameColor, kCCAttributeNameTexCoord,
                            kCCAttributeNameTexCoord2};
    for (const auto& s : sources) {
        SCOPED_TRACE(s.key);
        CCGLProgram* p = program(s.key);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isLinked());
        // Each attribute the program uses sits at its fixed index; attributes it does not list are absent.
        for (GLuint i = 0; i < 4; ++i) {
            // glGetAttribLocation gives -1 for a name the linked program does not use.
            const GLint loc = glGetAttribLocation(p->program(), names[i]);
            // A listed attribute may still be dropped by the compiler when unused, so -1 is also
            // accepted for it.
            if (s.attributes & (1u << i))
                EXPECT_TRUE(loc == GLint(i) || loc == -1) << names[i] << " at " << loc;
            else
                EXPECT_EQ(loc, -1) << names[i];
        }
        // Position is required at slot 0 in every program, whatever its list says.
        EXPECT_EQ(glGetAttribLocation(p->program(), kCCAttributeNamePosition), 0);
        EXPECT_GE(p->builtinUniformLocation(kCCUniformMVPMatrix), 0);
        // Programs missing from the map only get the MVP check.
        auto it = kActiveUniforms.find(s.key);
        if (it != kActiveUniforms.end()) {
            for (const char* u : it->second) EXPECT_GE(p->uniformLocationForName(u), 0) << u;
        }
        // The programs that read the target's colour are exactly the ones built to copy it.
        const bool reads = p->uniformLocationForName("u_destination") >= 0;
        const bool kindReads = s.kind == CustomShaders::kDestinationRead || s.kind == CustomShaders::kViewWisdomDestinationRead;
        EXPECT_EQ(reads, kindReads);
    }
    // Unknown keys must come back as null, not as a default program.
    EXPECT_EQ(CCShaderCache::sharedShaderCache()->programForKey("NoSuchProgram"), nullptr);
    // The stock programs stay available beside them.
    for (const char* key : {kCCShader_PositionColor, kCCShader_Position_uColor, kCCShader_PositionTexture,
                            kCCShader_PositionTextureColor, kCCShader_PositionTextureColorAlphaTest,
                            kCCShader_PositionTexture_uColor})
        EXPECT_NE(program(key), nullptr) << key;
}

// Each dynamic_cast yields null if the cached program is not of that class, which fails the
// assertion instead of crashing later.
TEST_F(ShaderProgramsTest, ViewportAwareProgramsSeeTheCurrentViewport) {
    auto* affected = dynamic_cast<ProgramWithViewWisdom*>(program("ShaderSlimeAffected_PositionColorTexture"));
    auto* holes = dynamic_cast<ProgramWithViewWisdom*>(program("ShaderPositionColorTextureHoles"));
    auto* ios = dynamic_cast<ProgramWithViewWisdom*>(program("ShaderPositionColorTextureHoles_ios"));
    ASSERT_TRUE(affected && holes && ios);
    // The two programs whose sources use u_viewport must expose a location for it.
    EXPECT_GE(affected->viewportLoc(), 0);
    EXPECT_GE(holes->viewportLoc(), 0);
    // Its sources have no u_viewport: nothing is set, and setting the built-ins still works.
    EXPECT_EQ(ios->viewportLoc(), -1);

    // The viewport is set to odd values so the read-back proves setUniformsForBuiltins copied the
    // current viewport, not the window size.
    glViewport(3, 5, 40, 20);
    affected->use();
    affected->setUniformsForBuiltins();
    GLfloat vp[4] = {0, 0, 0, 0};
    glGetUniformfv(affected->program(), affected->viewportLoc(), vp);
    EXPECT_EQ(vp[0], 3);
    EXPECT_EQ(vp[1], 5);
    EXPECT_EQ(vp[2], 40);
    EXPECT_EQ(vp[3], 20);
    // With location -1, setting the built-ins must not raise a GL error; TearDown would also flag
    // one.
    ios->use();
    ios->setUniformsForBuiltins();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Restores the full-window viewport this test changed.
    glViewport(0, 0, kWidth, kHeight);
}

// Draws every golden case into an offscreen 32x32 target and compares it with both the CPU formula
// and the committed picture.
TEST_F(ShaderProgramsTest, DrawnPicturesFollowTheFormulas) {
    // Target, background and textures.
    GLuint fbo = 0, target = 0;
    // The target and its framebuffer are released together at the end of the test.
    ASSERT_TRUE(GLHelper::createTextureBuffer(&fbo, &target, nullptr, N, GL_RGBA, false));
    // Rows are pushed bottom first, matching glTexImage2D, whose first row is t = 0, and matching
    // the y of texel0..2.
    std::vector<uint8_t> t0, t1, t2;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            for (auto v : texel0(x, y)) t0.push_back(v);
            for (auto v : texel1(x, y)) t1.push_back(v);
            for (auto v : texel2(x, y)) t2.push_back(v);
        }
    // Units 0, 1 and 2 match CC_Texture1 and CC_Texture2 set below. makeTexture leaves unit 0
    // active.
    GLuint tex0 = makeTexture(N, N, t0, 0), tex1 = makeTexture(N, N, t1, 1), tex2 = makeTexture(N, N, t2, 2);

    // The projection maps 0..N to the N x N viewport, so Quad(0, 0, N, N) covers the target one
    // unit per pixel.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, N, N);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, N, 0, N, -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    // Each case starts by redrawing the background, because the previous case overwrote the
    // target.
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.key);
        // The background blocks.
        glEnable(GL_SCISSOR_TEST);
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx) {
                const auto b = backgroundBlock(bx, by);
                glScissor(bx * 8, by * 8, 8, 8);
                glClearColor(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        glDisable(GL_SCISSOR_TEST);

        CCGLProgram* p = program(c.key);
        ASSERT_NE(p, nullptr);
        // The program must be in use before any uniform is set; the case's uniforms rely on that
        // too.
        p->use();
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture1"), 1);
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture2"), 2);
        c.uniforms(p);
        // Built-ins (MVP and, for viewport-aware programs, u_viewport) are set after the case's
        // own uniforms.
        p->setUniformsForBuiltins();
        // Bindings are repeated each case, since ccGL state caching tracks what is bound per unit.
        ccGLBindTexture2DN(0, tex0);
        ccGLBindTexture2DN(1, tex1);
        ccGLBindTexture2DN(2, tex2);
        ccGLActiveTexture(GL_TEXTURE0);
        // Blending is off so the pixel holds the program output itself. It is switched back on to
        // leave the usual state for the next case.
        glDisable(GL_BLEND);
        Quad quad(0, 0, N, N);
        quad.setColor(kVertexColor[0], kVertexColor[1], kVertexColor[2], kVertexColor[3]);
        quad.draw(c.attributes);
        glEnable(GL_BLEND);
        // Flipped so row 0 is the top, the order used by the golden files and by the expected
        // vector.
        const auto drawn = flipRows(readRect(0, 0, N, N), N, N);

        // The formula on the CPU, top row first like the picture.
        std::vector<uint8_t> expected;
        // y runs from the top so the expected bytes come out in the same top-first order.
        for (int y = N - 1; y >= 0; --y)
            for (int x = 0; x < N; ++x)
                for (float v : c.expected(x, y)) expected.push_back(q(v));

        const std::string name = std::string("program_") + c.key;
        // In update mode the CPU picture, not the drawn one, becomes the golden file; the
        // comparisons below still run against it.
        if (updatingGoldens()) {
            ASSERT_TRUE(writeGolden(name, expected, N, N));
        }
        std::vector<uint8_t> golden;
        ASSERT_TRUE(readGolden(name, N, N, golden));
        // The committed file may differ from a fresh CPU computation by at most 1 per channel.
        EXPECT_LE(worstDifference(golden, expected), 1) << "the committed picture is no longer the formula's";
        size_t at = 0;
        const int worst = worstDifference(drawn, golden, &at);
        // Up to 2 of 255 per channel is accepted between GPU and formula.
        if (worst > 2) {
            // The failing picture is saved packed the same way as the golden file, so the two can
            // be put side by side.
            const std::filesystem::path actual = testsupport::testOutputPath("golden_actual_" + name + ".png");
            Screenshot::writePng(actual, N * 2, N, packForFile(drawn, N, N));
            // at is a byte index: at / 4 is the pixel, % N the column, / N the row from the top,
            // at % 4 the channel. For example, at = 260 is pixel (1, 2), red.
            ADD_FAILURE() << "drawn picture differs by " << worst << " at pixel (" << (at / 4) % N << ", " << (at / 4) / N
                          << " from the top), channel " << at % 4 << ": drawn " << int(drawn[at]) << ", formula "
                          << int(golden[at]) << "; written to " << actual;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLHelper::releaseTexture(target, fbo);
    for (GLuint t : {tex0, tex1, tex2}) GLHelper::releaseTexture(t);
}

// Checks the blur program's output against the mean of five neighbouring columns of a strip whose
// rows are all alike.
TEST_F(ShaderProgramsTest, BlurAveragesTwentyFiveSamples) {
    // A 1024-texel-wide strip whose red channel is a function of the column: each output pixel
    // is the mean of the five columns around the one it samples (the rows are alike).
    const int W = 1024, H = 4;
    std::vector<uint8_t> strip;
    // Consecutive columns differ by 37 modulo 251, never by 0, so a blur reading the wrong columns
    // changes the mean. Column 100 gives 3700 % 251 = 186.
    auto red = [](int col) { return uint8_t((col * 37) % 251); };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Green is the complement of red, so it checks the same averaging in the other
            // direction. Blue is flat at 9, and alpha 17 tests that the output alpha is forced to
            // 1.
            const uint8_t v[4] = {red(x), uint8_t(255 - red(x)), 9, 17};
            strip.insert(strip.end(), v, v + 4);
        }
    // The wide strip keeps the sampled columns, 98 to 133, well away from the edges, so clamping
    // never enters the average.
    GLuint tex = makeTexture(W, H, strip, 0);
    CCGLProgram* p = program("BlurShader");
    p->use();
    p->setUniformsForBuiltins();
    ccGLBindTexture2D(tex);
    glDisable(GL_BLEND);
    // Pixel x samples column 100 + x.
    Quad quad(0, 0, 32, 1);
    const float u0 = 100.0f / W, u1 = 132.0f / W;
    // v stays near 0.25; every row holds the same texels, so the row chosen does not change the
    // result.
    const float tc[8] = {u0, 0.5f / H * 2, u1, 0.5f / H * 2, u0, 0.5f / H * 2 + 0.01f, u1, 0.5f / H * 2 + 0.01f};
    std::copy(tc, tc + 8, quad.tex);
    quad.draw(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glEnable(GL_BLEND);
    // Reads the bottom row of the window framebuffer, which resetState bound in SetUp.
    const auto px = readRect(0, 0, 32, 1);
    for (int x = 0; x < 32; ++x) {
        double sumR = 0, sumG = 0;
        for (int d = -2; d <= 2; ++d) {
            sumR += red(100 + x + d);
            sumG += 255 - red(100 + x + d);
        }
        // Averages may round either way, so red and green get a tolerance of 1.
        EXPECT_NEAR(px[size_t(x) * 4], sumR / 5, 1.0) << x;
        EXPECT_NEAR(px[size_t(x) * 4 + 1], sumG / 5, 1.0) << x;
        EXPECT_NEAR(px[size_t(x) * 4 + 2], 9, 1.0) << x;
        // Alpha must be 255 even though every texel's alpha is 17.
        EXPECT_EQ(px[size_t(x) * 4 + 3], 255) << x;  // alpha 1
    }
    GLHelper::releaseTexture(tex);
}

// Runs the swapper inside three viewports and checks that exactly the covered pixels come back
// with red and blue exchanged, read from their own place.
TEST_F(ShaderProgramsTest, DestinationCopyFollowsTheViewport) {
    // Left half one colour, right half another; then the byte-order swapper over a viewport that
    // starts inside the window, in passes of different sizes: every covered pixel reads its own
    // colour back, swapped; the rest stays.
    CCGLProgram* swapper = program("ByteOrderSwapper");
    ASSERT_NE(swapper, nullptr);
    struct Case {
        int x, y, w, h;
    };
    // The first and last viewports straddle the colour split at x = 48; the middle one is the
    // whole window.
    for (const Case& c : {Case{10, 5, 50, 40}, Case{0, 0, kWidth, kHeight}, Case{40, 30, 16, 8}}) {
        // Widths 50, 96 and 16 tell the three cases apart in failure messages.
        SCOPED_TRACE(c.w);
        resetState();
        glEnable(GL_SCISSOR_TEST);
        // Left half opaque orange, right half blue with alpha 0.6, so a copy taken from the wrong
        // place or offset shows up in red, blue or alpha.
        glScissor(0, 0, kWidth / 2, kHeight);
        glClearColor(1, 0.5f, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(kWidth / 2, 0, kWidth / 2, kHeight);
        glClearColor(0.2f, 0.4f, 0.8f, 0.6f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        const auto before = readRect(0, 0, kWidth, kHeight);

        // Projection over the viewport's own size, so the quad below covers the viewport exactly.
        glViewport(c.x, c.y, c.w, c.h);
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(c.w), 0, float(c.h), -1024, 1024));
        kmGLMatrixMode(KM_GL_MODELVIEW);
        swapper->use();
        swapper->setUniformsForBuiltins();
        glDisable(GL_BLEND);
        Quad(0, 0, float(c.w), float(c.h)).draw(kCCVertexAttribFlag_Position);
        glEnable(GL_BLEND);
        // The viewport is restored for the next case; glReadPixels itself ignores the viewport.
        glViewport(0, 0, kWidth, kHeight);
        const auto after = readRect(0, 0, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = (size_t(y) * kWidth + x) * 4;
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // Inside, red and blue are exchanged while green and alpha stay; outside, all four
                // stay.
                const uint8_t expected[4] = {inside ? before[i + 2] : before[i], before[i + 1],
                                             inside ? before[i] : before[i + 2], before[i + 3]};
                // ASSERT stops at the first wrong byte instead of reporting thousands.
                for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(after[i + ch], expected[ch]) << x << "," << y << " ch " << ch;
            }
    }
}

// Checks that a destination-read region copies the target once for several passes, and that every
// copy is clipped to the window.
TEST_F(ShaderProgramsTest, DestinationReadRegionCopiesItsRectangleInsideTheWindowOnce) {
    CCGLProgram* swapper = program("ByteOrderSwapper");
    ASSERT_NE(swapper, nullptr);
    // One uniform opaque colour, so red and blue differ and a single swap is visible.
    resetState();
    glClearColor(1, 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto before = readRect(0, 0, kWidth, kHeight);
    // Each pass covers the whole window with blending off; only the scissor limits what changes.
    auto swapPass = [&] {
        swapper->use();
        swapper->setUniformsForBuiltins();
        glDisable(GL_BLEND);
        Quad(0, 0, float(kWidth), float(kHeight)).draw(kCCVertexAttribFlag_Position);
        glEnable(GL_BLEND);
    };
    // x, y, w, h, matching the inside test below.
    const PixelRect r{20, 10, 30, 20};
    {
        // Two passes share one copy: the second reads the colour from before the first, so the
        // rectangle ends swapped once, not swapped back.
        const unsigned copies = DestinationRead::copiesTaken();
        DestinationReadRegion region(r, true);
        glEnable(GL_SCISSOR_TEST);
        // The scissor keeps the passes from touching pixels outside the rectangle.
        glScissor(r.x, r.y, r.w, r.h);
        swapPass();
        swapPass();
        glDisable(GL_SCISSOR_TEST);
        // Exactly one copy for two passes: the region's copy is reused.
        EXPECT_EQ(DestinationRead::copiesTaken(), copies + 1);
        // The region ends at the closing brace.
        EXPECT_EQ(DestinationRead::lastCopyRect(), r);
    }
    const auto after = readRect(0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = (size_t(y) * kWidth + x) * 4;
            const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
            // Inside, red now holds the original blue, meaning swapped once; a second swap from
            // fresh reads would have restored it.
            ASSERT_EQ(after[i], inside ? before[i + 2] : before[i]) << x << "," << y;
            ASSERT_EQ(after[i + 2], inside ? before[i] : before[i + 2]) << x << "," << y;
        }
    // Copies never reach outside the window, whatever the region or the viewport asks for.
    {
        // The requested rectangle runs 40 and 44 pixels past the window's right and top edges.
        DestinationReadRegion region(PixelRect{kWidth - 10, kHeight - 6, 50, 50}, false);
        swapPass();
        // Clipped to the 10 x 6 part that lies inside the window.
        EXPECT_EQ(DestinationRead::lastCopyRect(), (PixelRect{kWidth - 10, kHeight - 6, 10, 6}));
    }
    // With no region active the copy follows the viewport, which here starts at (-8, -4) and
    // reaches well past the window.
    glViewport(-8, -4, kWidth * 2, kHeight * 2);
    swapPass();
    // The copy is clipped to the whole window, 0, 0, 96, 64.
    EXPECT_EQ(DestinationRead::lastCopyRect(), (PixelRect{0, 0, kWidth, kHeight}));
    // Restores the full-window viewport.
    glViewport(0, 0, kWidth, kHeight);
}
