/*
 * Tests how the PNG loader maps colour types, how it rejects truncated and doctored files, and how
 * it writes text comments and reads them back. Files come from makePng or are edited bytes of its
 * output. withIhdrSize rewrites the header's size fields and recomputes the CRC with zlib, so only
 * the size checks can reject the result. Several tests skip the loader chain and call CPng
 * directly on an opened CVelnoraPackFile.
 */
#include "image_fixtures.h"
#include "image_test_base.h"

#include "fs/velnora_pack_file.h"
#include "gfx/image/png.h"

#include <png.h>
#include <zlib.h>

namespace velnora::test {
namespace {

using CPngTest = CImageTest;

TEST_F(CPngTest, ColourTypesBecomeSurfaceFormats)
{
    const struct {
        const char* what;
        CPngSpec spec;
        int32_t format;
        uint32_t first, second;
    } cases[] = {
        { "grey 8", { 2, 1, PNG_COLOR_TYPE_GRAY, 8, false, { 0x10, 0xf0 } }, 0, 0x10, 0xf0 },
        { "grey 1 expands", { 2, 1, PNG_COLOR_TYPE_GRAY, 1, false, { 0x40 } }, 0, 0x00, 0xff },
        { "grey 16 reduces", { 2, 1, PNG_COLOR_TYPE_GRAY, 16, false, { 0x12, 0x34, 0xff, 0xff } }, 0, 0x12, 0xff },
        { "rgb opaque", { 2, 1, PNG_COLOR_TYPE_RGB, 8, false, { 1, 2, 3, 4, 5, 6 } }, 1, 0xff010203, 0xff040506 },
        { "rgb 16", { 1, 1, PNG_COLOR_TYPE_RGB, 16, false, { 0xff, 0xff, 0x80, 0x00, 0, 0 } }, 1, 0xffff8000, 0 },
        { "rgba", { 2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, { 1, 2, 3, 0x80, 4, 5, 6, 0 } }, 2, 0x80010203,
          0x00040506 },
        { "palette", { 2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, { 1, 0 }, { 9, 8, 7, 1, 2, 3 } }, 1, 0xff010203,
          0xff090807 },
        { "palette with tRNS", { 2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, { 1, 0 }, { 9, 8, 7, 1, 2, 3 }, { 0x40 } },
          2, 0xff010203, 0x40090807 },
        { "grey alpha", { 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, { 0x20, 0x80, 0x30, 0xff } }, 2, 0x80202020,
          0xff303030 },
        { "interlaced", { 2, 1, PNG_COLOR_TYPE_RGB, 8, true, { 1, 2, 3, 4, 5, 6 } }, 1, 0xff010203, 0xff040506 },
    };
    // For 1-bit grey, 0x40 holds bit 0 then bit 1, giving 0x00 and 0xff. 16-bit samples keep their
    // high byte, so 0x1234 gives 0x12. Palette index 1 is (1,2,3) and index 0 is (9,8,7), and the
    // single tRNS byte makes only entry 0 translucent.
    for (const auto& c : cases) {
        CSurface s;
        ASSERT_FALSE(loadBytes("a.png", makePng(c.spec), s)) << c.what;
        EXPECT_EQ(s.getFormat(), c.format) << c.what;
        EXPECT_EQ(s.getWidth(), static_cast<int32_t>(c.spec.width)) << c.what;
        EXPECT_EQ(pixel(s, 0, 0), c.first) << c.what;
        if (c.spec.width > 1) {
            EXPECT_EQ(pixel(s, 1, 0), c.second) << c.what;
        }
    }
}

TEST_F(CPngTest, EveryTruncationFailsCleanly)
{
    const std::string good = makePng({ 4, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, std::vector<uint8_t>(48, 0x5a) });
    CSurface s;
    // Every prefix, from empty to one byte short, must open and then fail to decode. The same
    // surface is reused for every attempt and for the final full load.
    for (size_t length = 0; length < good.size(); ++length) {
        m_dir.write("t.png", good.substr(0, length));
        CVelnoraPackFile file(m_files);
        ASSERT_FALSE(file.open("t.png"));
        EXPECT_TRUE(CPng().load(s, file)) << length;
    }
    EXPECT_FALSE(loadBytes("t.png", good, s));
}

std::string withIhdrSize(std::string png, uint32_t width, uint32_t height)
{
    // After the 8-byte signature come IHDR's length and type at 8 and 12, then width at 16, height
    // at 20, five more header bytes, and the CRC at 29. The CRC covers 17 bytes: the 4-byte type
    // plus the 13 data bytes.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // IHDR's CRC over type and data
    const uint32_t crc = static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const unsigned char*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

TEST_F(CPngTest, MaliciousHeadersFail)
{
    const std::string small = makePng({ 2, 2, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(12, 7) });
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "huge declared size", withIhdrSize(small, 16000, 16000) },
        { "beyond the side limit", withIhdrSize(small, 100000, 1) },
        { "no IHDR first", small.substr(0, 12) + "IDAT" + small.substr(16) },
        { "bad signature", "\x89PNX" + small.substr(4) },
        { "broken IHDR CRC", small.substr(0, 30) + "\x01\x02" + small.substr(32) },
        { "empty", "" },
    };
    // huge declares 16000 squared pixels. no IHDR first renames the first chunk's type. The CRC
    // case overwrites two bytes of IHDR's CRC, at 30 and 31.
    for (const auto& c : cases) {
        CSurface s;
        EXPECT_TRUE(loadBytes("m.png", c.bytes, s)) << c.what;
    }
}

TEST_F(CPngTest, WriteRoundTripsEveryFormatWithComments)
{
    for (int32_t format : { 0, 1, 2 }) {
        CSurface s, back;
        ASSERT_FALSE(s.create(3, 2, format));
        // The pattern fills every byte of each row, up to the pitch.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < s.getPitch(); ++x)
                s.getRow(y)[x] = static_cast<uint8_t>(x * 37 + y * 11);
        // Format 1 gets one uniform colour with a 0xff top byte instead of the byte pattern.
        if (format == 1)
            s.fill(0xff102030u);
        // An empty text value is included, to check that it survives writing and reading.
        const CPng::Comments comments{ { "Title", "a picture" }, { "Empty", "" } };
        ASSERT_FALSE(CPng().writeFile(s, "out/shot.png", 9, comments)) << format;
        // Reading back through the loader chain checks both the format kept on write and each
        // pixel.
        ASSERT_FALSE(m_loaders->loadByName(back, "out/shot.png")) << format;
        EXPECT_EQ(back.getFormat(), format);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixel(back, x, y), pixel(s, x, y)) << format << " " << x << "," << y;
        CVelnoraPackFile file(m_files);
        ASSERT_FALSE(file.open("out/shot.png"));
        CPng::Comments read;
        ASSERT_FALSE(CPng().readComments(file, read));
        EXPECT_EQ(read, comments);
    }
}

TEST_F(CPngTest, CommentsReaderTable)
{
    const std::string png = makePng({ 1, 1, PNG_COLOR_TYPE_GRAY, 8, false, { 0 }, {}, {},
                                      { { "k", "first" }, { "other", "x" }, { "k", "second" } } });
    // IEND is the last 12 bytes: length, type and CRC, with no data.
    const size_t iend = png.size() - 12;
    // The 33 bytes are the signature plus the whole IHDR chunk. They are followed by a tEXt chunk
    // that claims 0x7fffffff bytes but has only three data bytes behind it.
    std::string hugeText = png.substr(0, 33);
    hugeText += std::string("\x7f\xff\xff\xff", 4) + "tEXt" + "key";
    const struct {
        const char* what;
        std::string bytes;
        bool fails;
        CPng::Comments expected;
    } cases[] = {
        { "later keyword replaces", png, false, { { "k", "second" }, { "other", "x" } } },
        { "no IEND", png.substr(0, iend), true, {} },
        { "short chunk", png.substr(0, 40), true, {} },
        { "not a PNG", "GIF89a..", true, {} },
        { "length beyond the file", hugeText, true, {} },
    };
    // The text chunks are k, other, k, and only the later value of k is expected.
    for (const auto& c : cases) {
        m_dir.write("c.png", c.bytes);
        CVelnoraPackFile file(m_files);
        ASSERT_FALSE(file.open("c.png"));
        CPng::Comments read;
        EXPECT_EQ(CPng().readComments(file, read), c.fails) << c.what;
        if (!c.fails) {
            EXPECT_EQ(read, c.expected) << c.what;
        }
    }
}

TEST_F(CPngTest, ReadWholeOptionDecodesTheSame)
{
    const std::string bytes = makePng({ 2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, { 1, 2, 3, 4, 5, 6, 7, 8 } });
    m_dir.write("w.png", bytes);
    CVelnoraPackFile file(m_files);
    ASSERT_FALSE(file.open("w.png"));
    CSurface s;
    ASSERT_FALSE(CPng(true).load(s, file));
    // Alpha sits in the top byte, so RGBA 5, 6, 7, 8 reads as 0x08050607, the same as without the
    // flag.
    EXPECT_EQ(pixel(s, 1, 0), 0x08050607u);
}

} // namespace
} // namespace velnora::test
