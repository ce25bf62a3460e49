#pragma once
// Videos built in the tests: Ogg Theora through libtheora's encoder, MJA
// from JPEGs made with libjpeg, and the PNG screenshots read back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velnora::test {

struct CYcbcr {
    uint8_t y, cb, cr;
};

struct CTheoraSpec {
    int width = 64;
    int height = 48;
    int fpsNumerator = 10;
    int fpsDenominator = 1;
    int keyframeInterval = 64;
    // One colour per frame, filling the whole picture.
    std::vector<CYcbcr> frames;
    // Instead of the colours: `count` frames drawn by `draw` into planes of
    // the frame size (chroma at half width and height).
    int count = 0;
    std::function<void(int frame, uint8_t* y, uint8_t* cb, uint8_t* cr, int width, int height)> draw;
    // A second stream (a made-up audio codec) interleaved with the picture.
    bool otherStream = false;
    // A Vorbis stream (44100 Hz stereo) of a 1 kHz tone at this amplitude
    // (0 = none) for as long as the pictures last.
    float tone = 0.0f;
};

std::string encodeTheora(const CTheoraSpec& spec);

// The raw packets of an Ogg file's first stream and their paging back into
// a file, to build files whose headers lie.
std::vector<std::string> oggPackets(const std::string& ogg);
std::string pageOgg(const std::vector<std::string>& packets);

// A baseline JPEG, 3 components (RGB, rows top to bottom) or 1 (grey).
std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels);
std::string solidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);
std::string greyJpeg(int width, int height, uint8_t value);

struct CMjaFrame {
    std::string color;
    std::string alpha; // used when the file has alpha
};
std::string makeMja(uint32_t fps, bool alpha, const std::vector<CMjaFrame>& frames);

// A PNG read as 0xAARRGGBB pixels; empty when it cannot be read.
struct CPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
CPicture readPng(const std::string& path);

// Each channel of `actual` within `tolerance` of `expected` (0xAARRGGBB).
bool near(uint32_t actual, uint32_t expected, int tolerance);

} // namespace velnora::test
