/*
 * Builds the table of shader passes. Each pass index packs a blend slot, a mask kind and three
 * colour-filter switches; passKey and passIndex convert between index and key, and
 * fragmentShaderSource turns an index into #defines placed before one shared fragment body.
 * choosePass maps a layer's mode, mask and filters to an index, plus fixed-function blend factors
 * for targets outside the back family. For the back family, the shader reads the target texture
 * and computes the blend itself. The fragment body reproduces the software renderer's 8-bit
 * arithmetic step by step.
 */
#include "platform/gl/gpu_passes.h"

#include <algorithm>

#include "geometry/layer_mode.h"

namespace velnora::gpu {

namespace {

int32_t blendSlot(int32_t blend)
{
    // Returns the position of `blend` in kBlendNumbers, which is the slot that multiplies 24 in a
    // pass index, or -1 for a number not in the table.
    const auto it = std::find(kBlendNumbers.begin(), kBlendNumbers.end(), blend);
    return it == kBlendNumbers.end() ? -1 : static_cast<int32_t>(it - kBlendNumbers.begin());
}

// Shared by every pass; the pass's own switches come first as #defines.
constexpr const char* kFragmentBody = R"(
uniform sampler2D textureBack;
uniform sampler2D textureFore;
uniform sampler2D textureMask;
uniform float alpha;
uniform float maskTransitionVague;
uniform float maskTransitionStep;
uniform vec3 colorMultiply;
// Source rectangle in source pixels: left, top, right, bottom (exclusive).
uniform vec4 sourceRect;
// 1 when no pixel of the layer can be transparent (opaque source, no mask, no colour key).
uniform float sourceOpaque;

in vec2 sourcePos;
out vec4 fragColor;

// Values run on the 0..255 scale in the steps of the software renderer,
// whose results these passes must reproduce: 8-bit bilinear weights, products
// of two 0..255 quantities rounded to x * y / 255.

float mul255(float x, float y)
{
    float t = x * y + 128.0;
    return floor((t + floor(t / 256.0)) / 256.0);
}
vec3 mul255(vec3 x, vec3 y)
{
    vec3 t = x * y + 128.0;
    return floor((t + floor(t / 256.0)) / 256.0);
}

vec4 texel(sampler2D s, ivec2 p, ivec2 size)
{
    return floor(texelFetch(s, clamp(p, ivec2(0), size - 1), 0) * 255.0 + 0.5);
}

// Bilinear over the four texels around pos (source pixels, centres at .5),
// edges clamped, weights cut to 8 bits.
// Interpolated positions carry float error; snapped to 1/16384 of a pixel, a
// centre that maps exactly onto a texel centre takes that texel alone, as in
// the software renderer's fixed point.
vec2 samplePoint(vec2 pos)
{
    return floor((pos - 0.5) * 16384.0 + 0.5) / 16384.0;
}

vec4 bilinear(sampler2D s, vec2 pos)
{
    ivec2 size = textureSize(s, 0);
    vec2 p = samplePoint(pos);
    vec2 cell = floor(p);
    vec2 f = floor((p - cell) * 256.0);
    ivec2 i = ivec2(cell);
    vec4 p00 = texel(s, i, size);
    if (f == vec2(0.0))
        return p00;
    vec4 top = p00 * (256.0 - f.x) + texel(s, i + ivec2(1, 0), size) * f.x;
    vec4 bottom = texel(s, i + ivec2(0, 1), size) * (256.0 - f.x) + texel(s, i + ivec2(1, 1), size) * f.x;
    return floor((top * (256.0 - f.y) + bottom * f.y) / 65536.0);
}

#if MASK == 2
// Rule value to alpha, texel by texel before filtering.
float ruleAlpha(float m)
{
    float vague = floor(maskTransitionVague * 255.0 + 0.5);
    float step = floor(maskTransitionStep * 255.0 + 0.5);
    if (vague <= 0.0)
        return m < step ? 255.0 : 0.0; // a hard edge where the formula would divide by zero
    if (m <= step - vague)
        return 255.0;
    if (m >= step + vague)
        return 0.0;
    // floor(n / d) of two integers, kept clear of the division's rounding
    return floor(((step + vague - m) * 256.0 + 0.5) / (2.0 * vague));
}

float ruleTexel(ivec2 p, ivec2 size)
{
    return ruleAlpha(texel(textureMask, p, size).a);
}

float ruleMask(vec2 pos)
{
    ivec2 size = textureSize(textureMask, 0);
    vec2 p = samplePoint(pos);
    vec2 cell = floor(p);
    vec2 f = floor((p - cell) * 256.0);
    ivec2 i = ivec2(cell);
    float top = ruleTexel(i, size) * (256.0 - f.x) + ruleTexel(i + ivec2(1, 0), size) * f.x;
    float bottom = ruleTexel(i + ivec2(0, 1), size) * (256.0 - f.x) + ruleTexel(i + ivec2(1, 1), size) * f.x;
    return floor((top * (256.0 - f.y) + bottom * f.y) / 65536.0);
}
#endif

#if BLEND >= 4
// The value each layer mode blends towards, per channel.
vec3 modeTarget(vec3 d, vec3 s)
{
#if BLEND == 5
    return min(vec3(255.0), d + s);
#elif BLEND == 6
    return d + s - mul255(d, s);
#elif BLEND == 7
    return mul255(d, s);
#else
    return s;
#endif
}
#endif

void main()
{
    // A pixel belongs to the layer when its centre maps into the source
    // rectangle; the quad is drawn a pixel larger so the rasteriser's own
    // edge rule never decides.
    if (any(lessThan(sourcePos, sourceRect.xy)) || any(greaterThanEqual(sourcePos, sourceRect.zw)))
        discard;
    vec4 fore = bilinear(textureFore, sourcePos);
#if MASK == 1
    fore.a = mul255(fore.a, bilinear(textureMask, sourcePos).a);
#elif MASK == 2
    fore.a = mul255(fore.a, ruleMask(sourcePos));
#endif
#if NEGA
    fore.rgb = 255.0 - fore.rgb;
#endif
#if GRAY
    // 0.298912 r + 0.586611 g + 0.114478 b in weights of 256, so white stays white
    fore.rgb = vec3(floor(dot(fore.rgb, vec3(77.0, 150.0, 29.0)) / 256.0));
#endif
#if MULTIPLY
    fore.rgb = mul255(fore.rgb, floor(colorMultiply * 255.0 + 0.5));
#endif
    float a = floor(alpha * 255.0 + 0.5);
    float s = fore.a;
#if BLEND < 4
    // Weight of the layer against the target: the software renderer weighs
    // with (x * w) >> 8, by the layer alpha and then the pixel's alpha; a
    // pixel of alpha 255 in a layer of full opacity weighs exactly one.
    bool whole = sourceOpaque > 0.5 || s == 255.0;
    float w;
    if (a == 255.0)
        w = whole ? 1.0 : s / 256.0;
    else
        w = sourceOpaque > 0.5 ? a / 256.0 : a * s / 65536.0;
    vec3 c = fore.rgb / 255.0;
    // The mean loss of the software renderer's truncating steps (half a
    // level each), which rounding blenders do not make; taken off the
    // premultiplied colour.
    float loss = sourceOpaque > 0.5 ? (a == 255.0 ? 0.0 : 0.5) : (a == 255.0 ? (whole ? 0.0 : 0.5) : 0.5 + 0.5 * s / 256.0);
#if BLEND == 0
    fragColor = vec4(max(vec3(0.0), c * w - loss / 255.0), w);
#elif BLEND == 2
    // blended as colour + target (1 - colour), the screen formula
    fragColor = vec4(max(vec3(0.0), c * w - loss / 255.0), 0.0);
#else
    fragColor = vec4(c + (1.0 - c) * (1.0 - w), 1.0);
#endif
#else
    vec4 back = floor(texelFetch(textureBack, ivec2(gl_FragCoord.xy), 0) * 255.0 + 0.5);
    float t = sourceOpaque > 0.5 ? a : a == 255.0 ? s : mul255(s, a);
    float A = back.a;
    if (t == 0.0 && A != 0.0)
        discard; // the formulas give the target back unchanged
    // result alpha = A (1 - t) + t; result colour = (X A t + back A (1 - t) + fore t (1 - A)) / result alpha
    float resultAlpha = A + t - mul255(A, t);
    if (resultAlpha == 0.0) {
        fragColor = vec4(0.0); // nothing on nothing: transparent black, not a division by zero
        return;
    }
    vec3 num = modeTarget(back.rgb, fore.rgb) * (A * t) + back.rgb * (A * (255.0 - t)) + fore.rgb * (t * (255.0 - A));
    float den = 255.0 * resultAlpha;
    vec3 rgb = min(vec3(255.0), floor((num + floor(den / 2.0) + 0.5) / den));
    fragColor = vec4(rgb, resultAlpha) / 255.0;
#endif
}
)";

// Maps target pixels to clip space: x = 0 goes to -1 and x = targetSize.x to +1, so with a width
// of 800, column 400 lands at 0. y maps the same way. Source positions pass through unchanged and
// are interpolated per fragment.
constexpr const char* kVertexSource = R"(#version 330 core
// Target pixels, row 0 at the top of the target; render targets keep row 0
// at texture row 0, so no flip is needed.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 source;
uniform vec2 targetSize;
out vec2 sourcePos;
void main()
{
    gl_Position = vec4(position / targetSize * 2.0 - 1.0, 0.0, 1.0);
    sourcePos = source;
}
)";

} // namespace

int32_t passIndex(const CPassKey& key)
{
    const int32_t slot = blendSlot(key.blend);
    // Unknown blends and mask kinds outside the accepted range get -1 instead of an index that
    // would alias another pass.
    if (slot < 0 || key.mask < MASK_NONE || key.mask > MASK_TRANSITION)
        return -1;
    // Each blend slot holds 24 passes: three mask kinds of 8, each a 3-bit set of negative (4),
    // grayscale (2) and multiply (1). Example: slot 3, mask 2, negative and multiply give 72 + 16
    // + 4 + 1 = 93.
    return 24 * slot + 8 * key.mask + (key.negative ? 4 : 0) + (key.grayscale ? 2 : 0) + (key.multiply ? 1 : 0);
}

CPassKey passKey(int32_t index)
{
    CPassKey key;
    // An out-of-range index yields a default-constructed key, so passName and fragmentShaderSource
    // still produce text for it.
    if (index < 0 || index >= kPassCount)
        return key;
    // Reverses passIndex: 93 gives slot 93 / 24 = 3, mask (93 % 24) / 8 = 2, and low bits 101. The
    // filter bits can be read from the whole index because 24 * slot + 8 * mask is always a
    // multiple of 8.
    key.blend = kBlendNumbers[static_cast<size_t>(index / 24)];
    key.mask = (index % 24) / 8;
    key.negative = (index & 4) != 0;
    key.grayscale = (index & 2) != 0;
    key.multiply = (index & 1) != 0;
    return key;
}

std::string passName(int32_t index)
{
    const CPassKey k = passKey(index);
    // The name spells out every field of the key, and compilePass prefixes it to compiler and
    // linker errors.
    return "blend_" + std::to_string(k.blend) + "_mask_" + std::to_string(k.mask) + "_nega_"
        + std::to_string(k.negative ? 1 : 0) + "_gray_" + std::to_string(k.grayscale ? 1 : 0) + "_multiply_"
        + std::to_string(k.multiply ? 1 : 0);
}

std::string vertexShaderSource()
{
    return kVertexSource;
}

std::string fragmentShaderSource(int32_t index)
{
    const CPassKey k = passKey(index);
    // The #version directive must come before everything else, so the pass's #defines follow it
    // and the shared body, which tests them with #if, comes last.
    std::string source = "#version 330 core\n// pass p" + std::to_string(index) + ": " + passName(index) + "\n";
    source += "#define BLEND " + std::to_string(k.blend) + "\n";
    source += "#define MASK " + std::to_string(k.mask) + "\n";
    source += "#define NEGA " + std::to_string(k.negative ? 1 : 0) + "\n";
    source += "#define GRAY " + std::to_string(k.grayscale ? 1 : 0) + "\n";
    source += "#define MULTIPLY " + std::to_string(k.multiply ? 1 : 0) + "\n";
    // With BLEND below 4, the body writes a colour for GL's fixed blending; from 4 up, it reads
    // textureBack at the fragment and writes the finished pixel itself. MASK 1 multiplies by the
    // mask's alpha, and MASK 2 turns mask values into a rule transition by vague and step.
    return source + kFragmentBody;
}

CPassChoice choosePass(int32_t layerMode, int32_t maskKind, uint32_t colorFilters, bool backFamily)
{
    CPassChoice choice;
    // For the back family, the pass itself reads textureBack and computes the result, so only the
    // base index is chosen here and source and destination keep their defaults.
    choice.backFamily = backFamily;
    int32_t base = 0;
    if (backFamily) {
        switch (layerMode) {
        case LAYER_MODE_ADD:
            // Back-family bases are 24 apart, one blend slot each: 72 for normal and colour key,
            // 96 for add, 120 for screen and 144 for multiply.
            base = 96;
            break;
        case LAYER_MODE_MULTIPLY:
            base = 144;
            break;
        case LAYER_MODE_SCREEN:
            base = 120;
            break;
        default: // normal and colour key
            base = 72;
            break;
        }
    } else {
        switch (layerMode) {
        case LAYER_MODE_ADD:
            // Add shares the base-0 passes with normal; only the factors differ. ONE and ONE add
            // the shader's weighted colour to the target.
            choice.source = BLEND_ONE;
            choice.destination = BLEND_ONE;
            break;
        case LAYER_MODE_MULTIPLY:
            base = 48;
            // ZERO and SRC_COLOR make the result the target times the shader's colour.
            choice.source = BLEND_ZERO;
            choice.destination = BLEND_SRC_COLOR;
            break;
        case LAYER_MODE_SCREEN:
            base = 24;
            // ONE and ONE_MINUS_SRC_COLOR give colour + target (1 - colour).
            choice.source = BLEND_ONE;
            choice.destination = BLEND_ONE_MINUS_SRC_COLOR;
            break;
        default:
            // Premultiplied over: the base-0 shader writes colour already weighted by w, with w as
            // its alpha.
            choice.source = BLEND_ONE;
            choice.destination = BLEND_ONE_MINUS_SRC_ALPHA;
            break;
        }
    }
    // Out-of-range mask kinds are clamped to the nearest kind instead of spilling into the next
    // slot's passes. Example: screen, no mask and grayscale alone give 24 + 0 + 2 = 26, or 120 + 2
    // = 122 for the back family.
    const int32_t mask = std::clamp<int32_t>(maskKind, MASK_NONE, MASK_TRANSITION);
    choice.pass = base + 8 * mask + ((colorFilters & COLOR_FILTER_NEGATIVE) ? 4 : 0)
        + ((colorFilters & COLOR_FILTER_GRAYSCALE) ? 2 : 0) + ((colorFilters & COLOR_FILTER_MULTIPLY) ? 1 : 0);
    return choice;
}

} // namespace velnora::gpu
