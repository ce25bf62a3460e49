/*
 * Checks JPEG and PSD decoding through the default loader chain on files built by the fixtures,
 * and checks how file names pick a loader. JPEG pixels are compared with a tolerance because the
 * codec is lossy, while PSD pixels must match exactly. The failure cases feed corrupted or cut
 * files and expect the loaders' true-on-failure result. The truncation loop only demands that
 * decoding returns.
 */
#include "image_fixtures.h"
#include "image_test_base.h"

#include "gfx/image/jpg.h"
#include "gfx/image/psd_loader.h"

#include <cstdlib>

namespace velnora::test {
namespace {

using CJpgTest = CImageTest;
using CPsdTest = CImageTest;

std::vector<uint8_t> flatRgb(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < w * h; ++i)
        out.insert(out.end(), { r, g, b });
    return out;
}

// Compares each of the four bytes of two packed pixels separately, allowing 2 steps of error per
// channel.
void expectNearPixel(uint32_t got, uint32_t want)
{
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff), static_cast<int>((want >> shift) & 0xff), 2)
            << std::hex << got << " vs " << want;
}

TEST_F(CJpgTest, ColourAndGreyFormats)
{
    CSurface s;
    ASSERT_FALSE(loadBytes("c.jpg", makeJpeg(8, 8, 3, flatRgb(8, 8, 200, 100, 50)), s));
    EXPECT_EQ(s.getFormat(), ISurface::FORMAT_X8R8G8B8);
    // 200, 100 and 50 are c8, 64 and 32 in hex, under an opaque top byte.
    expectNearPixel(pixel(s, 7, 7), 0xffc86432);
    ASSERT_FALSE(loadBytes("g.jpeg", makeJpeg(4, 2, 1, std::vector<uint8_t>(8, 77)), s));
    EXPECT_EQ(s.getFormat(), ISurface::FORMAT_A8);
    // For the grey JPEG the pixel value is the grey level itself.
    EXPECT_NEAR(static_cast<int>(pixel(s, 3, 1)), 77, 1);
}

TEST_F(CJpgTest, AlphaJpegGivesTheFourthByte)
{
    const std::string colour = makeJpeg(8, 8, 3, flatRgb(8, 8, 10, 20, 30));
    const std::string alpha = makeJpeg(8, 8, 1, std::vector<uint8_t>(64, 128));
    const std::string smallAlpha = makeJpeg(4, 4, 1, std::vector<uint8_t>(16, 128));
    const std::string grey = makeJpeg(8, 8, 1, std::vector<uint8_t>(64, 1));
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    CJpg jpg;
    CSurface s;
    // decode takes the colour JPEG plus a grey JPEG whose values become alpha: 128 is 0x80, on top
    // of 10, 20 and 30.
    ASSERT_FALSE(jpg.decode(s, bytes(colour), colour.size(), bytes(alpha), alpha.size()));
    EXPECT_EQ(s.getFormat(), ISurface::FORMAT_A8R8G8B8);
    expectNearPixel(pixel(s, 3, 3), 0x800a141e);
    // decode must report failure when the alpha image's size differs from the colour image's, or
    // when the colour image is grey.
    EXPECT_TRUE(jpg.decode(s, bytes(colour), colour.size(), bytes(smallAlpha), smallAlpha.size())) << "size differs";
    EXPECT_TRUE(jpg.decode(s, bytes(grey), grey.size(), bytes(alpha), alpha.size())) << "grey with alpha";
    EXPECT_TRUE(jpg.decode(s, bytes(colour), 1)) << "shorter than the marker";
}

TEST_F(CJpgTest, BadDataFailsCleanly)
{
    const std::string good = makeJpeg(16, 16, 3, flatRgb(16, 16, 1, 2, 3));
    // SOF0 height and width sit 5 bytes after the marker
    std::string huge = good;
    // This is the first SOF0 marker. After it come the segment length (2 bytes), the precision
    // (1), then height and width (2 bytes each).
    const size_t sof = huge.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    // Both dimensions become 0x3f3f, far larger than the data present.
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = '\x3f';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "huge declared size", huge },
        { "not a JPEG", "\x89PNG...." },
        { "marker only", "\xff\xd8" },
        { "header cut", good.substr(0, 40) },
    };
    for (const auto& c : cases) {
        CSurface s;
        EXPECT_TRUE(loadBytes("b.jpg", c.bytes, s)) << c.what;
    }
    // Prefixes of every seventh length, starting from empty, are fed to the loader.
    for (size_t length = 0; length < good.size(); length += 7) {
        CSurface s;
        loadBytes("t.jpg", good.substr(0, length), s); // truncated data may decode grey; it must not crash
    }
}

// Makes one plane per value, each n bytes long and filled with that value, for makePsd.
std::vector<std::vector<uint8_t>> planes(uint32_t n, std::initializer_list<uint8_t> values)
{
    std::vector<std::vector<uint8_t>> out;
    for (uint8_t v : values)
        out.emplace_back(n, v);
    return out;
}

TEST_F(CPsdTest, RawAndPackBitsChannels)
{
    const struct {
        const char* what;
        std::vector<std::vector<uint8_t>> channels;
        int compression;
        int32_t format;
        uint32_t expected;
    } cases[] = {
        { "raw rgb", planes(6, { 0x11, 0x22, 0x33 }), 0, 1, 0xff112233 },
        { "packbits rgb", planes(6, { 0x11, 0x22, 0x33 }), 1, 1, 0xff112233 },
        { "packbits rgba", planes(6, { 0x11, 0x22, 0x33, 0xff }), 1, 2, 0xff112233 },
        { "all-zero alpha is opaque", planes(6, { 0x11, 0x22, 0x33, 0x00 }), 0, 2, 0xff112233 },
        // white matte: 255 + (c - 255) * 256 / 128 = 2c - 255, clamped
        { "white matte removed", planes(6, { 0xff, 0xc0, 0x40, 0x80 }), 1, 2, 0x80ff8100 },
    };
    // In the matte case, alpha is 0x80. 0xff stays 255, 0xc0 (192) gives 129 = 0x81, and 0x40 (64)
    // gives -127, which is clamped to 0; hence 0x80ff8100. In the case before it, an alpha plane
    // of zeros still reads back as 0xff.
    for (const auto& c : cases) {
        CSurface s;
        // The image is 3 by 2, so each 6-byte plane covers it, and pixel (2,1) is the last one.
        ASSERT_FALSE(loadBytes("p.psd", makePsd(3, 2, c.channels, c.compression), s)) << c.what;
        EXPECT_EQ(s.getFormat(), c.format) << c.what;
        EXPECT_EQ(pixel(s, 2, 1), c.expected) << c.what;
    }
}

TEST_F(CPsdTest, VariedRowsDecodeExactly)
{
    std::vector<std::vector<uint8_t>> channels(4, std::vector<uint8_t>(300 * 3));
    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < channels[c].size(); ++i)
            channels[c][i] = static_cast<uint8_t>(c == 3 ? 255 : (i / 7 % 3 == 0 ? i * 13 + c : 42));
    for (int compression : { 0, 1 }) {
        CSurface s;
        ASSERT_FALSE(loadBytes("v.psd", makePsd(300, 3, channels, compression), s));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 300; ++x) {
                const size_t i = static_cast<size_t>(y) * 300 + x;
                // The expected pixel is rebuilt from the same planes, with a 0xff top byte since
                // alpha is 255.
                const uint32_t want = 0xff000000u | (channels[0][i] << 16) | (channels[1][i] << 8) | channels[2][i];
                ASSERT_EQ(pixel(s, x, y), want) << compression << " " << x << "," << y;
            }
    }
}

TEST_F(CPsdTest, MalformedFilesFail)
{
    const std::string good = makePsd(4, 2, planes(8, { 1, 2, 3 }), 1);
    const std::string raw = makePsd(4, 2, planes(8, { 1, 2, 3 }), 0);
    // The raw file ends with three 8-byte planes, so dataStart is just past the compression field.
    // The PackBits file has the same header, so there dataStart is its first row count.
    const size_t dataStart = raw.size() - 24; // three 8-byte planes
    std::string overrun = good;
    // Each 4-pixel row packs as one repeat header and one value, so the second-to-last byte is the
    // last row's header; 0x70 asks for 113 literal bytes.
    overrun[good.size() - 2] = '\x70'; // a repeat run turned into a long literal
    std::string longCount = good;
    // This is the low byte of the first row count: 127 bytes are claimed for a row that packed
    // into 2.
    longCount[dataStart + 1] = '\x7f';
    std::string huge = raw;
    // These are the top bytes of height (offset 14) and width (offset 18).
    huge[14] = huge[18] = '\x7f';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "signature", "8BPX" + good.substr(4) },
        { "channels", makePsd(4, 2, planes(8, { 1, 2 }), 0) },
        { "16-bit", makePsd(4, 2, planes(8, { 1, 2, 3 }), 0, 16) },
        { "greyscale mode", makePsd(4, 2, planes(8, { 1, 2, 3 }), 0, 8, 1) },
        { "compression 2", raw.substr(0, dataStart - 1) + "\x02" + raw.substr(dataStart) },
        { "raw cut short", raw.substr(0, raw.size() - 1) },
        { "packbits cut short", good.substr(0, good.size() - 1) },
        { "run past the row", overrun },
        { "row count past the data", longCount },
        { "huge declared size", huge },
        { "header only", good.substr(0, 20) },
    };
    for (const auto& c : cases) {
        CSurface s;
        EXPECT_TRUE(loadBytes("bad.psd", c.bytes, s)) << c.what;
    }
}

TEST_F(CImageTest, NamesFindTheirLoader)
{
    // Colour type 2 is RGB in libpng, so this makes one opaque pixel 1, 2, 3.
    const std::string png = makePng({ 1, 1, 2, 8, false, { 1, 2, 3 } });
    const std::string jpg = makeJpeg(8, 8, 1, std::vector<uint8_t>(64, 200));
    m_dir.write("pic.png", png);
    m_dir.write("pic.jpg", jpg);
    m_dir.write("only.jpg", jpg);
    m_dir.write("wrong.jpg", png);   // content wins over a wrong extension
    m_dir.write("case.Png", png);    // no list holds "Png": every loader is tried
    m_dir.write("noext", png);
    const struct {
        const char* name;
        bool fails;
        int32_t format;
    } cases[] = {
        { "pic", false, 1 },      { "only", false, 0 },     { "wrong.jpg", false, 1 }, { "case.Png", false, 1 },
        { "noext", false, 1 },    { "missing", true, 0 },   { "pic.gif", true, 0 },
    };
    // pic resolves to the PNG even though pic.jpg exists too, and only resolves to the grey JPEG.
    // pic.gif must fail even though pic.png exists.
    for (const auto& c : cases) {
        CSurface s;
        EXPECT_EQ(m_loaders->loadByName(s, c.name), c.fails) << c.name;
        if (!c.fails) {
            EXPECT_EQ(s.getFormat(), c.format) << c.name;
        }
    }
}

} // namespace
} // namespace velnora::test
