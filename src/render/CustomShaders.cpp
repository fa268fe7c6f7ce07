/*
 * Builds the game's custom GL programs and registers them in the shared shader cache. A fixed
 * table pairs each cache key with the vertex attributes it uses, a program kind, and vertex and
 * fragment source. loadCustomShaders walks that table in order, picks a CCGLProgram subclass by
 * kind, builds the program and registers it under its key. Many fragment sources are assembled by
 * string-literal concatenation from shared macro pieces: the hsv helper, the destination read, the
 * slime uniforms and colour, and the metaball bands. Each piece must come after the pieces it
 * calls.
 */
#include "render/CustomShaders.h"

#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"
#include "render/ProgramWithDestinationRead.h"
#include "render/ProgramWithViewWisdom.h"

namespace {

// Short aliases for the attribute flags. Each table entry ORs them into the set of attributes
// passed to buildWithAttributes for that program.
constexpr unsigned P = kCCVertexAttribFlag_Position;
constexpr unsigned C = kCCVertexAttribFlag_Color;
constexpr unsigned T = kCCVertexAttribFlag_TexCoords;
constexpr unsigned T2 = kCCVertexAttribFlag_TexCoords2;

// ---- vertex stages --------------------------------------------------------------------------------

// Plain: position through the matrix; colour and coordinates passed on. (Position alone, with
// colour and with coordinates are the stock stages ccPositionVert, ccPositionColorVert and
// ccPositionTextureVert.)
const char* const kVertPCT = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 CC_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Same as kVertPCT but with highp varyings. The table pairs it with the highp fragment stages
// kFragColorTextureHigh and kFragSlimeHole.
const char* const kVertPCTHigh = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 CC_MVPMatrix;
varying highp vec4 v_fragmentColor;
varying highp vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Position and two coordinate sets with no colour. Used by the slime fill passes, both
// brushed-background passes, the map background and the zent outline.
const char* const kVertPTT2 = R"(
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

// Position, colour and two coordinate sets, all passed through unchanged. Only
// A8PositionTexture2Color uses it.
const char* const kVertPCTT2 = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_texCoord2 = a_texCoord2;
}
)";

// Vertical gradient: u_color at the bottom of the viewport, u_color2 at the top.
#define GRADIENT_UNIFORMS \
    "uniform lowp vec4 u_color;\n" \
    "uniform lowp vec4 u_color2;\n" \
    "uniform float u_bottom;\n" \
    "uniform float u_top;\n"

// t maps the vertex's normalised device y from -1..1 onto 0..1, so t is 0 at the viewport's bottom
// edge and 1 at its top. For example, a vertex at NDC y = 0.5 gives t = 0.75, a colour three
// quarters of the way to u_color2. The colour is worked out per vertex and interpolated. Alpha
// still comes from the vertex colour, so the gradient replaces only rgb.
const char* const kVertGradientPCT =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 CC_MVPMatrix;\n" GRADIENT_UNIFORMS
    "varying lowp vec4 v_fragmentColor;\n"
    "varying mediump vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    float t = 0.5 * gl_Position.y / gl_Position.w + 0.5;\n"
    "    v_fragmentColor = vec4(mix(u_color.rgb, u_color2.rgb, t), a_color.a);\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Has no colour attribute, so alpha is fixed at 1. It is paired with the stock ccPositionColorFrag
// as PosGradientFast.
const char* const kVertGradientP =
    "attribute vec4 a_position;\n"
    "uniform mat4 CC_MVPMatrix;\n" GRADIENT_UNIFORMS
    "varying lowp vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    float t = 0.5 * gl_Position.y / gl_Position.w + 0.5;\n"
    "    v_fragmentColor = vec4(mix(u_color.rgb, u_color2.rgb, t), 1.0);\n"
    "}\n";

// Gradient rgb as in kVertGradientPCT with the per-vertex alpha kept, and no texture coordinate.
// Used as PosColorGradientFast.
const char* const kVertGradientPC =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 CC_MVPMatrix;\n" GRADIENT_UNIFORMS
    "varying lowp vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    float t = 0.5 * gl_Position.y / gl_Position.w + 0.5;\n"
    "    v_fragmentColor = vec4(mix(u_color.rgb, u_color2.rgb, t), a_color.a);\n"
    "}\n";

// Scaled coordinates, uniform colour (the metaball passes).
const char* const kVertScaled = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
uniform float u_content_scale;
uniform lowp vec4 u_color;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord * u_content_scale;
    v_texCoord2 = a_texCoord2 * u_content_scale;
    v_fragmentColor = u_color;
}
)";

// Second coordinate offset by the brush offset.
const char* const kVertBrushOffset = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
uniform vec2 u_offset_vec;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_texCoord2 = a_texCoord2 - u_offset_vec;
}
)";

// The brushed-line kind: also a pattern coordinate that its fragment stages do not sample.
const char* const kVertBrushedLine = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
uniform vec2 u_offset_vec;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
varying mediump vec2 v_texCoord3;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_texCoord2 = a_texCoord2 - u_offset_vec;
    v_texCoord3 = vec2(a_texCoord2.x - u_offset_vec.x, 1.0 - a_texCoord2.y + u_offset_vec.y);
}
)";

// Like kVertBrushOffset, but the second coordinate is shifted by the uniform named u_offset, not
// u_offset_vec. Callers of FadingLight must set u_offset.
const char* const kVertFadingLight = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
uniform vec2 u_offset;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_texCoord2 = a_texCoord2 - u_offset;
}
)";

// Particles: the first coordinate is the screen position (0 to 1 over the viewport).
const char* const kVertParticle = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
uniform float u_content_scale;
uniform vec2 u_offset;
uniform lowp vec4 u_color;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = vec2(gl_Position.x / gl_Position.w * 0.5 + 0.5, gl_Position.y / gl_Position.w * 0.5 + 0.5);
    v_texCoord2 = a_texCoord2;
    v_fragmentColor = u_color;
}
)";

// ---- shared fragment pieces ---------------------------------------------------------------------

#define FRAG_HEAD "precision mediump float;\n"

// Hue to RGB by three shifted triangle waves. h wraps through fract, s blends from white (0) to
// the pure hue (1), and v scales the result. Worked for h = 0: fract gives (0, 0.667, 0.333), so p
// = |(0, 4, 2) - 3| = (3, 1, 1). Then clamp(p - 1) = (1, 0, 0), pure red, and with s = 1 and v = 1
// the result is (1, 0, 0).
#define HSV_FUNCTION \
    "vec3 hsv(float h, float s, float v) {\n" \
    "    vec3 p = abs(fract(vec3(h) + vec3(1.0, 0.666667, 0.333333)) * 6.0 - 3.0);\n" \
    "    return v * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), s);\n" \
    "}\n"

// The colour already in the target at this pixel (see ProgramWithDestinationRead.h).
#define DESTINATION_READ \
    "uniform sampler2D u_destination;\n" \
    "uniform highp vec4 u_destination_rect;\n" \
    "vec4 destinationColor() {\n" \
    "    highp vec2 uv = (gl_FragCoord.xy - u_destination_rect.xy) / u_destination_rect.zw;\n" \
    "    return texture2D(u_destination, uv);\n" \
    "}\n"

// SLIME_COLOR reads u_hue, u_saturation, u_base_brightness and u_slime_glow, and calls hsv, so
// HSV_FUNCTION and these uniforms must precede it. Brightness is base + glow·g·max(0.2, brightest
// channel of l) / (1 - t). Example: base 0.3, glow 0.5, g = 1, a dark target with max channel 0.1,
// t = 0 gives b = 0.3 + 0.5·0.2 = 0.4. A larger texture term t raises b by the factor 1/(1 - t).
#define SLIME_UNIFORMS \
    "uniform float u_hue;\n" \
    "uniform float u_saturation;\n" \
    "uniform float u_free_slime_glow;\n" \
    "uniform float u_texture_strength;\n" \
    "uniform float u_base_brightness;\n" \
    "uniform float u_slime_glow;\n"

// Slime colour for a glow multiplier g and texture term t over the target colour l.
#define SLIME_COLOR \
    "vec3 slimeColor(vec4 l, float g, float t) {\n" \
    "    float b = u_base_brightness + u_slime_glow * g * max(0.2, max(l.r, max(l.g, l.b))) / (1.0 - t);\n" \
    "    return hsv(u_hue, u_saturation, b);\n" \
    "}\n"

// Metaball bands on the field value m.
#define METABALL_BANDS \
    "float outsideBand(float m) { return m < 0.7 ? 1.0 : 0.0; }\n" \
    "float innerShade(float m) { return min(1.0, 0.3 + 5.0 * (m - 0.7)); }\n" \
    "float outerShade(float m) { return 1.0 - max(0.0, 10.0 * (m - 0.6) - 0.3); }\n"

// ---- fragment stages --------------------------------------------------------------------------------

const char* const kFragColorTextureHigh = R"(
precision highp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// Alpha fades with window-space distance from u_zentpos. It is full out to u_fade_start, falls
// linearly to 0 at u_reach, and is 0 beyond. u_y_coordinate_fix scales only the vertical distance.
// Example: reach 100, fade start 60. At d = 80, k = (100 - 80)/(100 - 60) = 0.5. At d = 50, k =
// 50/40 = 1.25, clamped to 1.
const char* const kFragSurfaceHighlight = R"(
precision highp float;
varying lowp vec4 v_fragmentColor;
uniform vec2 u_zentpos;
uniform float u_reach;
uniform float u_fade_start;
uniform float u_y_coordinate_fix;
void main() {
    float dx = u_zentpos.x - gl_FragCoord.x;
    float dy = (u_zentpos.y - gl_FragCoord.y) * u_y_coordinate_fix;
    float d2 = dx * dx + dy * dy;
    float k = 0.0;
    if (d2 < u_reach * u_reach) {
        float d = sqrt(d2);
        k = min(1.0, (u_reach - d) / (u_reach - u_fade_start));
    }
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * k);
}
)";

const char* const kFragMetaball = FRAG_HEAD HSV_FUNCTION DESTINATION_READ SLIME_UNIFORMS SLIME_COLOR METABALL_BANDS
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord2;\n"
    "varying lowp vec4 v_fragmentColor;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    vec4 slime = texture2D(CC_Texture0, v_texCoord);\n"
    "    float m = slime.a;\n"
    "    float outside = outsideBand(m);\n"
    "    float t = slime.r * texture2D(CC_Texture1, v_texCoord2).a * u_texture_strength;\n"
    "    vec3 c = slimeColor(l, 1.0, t);\n"
    "    gl_FragColor = vec4(innerShade(m) * (1.0 - outside) * c + outerShade(m) * outside * l.rgb, 1.0);\n"
    "}\n";

// Same banding as kFragMetaball, with a glow multiplier g read from the slime texture. Example:
// slime.r = 1, slime.b = 1 and u_free_slime_glow = 0.5 give g = 1 + 0.8·0.5 = 1.4. With slime.b =
// 0 there is no extra glow (g = 1).
const char* const kFragMetaballGlow = FRAG_HEAD HSV_FUNCTION DESTINATION_READ SLIME_UNIFORMS SLIME_COLOR METABALL_BANDS
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord2;\n"
    "varying lowp vec4 v_fragmentColor;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    vec4 slime = texture2D(CC_Texture0, v_texCoord);\n"
    "    float m = slime.a;\n"
    "    float outside = outsideBand(m);\n"
    "    float g = 1.0 + (1.0 - 0.2 * slime.r) * slime.b * u_free_slime_glow;\n"
    "    float t = slime.r * texture2D(CC_Texture1, v_texCoord2).a * u_texture_strength;\n"
    "    vec3 c = slimeColor(l, g, t);\n"
    "    gl_FragColor = vec4(innerShade(m) * (1.0 - outside) * c + outerShade(m) * outside * l.rgb, 1.0);\n"
    "}\n";

// Coordinates come from the window position, so only the position attribute is needed. The texture
// coordinate grows by 1 every 64 pixels, shifted by u_offset. For example, the pixel (96, 32) with
// zero offset samples (1.5, 0.5).
const char* const kFragRepeatingTexture = R"(
precision highp float;
uniform vec2 u_offset;
uniform lowp vec4 u_color;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = u_color * texture2D(CC_Texture0, (gl_FragCoord.xy - u_offset) / 64.0);
}
)";

// The screen position is (window position - viewport origin) / viewport size, which equals the
// interpolated clip-space position at the pixel centre.
const char* const kFragSlimeAffected = FRAG_HEAD HSV_FUNCTION
    "varying lowp vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform highp vec4 u_viewport;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main() {\n"
    "    highp vec2 s = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw;\n"
    "    vec4 src = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "    float k = texture2D(CC_Texture1, s).r;\n"
    "    if (k < 0.72) {\n"
    "        gl_FragColor = src;\n"
    "    } else {\n"
    "        gl_FragColor = vec4(hsv(0.094444444, 0.92, max(src.r, max(src.g, src.b))), src.a);\n"
    "    }\n"
    "}\n";

// Discards pixels whose texture alpha is at or below CC_AlphaValue. The surviving pixels are grey,
// taken from CC_Texture1's red channel at the same coordinates. Their alpha is vertex alpha ×
// texture alpha, so with a = 0.8 and vertex alpha 0.5 it is 0.4. Vertex rgb is not used.
const char* const kFragA8AlphaTest = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
uniform float CC_AlphaValue;
void main() {
    float a = texture2D(CC_Texture0, v_texCoord).a;
    if (a <= CC_AlphaValue) discard;
    float r = texture2D(CC_Texture1, v_texCoord).r;
    gl_FragColor = vec4(r, r, r, v_fragmentColor.a * a);
}
)";

// Vertex rgb is scaled by CC_Texture1's red at the second coordinates. Alpha is CC_Texture0's
// alpha alone; vertex alpha does not enter.
const char* const kFragA8Texture2Color = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
void main() {
    gl_FragColor = vec4(v_fragmentColor.rgb * texture2D(CC_Texture1, v_texCoord2).r,
                        texture2D(CC_Texture0, v_texCoord).a);
}
)";

// Samples CC_Texture0 at the pixel's position within the viewport. u_viewport holds the origin in
// xy and the size in zw, as the division shows. A pixel counts as a hole only where that alpha is
// at most 0.1 (1 - a ≥ 0.9). For example, a = 0.05 paints u_color, while a = 0.2 leaves alpha 0.
const char* const kFragHoles = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform lowp vec4 u_color;
uniform highp vec4 u_viewport;
uniform sampler2D CC_Texture0;
void main() {
    highp vec2 s = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw;
    float hole = 1.0 - texture2D(CC_Texture0, s).a;
    hole = hole < 0.9 ? 0.0 : 1.0;
    gl_FragColor = vec4(u_color.rgb, u_color.a * hole);
}
)";

// Fixed white at half the texture's alpha. Vertex colour does not enter.
const char* const kFragSlimeHole = R"(
precision highp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = vec4(1.0, 1.0, 1.0, 0.5 * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// rgb comes straight from the vertex stage and alpha is vertex alpha × texture alpha. Only the
// texture's shape shows, coloured by the gradient.
const char* const kFragGradientTexture = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// The fill passes keep the target's alpha.
const char* const kFragSlimeFill = FRAG_HEAD HSV_FUNCTION DESTINATION_READ SLIME_UNIFORMS SLIME_COLOR
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord2;\n"
    "uniform lowp vec4 u_color;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    float t = u_texture_strength * texture2D(CC_Texture0, v_texCoord).a;\n"
    "    gl_FragColor = vec4(slimeColor(l, 1.0, t), l.a);\n"
    "}\n";

// Unlike SlimeFill, the slime data comes from CC_Texture1 at the second coordinates. Its red
// channel scales the texture term, and its blue channel drives the glow multiplier. The pattern
// alpha comes from CC_Texture0 at the first coordinates.
const char* const kFragSlimeGlowFill = FRAG_HEAD HSV_FUNCTION DESTINATION_READ SLIME_UNIFORMS SLIME_COLOR
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord2;\n"
    "uniform lowp vec4 u_color;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    vec4 slime = texture2D(CC_Texture1, v_texCoord2);\n"
    "    float s = slime.r;\n"
    "    float g = 1.0 + (1.0 - 0.2 * s) * slime.b * u_free_slime_glow;\n"
    "    float t = u_texture_strength * s * texture2D(CC_Texture0, v_texCoord).a;\n"
    "    gl_FragColor = vec4(slimeColor(l, g, t), l.a);\n"
    "}\n";

// A 5×5 box blur of 25 equal-weight samples, taken at -2 to +2 steps of 1/1024 around the
// coordinate. One step is one texel only for a texture 1024 texels across. Output alpha is forced
// to 1.
const char* const kFragBlur = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            vec2 d = vec2(float(i - 2), float(j - 2)) / 1024.0;
            sum += texture2D(CC_Texture0, v_texCoord + d).rgb;
        }
    }
    gl_FragColor = vec4(sum / 25.0, 1.0);
}
)";

// s is 1 outside the band and slime.r inside. Unlike kFragMetaball, both bands use the slime
// colour c, so outside pixels show slime shaded by outerShade instead of the target. Example: at m
// = 0.65 (outside), outerShade = 1 - (0.5 - 0.3) = 0.8, so the pixel is 0.8·c.
const char* const kFragSlimeParticle = FRAG_HEAD HSV_FUNCTION DESTINATION_READ SLIME_UNIFORMS SLIME_COLOR METABALL_BANDS
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord2;\n"
    "varying lowp vec4 v_fragmentColor;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    vec4 slime = texture2D(CC_Texture0, v_texCoord);\n"
    "    float m = slime.a;\n"
    "    float outside = outsideBand(m);\n"
    "    float s = outside + slime.r * (1.0 - outside);\n"
    "    float g = 1.0 + (1.0 - 0.2 * s) * slime.b * u_free_slime_glow;\n"
    "    float t = s * texture2D(CC_Texture1, v_texCoord2).a * u_texture_strength;\n"
    "    vec3 c = slimeColor(l, g, t);\n"
    "    gl_FragColor = vec4(innerShade(m) * (1.0 - outside) * c + outerShade(m) * outside * c, 1.0);\n"
    "}\n";

// Only the inside term is written, so outside pixels come out black with alpha 1. s here is
// outside + slime.r, so outside it can exceed 1, but that value never reaches the output.
const char* const kFragSlimeParticleOutline = FRAG_HEAD HSV_FUNCTION DESTINATION_READ SLIME_UNIFORMS SLIME_COLOR
    METABALL_BANDS
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord2;\n"
    "varying lowp vec4 v_fragmentColor;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    vec4 slime = texture2D(CC_Texture0, v_texCoord);\n"
    "    float m = slime.a;\n"
    "    float outside = outsideBand(m);\n"
    "    float s = outside + slime.r;\n"
    "    float g = 1.0 + (1.0 - 0.2 * s) * slime.b * u_free_slime_glow;\n"
    "    float t = s * texture2D(CC_Texture1, v_texCoord2).a * u_texture_strength;\n"
    "    vec3 c = slimeColor(l, g, t);\n"
    "    gl_FragColor = vec4(innerShade(m) * (1.0 - outside) * c, 1.0);\n"
    "}\n";

// Worked example, a = (1, 0.2, 0.1): s = 0.3, bgA = 0.7, weight = 1, so alpha is 1. With a = (0.5,
// 0.8, 0.6): s = 1.4, bgA = 0, weight ≈ 0.714, alpha is again 1, and outline and fill are scaled
// to 0.43 and 0.57. p darkens the colour but never the alpha.
const char* const kFragFadingDrawing = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform lowp vec4 u_color;
uniform lowp vec4 u_fill_color;
uniform lowp vec4 u_outline_color;
uniform lowp vec4 u_bg_color;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
uniform sampler2D CC_Texture2;
void main() {
    float p = texture2D(CC_Texture1, v_texCoord).a;
    // Each region of the picture where the mask's channel for it is painted: background (r),
    // fill (g), outline (b).
    vec3 a = texture2D(CC_Texture0, v_texCoord).rgb * texture2D(CC_Texture2, v_texCoord2).rgb;
    float s = a.g + a.b;
    // The background shows only where fill and outline leave room.
    float bgA = max(a.r - s, 0.0);
    // Fill and outline together are scaled down to 1 where they sum past it; the background is
    // then 0 (a.r is at most 1), so the one factor serves colour and alpha alike.
    float weight = 1.0 / max(s, 1.0);
    vec3 rgb = u_outline_color.rgb * a.b + u_fill_color.rgb * a.g + u_bg_color.rgb * bgA;
    gl_FragColor = vec4(rgb * (p * weight), (s + bgA) * weight);
}
)";

// The outline term is mask blue × brush blue, and the fill term is mask green × brush green. Each
// term adds alpha equal to its own weight, while p from CC_Texture1 dims only the rgb. The brush
// CC_Texture2 is sampled at the second coordinates without any offset.
const char* const kFragBrushedBG = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform lowp vec4 u_fill_color;
uniform lowp vec4 u_outline_color;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
uniform sampler2D CC_Texture2;
void main() {
    float p = texture2D(CC_Texture1, v_texCoord).a;
    vec4 k = texture2D(CC_Texture0, v_texCoord);
    vec4 b = texture2D(CC_Texture2, v_texCoord2);
    gl_FragColor = vec4(u_outline_color.rgb * p, 1.0) * k.b * b.b + vec4(u_fill_color.rgb * p, 1.0) * k.g * b.g;
}
)";

// Same as BTBrushedBG, but the brush's alpha weights the outline and its red channel weights the
// fill.
const char* const kFragBrushedBG2 = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform lowp vec4 u_fill_color;
uniform lowp vec4 u_outline_color;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
uniform sampler2D CC_Texture2;
void main() {
    float p = texture2D(CC_Texture1, v_texCoord).a;
    vec4 k = texture2D(CC_Texture0, v_texCoord);
    vec4 b = texture2D(CC_Texture2, v_texCoord2);
    gl_FragColor = vec4(u_outline_color.rgb * p, 1.0) * k.b * b.a + vec4(u_fill_color.rgb * p, 1.0) * k.g * b.r;
}
)";

// u_color is scaled by the brush alpha at the offset coordinate, the stroke texture's alpha and
// the vertex alpha. Vertex rgb does not enter.
const char* const kFragBrushedLine = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
varying vec2 v_texCoord3;
uniform lowp vec4 u_color;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
void main() {
    gl_FragColor = u_color * texture2D(CC_Texture1, v_texCoord2).a * texture2D(CC_Texture0, v_texCoord).a *
                   v_fragmentColor.a;
}
)";

// Inverts the brush alpha: a brush alpha of 0.25 gives 0.75. The whole vertex colour is applied,
// not only its alpha as in BrushedLine.
const char* const kFragBrushedLineEraser = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
varying vec2 v_texCoord3;
uniform lowp vec4 u_color;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
void main() {
    gl_FragColor = u_color * (1.0 - texture2D(CC_Texture1, v_texCoord2).a) * texture2D(CC_Texture0, v_texCoord).a *
                   v_fragmentColor;
}
)";

// All four channels equal CC_Texture2's alpha at the shifted second coordinate. It is the only
// texture this stage reads.
const char* const kFragFadingLight = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform sampler2D CC_Texture2;
void main() {
    gl_FragColor = vec4(1.0) * texture2D(CC_Texture2, v_texCoord2).a;
}
)";

// u_color is scaled by the texture's alpha and the vertex alpha. The texture's rgb and the vertex
// rgb are not used.
const char* const kFragBrush = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform lowp vec4 u_color;
uniform float u_brush_opacity;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = u_color * texture2D(CC_Texture0, v_texCoord).a * v_fragmentColor.a;
}
)";

// The grey level is u_base_color plus u_texture_multiplier × CC_Texture0 alpha. For example, 0.2 +
// 0.5·0.6 = 0.5. Alpha is CC_Texture1's alpha at the second coordinates.
const char* const kFragMapBackground = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform float u_base_color;
uniform float u_texture_multiplier;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
void main() {
    float g = u_base_color + u_texture_multiplier * texture2D(CC_Texture0, v_texCoord).a;
    gl_FragColor = vec4(g, g, g, texture2D(CC_Texture1, v_texCoord2).a);
}
)";

const char* const kFragInvert = FRAG_HEAD DESTINATION_READ
    "uniform float u_multiplier;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    gl_FragColor = vec4((1.0 - u_multiplier) * l.rgb + u_multiplier * (1.0 - l.rgb), l.a);\n"
    "}\n";

// Both the texture and the vertex supply only alpha, whose product scales all four channels of
// u_color. For example, 0.5 × 0.5 gives u_color at a quarter.
const char* const kFragTextureColorUColor = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform lowp vec4 u_color;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a * u_color;
}
)";

// The per-vertex colour, multiplied channel by channel by the uniform u_color.
const char* const kFragColorUColor = R"(
precision lowp float;
varying vec4 v_fragmentColor;
uniform vec4 u_color;
void main() {
    gl_FragColor = v_fragmentColor * u_color;
}
)";

// Same formula as kFragGradientTexture. In its table entry it follows kVertPCT, so rgb is the
// plain vertex colour.
const char* const kFragColorTextureOpacity = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

const char* const kFragHolesIos = FRAG_HEAD DESTINATION_READ
    "uniform lowp vec4 u_color;\n"
    "void main() {\n"
    "    vec4 l = destinationColor();\n"
    "    gl_FragColor = vec4(u_color.rgb, max(0.4, 1.0 - l.a));\n"
    "}\n";

// Swizzles the target colour so that red and blue change places; green and alpha stay.
const char* const kFragByteOrderSwapper = FRAG_HEAD DESTINATION_READ
    "uniform float u_color;\n"
    "void main() {\n"
    "    gl_FragColor = destinationColor().bgra;\n"
    "}\n";

// u_color with its alpha scaled by the texture's alpha. The table registers it under the key
// "OutineShader".
const char* const kFragOutline = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform lowp vec4 u_color;
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = vec4(u_color.rgb, u_color.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// u_color is scaled by CC_Texture1's blue at the second coordinates times CC_Texture0's alpha.
const char* const kFragBrushedZentOutline = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform lowp vec4 u_color;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
void main() {
    gl_FragColor = u_color * (texture2D(CC_Texture1, v_texCoord2).b * texture2D(CC_Texture0, v_texCoord).a);
}
)";

using K = CustomShaders::ProgramKind;

}  // namespace

// A function-local static, built once on the first call and kept until exit. Its order is the
// order in which loadCustomShaders builds and registers the programs. The ccPosition… sources in
// it are the stock stages named in the vertex-stage notes.
const std::vector<CustomShaders::ProgramSource>& CustomShaders::programSources() {
    // Each entry lists the cache key, the attribute flags, the program kind, then the vertex and
    // fragment source. The kind only chooses the class constructed in loadCustomShaders.
    static const std::vector<ProgramSource> sources = {
        {"ShaderPositionColorTexture_HIGH_P", P | C | T, K::kPlain, kVertPCTHigh, kFragColorTextureHigh},
        {"ShaderSurfaceHighlight_PositionColor", P | C, K::kPlain, ccPositionColorVert, kFragSurfaceHighlight},
        {"ShaderMetaball_PositionTexture", P | T | T2, K::kDestinationRead, kVertScaled, kFragMetaball},
        {"Metaball_glow", P | T | T2, K::kDestinationRead, kVertScaled, kFragMetaballGlow},
        {"ShaderRepeatingTexture", P, K::kPlain, ccPositionVert, kFragRepeatingTexture},
        {"ShaderSlimeAffected_PositionColorTexture", P | C | T, K::kViewWisdom, kVertPCT, kFragSlimeAffected},
        {"A8PositionTextureColorATest", P | C | T, K::kPlain, kVertPCT, kFragA8AlphaTest},
        {"A8PositionTexture2Color", P | C | T | T2, K::kPlain, kVertPCTT2, kFragA8Texture2Color},
        {"ShaderPositionColorTextureHoles", P | T, K::kViewWisdom, ccPositionTextureVert, kFragHoles},
        {"SlimeHolePosTextureColor", P | C | T, K::kPlain, kVertPCTHigh, kFragSlimeHole},
        {"PosTextureGradientFast", P | C | T, K::kPlain, kVertGradientPCT, kFragGradientTexture},
        {"PosGradientFast", P, K::kPlain, kVertGradientP, ccPositionColorFrag},
        {"PosColorGradientFast", P | C, K::kPlain, kVertGradientPC, ccPositionColorFrag},
        {"SlimeFill", P | T | T2, K::kDestinationRead, kVertPTT2, kFragSlimeFill},
        {"SlimeGlowFill", P | T | T2, K::kDestinationRead, kVertPTT2, kFragSlimeGlowFill},
        {"BlurShader", P | T, K::kPlain, ccPositionTextureVert, kFragBlur},
        {"SlimeParticle", P | T | T2, K::kDestinationRead, kVertParticle, kFragSlimeParticle},
        {"SlimeParticleOutline", P | T | T2, K::kDestinationRead, kVertParticle, kFragSlimeParticleOutline},
        {"FadingDrawing", P | T | T2, K::kPlain, kVertBrushOffset, kFragFadingDrawing},
        {"BTBrushedBG", P | T | T2, K::kPlain, kVertPTT2, kFragBrushedBG},
        {"BTBrushedBG2", P | T | T2, K::kPlain, kVertPTT2, kFragBrushedBG2},
        {"BrushedLine", P | T | T2 | C, K::kPlain, kVertBrushedLine, kFragBrushedLine},
        {"BrushedLineEraserMode", P | T | T2 | C, K::kPlain, kVertBrushedLine, kFragBrushedLineEraser},
        {"FadingLight", P | C | T | T2, K::kPlain, kVertFadingLight, kFragFadingLight},
        {"BrushShader", P | C | T, K::kPlain, kVertPCT, kFragBrush},
        {"MapBackgroundShader", P | T | T2, K::kPlain, kVertPTT2, kFragMapBackground},
        {"InvertShader", P | T, K::kDestinationRead, ccPositionVert, kFragInvert},
        {"PositionTextureColorUColor", P | T | C, K::kPlain, kVertPCT, kFragTextureColorUColor},
        {"PositionColorUColor", P | C, K::kPlain, ccPositionColorVert, kFragColorUColor},
        {"PositionColorTextureOpacity", P | C | T, K::kPlain, kVertPCT, kFragColorTextureOpacity},
        {"ShaderPositionColorTextureHoles_ios", P, K::kViewWisdomDestinationRead, ccPositionVert, kFragHolesIos},
        {"ByteOrderSwapper", P, K::kDestinationRead, ccPositionVert, kFragByteOrderSwapper},
        {"OutineShader", P | T, K::kPlain, ccPositionTextureVert, kFragOutline},
        {"BrushedZentOutline", P | T | T2, K::kPlain, kVertPTT2, kFragBrushedZentOutline},
    };
    return sources;
}

// Returns how many programs built. The number that failed is programSources().size() minus the
// result: with the 34 entries here, two failures return 32. Needs the shared shader cache.
int CustomShaders::loadCustomShaders() {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    int good = 0;
    for (const ProgramSource& s : programSources()) {
        RefPtr<CCGLProgram> program;
        // Both view-wisdom kinds get ProgramWithViewWisdom. kDestinationRead gets
        // ProgramWithDestinationRead. kPlain and any other kind get the base CCGLProgram.
        switch (s.kind) {
            case kViewWisdom:
            case kViewWisdomDestinationRead: program = makeRef<ProgramWithViewWisdom>(); break;
            case kDestinationRead: program = makeRef<ProgramWithDestinationRead>(); break;
            default: program = makeRef<CCGLProgram>(); break;
        }
        // updateUniforms and the postInit hooks run only on a program that built, and
        // updateUniforms runs before either hook.
        if (program->buildWithAttributes(s.vertex, s.fragment, s.attributes)) {
            program->updateUniforms();
            // Two separate casts, not else-if: an object that is both kinds runs both hooks, the
            // view-wisdom one first.
            if (auto* wv = dynamic_cast<ProgramWithViewWisdom*>(program.get())) wv->postInit();
            if (auto* dr = dynamic_cast<ProgramWithDestinationRead*>(program.get())) dr->postInit();
            ++good;
        } else {
            // The key is logged with the vertex, fragment and program logs run together. The loop
            // goes on to the next entry.
            zlog::error("CustomShaders: program '{}' failed to build:\n{}{}{}", s.key, program->vertexShaderLog(),
                        program->fragmentShaderLog(), program->programLog());
        }
        // Registered even when broken, so that a lookup by key finds what was made.
        cache->addProgram(program.get(), s.key);
    }
    return good;
}
