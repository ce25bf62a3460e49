/*
 * Exercises CSerializer's keyed byte layout, its reading of keyed and sequential data, and the
 * CBinaryStream and CMemory types beneath it. Writers call write(key, value) and then finish() to
 * get a CMemory. Readers call open with a form and the bytes, then read(key, value). A read
 * returns false and leaves its target untouched when the key is absent or the data does not fit.
 * open and seek return false on success. CPoint, CPoint3 and CEdge are small ISerializable objects
 * whose save and load handle their fields under fixed keys.
 */
#include "bytes/serializer/serializer.h"

#include <gtest/gtest.h>

#include <string>

namespace velnora {
namespace {

// Copies the bytes into a string so that whole layouts can be compared with EXPECT_EQ.
std::string bytesOf(const CMemory& memory) { return std::string(memory.view()); }

// Gives four bytes, least significant first: u32(10) is 0A 00 00 00. Every length, count, key and
// offset in the expected layouts is built with it.
std::string u32(uint32_t v)
{
    return std::string { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}

CMemory memoryOf(const std::string& bytes) { return CMemory::copyOf(std::string_view(bytes)); }

struct CPoint : ISerializable {
    int32_t x = 0;
    int32_t y = 0;
    void save(CSerializer& s) const override
    {
        s.write(1, x);
        s.write(2, y);
    }
    void load(CSerializer& s) override
    {
        s.read(1, x);
        s.read(2, y);
    }
};

// A newer version of CPoint with a field older files lack.
struct CPoint3 : CPoint {
    // Stays 99 when loading data written by CPoint, because reading key 3 fails and leaves it as
    // it was.
    int32_t z = 99;
    void load(CSerializer& s) override
    {
        CPoint::load(s);
        s.read(3, z);
    }
};

TEST(Serializer, KeyedLayoutIsExact)
{
    CSerializer s;
    s.write(1, int32_t(7));
    s.write(2, std::string("ab"));
    // The values come first: 7 at offset 0, then the text at offset 4 as its length 2 plus its
    // bytes, 10 bytes in all. The index holds one scope count, then the root with base 0 and two
    // keys, mapping key 1 to 0 and key 2 to 4. The trailer is the index offset, 10.
    std::string expected = u32(7) + u32(2) + "ab" // values
        + u32(1) + u32(0) + u32(2) + u32(1) + u32(0) + u32(2) + u32(4) // root scope
        + u32(10); // index offset
    EXPECT_EQ(bytesOf(s.finish()), expected);
}

TEST(Serializer, NestedScopesAreWrittenInClosingOrder)
{
    CSerializer s;
    CPoint p;
    p.x = 3;
    p.y = 4;
    s.write(5, uint8_t(1));
    s.write(6, p);
    // The byte for key 5 sits at 0, so the point's values start at 1. Its scope has base 1, with x
    // at 1 and y at 5, and these offsets are absolute. The point's scope closes first and is
    // listed first. The root, closed by finish, comes last and maps key 6 to the point's base 1.
    std::string expected = std::string("\x01", 1) + u32(3) + u32(4) // values
        + u32(2) // scopes
        + u32(1) + u32(2) + u32(1) + u32(1) + u32(2) + u32(5) // the point, opened at 1
        + u32(0) + u32(2) + u32(5) + u32(0) + u32(6) + u32(1) // root last
        + u32(9);
    EXPECT_EQ(bytesOf(s.finish()), expected);
}

TEST(Serializer, RoundTripsEveryValueKind)
{
    CSerializer w;
    w.write(1, true);
    w.write(2, uint8_t(200));
    w.write(3, int32_t(-5));
    w.write(4, uint32_t(0xFFFFFFF0u));
    w.write(5, 1.5f);
    w.write(6, std::string("text"));
    w.write(7, std::vector<int32_t> { 1, 2, 3 });
    w.write(8, std::map<std::string, std::string> { { "a", "1" }, { "b", "" } });
    w.write(9, std::set<uint32_t> { 9, 4 });
    CPoint p;
    p.x = -1;
    p.y = 2;
    w.write(10, std::vector<CPoint> { p, p });
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, w.finish()));
    bool b = false;
    uint8_t u8 = 0;
    int32_t i32 = 0;
    uint32_t u32v = 0;
    float f = 0;
    std::string text;
    std::vector<int32_t> list;
    std::map<std::string, std::string> map;
    std::set<uint32_t> set;
    std::vector<CPoint> points;
    // Key 10 is read before keys 1 to 9, so reads need not follow the order of writing.
    EXPECT_TRUE(r.read(10, points));
    EXPECT_TRUE(r.read(1, b) && r.read(2, u8) && r.read(3, i32) && r.read(4, u32v));
    EXPECT_TRUE(r.read(5, f) && r.read(6, text) && r.read(7, list) && r.read(8, map) && r.read(9, set));
    EXPECT_TRUE(b);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(i32, -5);
    EXPECT_EQ(u32v, 0xFFFFFFF0u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(list, (std::vector<int32_t> { 1, 2, 3 }));
    EXPECT_EQ(map.at("a"), "1");
    EXPECT_EQ(map.at("b"), "");
    // The set was written from {9, 4}; std::set orders it on both sides.
    EXPECT_EQ(set, (std::set<uint32_t> { 4, 9 }));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, -1);
    EXPECT_EQ(points[1].y, 2);
}

TEST(Serializer, NewFieldKeepsItsDefaultWithOlderData)
{
    CSerializer w;
    CPoint old;
    old.x = 1;
    old.y = 2;
    w.write(2, int32_t(0)); // the root needs a value before its first object
    // Objects are found by the base offset of their scope. Without the value at key 2, this object
    // would start at 0, the root's own base, and the two scopes would collide as in
    // ScopesWithTheSameBaseKeepTheFirst.
    w.write(1, old);
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, w.finish()));
    CPoint3 now;
    EXPECT_TRUE(r.read(1, now));
    EXPECT_EQ(now.x, 1);
    EXPECT_EQ(now.y, 2);
    EXPECT_EQ(now.z, 99);
}

TEST(Serializer, EmptyTextIsFourZeroBytes)
{
    CSerializer w;
    w.write(0, std::string());
    std::string bytes = bytesOf(w.finish());
    // An empty text is only its zero length prefix.
    EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, memoryOf(bytes)));
    std::string text = "unchanged";
    EXPECT_TRUE(r.read(0, text));
    // A successful read replaces the old contents, even with an empty string.
    EXPECT_EQ(text, "");
}

// An object whose first value has key 0 reads it from the object's first byte.
struct CEdge : ISerializable {
    int32_t left = 0;
    int32_t top = 0;
    void save(CSerializer& s) const override
    {
        s.write(0, left);
        s.write(1, top);
    }
    void load(CSerializer& s) override
    {
        s.read(0, left);
        s.read(1, top);
    }
};

TEST(Serializer, KeyZeroFirstValueOfAnObject)
{
    CSerializer w;
    w.write(1, int32_t(11));
    CEdge e;
    e.left = 5;
    e.top = 6;
    // Because CEdge writes key 0 first, key 0's offset equals the object's scope base, which is
    // also the offset the root maps key 2 to.
    w.write(2, e);
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, w.finish()));
    CEdge back;
    EXPECT_TRUE(r.read(2, back));
    EXPECT_EQ(back.left, 5);
    EXPECT_EQ(back.top, 6);
}

TEST(Serializer, KeyOrderDoesNotMatterToAReader)
{
    CSerializer a, b;
    a.write(1, int32_t(10));
    a.write(2, int32_t(20));
    b.write(2, int32_t(20));
    b.write(1, int32_t(10));
    CMemory ma = a.finish(), mb = b.finish();
    // The values are laid out in write order, so the bytes differ, but lookups go by key.
    EXPECT_NE(bytesOf(ma), bytesOf(mb));
    for (const CMemory& m : { ma, mb }) {
        CSerializer r;
        ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, m));
        int32_t one = 0, two = 0;
        EXPECT_TRUE(r.read(2, two) && r.read(1, one));
        EXPECT_EQ(one, 10);
        EXPECT_EQ(two, 20);
    }
}

TEST(Serializer, MissingKeyLeavesTheValue)
{
    CSerializer w;
    w.write(1, int32_t(1));
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, w.finish()));
    int32_t value = 42;
    EXPECT_FALSE(r.read(7, value));
    EXPECT_EQ(value, 42);
    CPoint p;
    p.x = 8;
    // A missing object key behaves like a missing value: false, and the existing fields are kept.
    EXPECT_FALSE(r.read(3, p));
    EXPECT_EQ(p.x, 8);
}

TEST(Serializer, ScopesWithTheSameBaseKeepTheFirst)
{
    // Root and an object both opened at offset 0: only the first in the index survives.
    std::string data = u32(5) // value at 0
        + u32(2) + u32(0) + u32(1) + u32(1) + u32(0) // scope base 0, key 1 -> 0
        + u32(0) + u32(1) + u32(2) + u32(0) // scope base 0, key 2 -> 0
        + u32(4);
    // Key 1 is readable and key 2 is not, so of two scopes with base 0 the one listed first
    // answers lookups.
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, memoryOf(data)));
    int32_t v = 0;
    EXPECT_TRUE(r.read(1, v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(r.read(2, v));
}

TEST(Serializer, BrokenDataReadsAsMissing)
{
    struct SCase {
        const char* what;
        std::string data;
    };
    // Each case breaks one bound: a lone 4-byte trailer, an index offset of 100 in 12 bytes, a
    // scope count of 0xFFFFFFF with no room for it, and a key count of 0x10000000 for one scope.
    // open returns true for each, and every later read fails without touching its target.
    const SCase cases[] = {
        { "too short", u32(0) },
        { "index offset past the end", u32(1) + u32(1) + u32(100) },
        { "scope count absurd", u32(0xFFFFFFF) + u32(0) },
        { "key count absurd", u32(1) + u32(0) + u32(0x10000000) + u32(0) },
    };
    for (const SCase& c : cases) {
        CSerializer r;
        EXPECT_TRUE(r.open(CSerializer::FORM_KEYED, memoryOf(c.data))) << c.what;
        int32_t v = 3;
        EXPECT_FALSE(r.read(1, v)) << c.what;
        EXPECT_FALSE(r.read(0, v)) << c.what;
        EXPECT_EQ(v, 3) << c.what;
    }
}

TEST(Serializer, KeysAndLengthsOutsideTheDataAreIgnored)
{
    // Values: a text whose length runs past the values; key 2 points into the index.
    std::string data = u32(1000) + "ab" + u32(1) + u32(0) + u32(2) + u32(1) + u32(0) + u32(2) + u32(6) + u32(6);
    // The value area is 6 bytes: a length of 1000 followed by only two characters. Key 2 maps to
    // offset 6, the first byte of the index, so it lies outside the values.
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, memoryOf(data)));
    std::string text = "keep";
    EXPECT_FALSE(r.read(1, text));
    EXPECT_EQ(text, "keep");
    int32_t v = 4;
    EXPECT_FALSE(r.read(2, v));
    EXPECT_EQ(v, 4);
    std::vector<int32_t> list { 1 };
    EXPECT_FALSE(r.read(1, list)); // count 1000 cannot fit
    EXPECT_EQ(list.size(), 1u);
}

TEST(Serializer, SequentialFormReadsObjectsByTheirTables)
{
    // Root: key 1 -> a list of two objects; each object has keys 1 and 2.
    auto object = [](int32_t a, int32_t b) {
        // Offsets count from the start of the body, just after the size word. The key count is at
        // 0, the two key/offset pairs fill 4 to 19, a is at 20 and b at 24. The body is 28 bytes
        // long.
        std::string body = u32(2) + u32(1) + u32(20) + u32(2) + u32(24) + u32(a) + u32(b);
        return u32(static_cast<uint32_t>(body.size())) + body;
    };
    std::string values = u32(2) + object(1, 2) + object(3, 4);
    // The root table maps key 1 to offset 12, the first byte after its three words, so root
    // offsets count from the start of the data. The list starts with its count 2, and each object
    // then takes 4 + 28 = 32 bytes.
    std::string data = u32(1) + u32(1) + u32(12) + values;
    CSerializer r;
    ASSERT_FALSE(r.open(CSerializer::FORM_SEQUENTIAL, memoryOf(data)));
    // A reader that skips key 1 still finds the second object at the first's end.
    struct COnlyY : ISerializable {
        int32_t y = 0;
        void save(CSerializer&) const override { }
        void load(CSerializer& s) override { s.read(2, y); }
    };
    std::vector<COnlyY> list;
    ASSERT_TRUE(r.read(1, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].y, 2);
    EXPECT_EQ(list[1].y, 4);

    CSerializer again;
    ASSERT_FALSE(again.open(CSerializer::FORM_SEQUENTIAL, memoryOf(data)));
    // A second reader over the same bytes reads both keys, so each object's own table resolves its
    // offsets.
    std::vector<CPoint> points;
    ASSERT_TRUE(again.read(1, points));
    EXPECT_EQ(points[1].x, 3);
    EXPECT_EQ(points[1].y, 4);
}

TEST(Serializer, SequentialObjectSizesThatDoNotFitAreRejected)
{
    // An object's size must cover its key count and stay inside the data.
    for (uint32_t size : { 500u, 0u, 3u }) {
        // The root maps key 1 to offset 12, where the object's size word sits, followed by a key
        // count of 0x7FFFFFFF. A size of 500 runs past the 24-byte data, and 0 and 3 are smaller
        // than the 4-byte key count.
        std::string data = u32(1) + u32(1) + u32(12) + u32(size) + u32(0x7FFFFFFF) + u32(0);
        CSerializer r;
        ASSERT_FALSE(r.open(CSerializer::FORM_SEQUENTIAL, memoryOf(data)));
        CPoint p;
        p.x = 6;
        EXPECT_FALSE(r.read(1, p)) << size;
        EXPECT_EQ(p.x, 6);
    }
}

struct CTagged {
    int32_t value = 0;
};

struct CTaggedExtension : ISerializerExtension {
    // Handles only CTagged values: it writes type marker 1 under key 10 and the value under key 5.
    // It returns false for anything else.
    bool save(CSerializer& s, const std::any& value) override
    {
        auto tagged = std::any_cast<CTagged>(&value);
        if (!tagged)
            return false;
        s.write(10, int32_t(1));
        s.write(5, tagged->value);
        return true;
    }
    bool load(CSerializer& s, std::any& value) override
    {
        // Declines data whose key 10 is missing or is not 1.
        int32_t type = 0;
        if (!s.read(10, type) || type != 1)
            return false;
        CTagged tagged;
        s.read(5, tagged.value);
        value = tagged;
        return true;
    }
};

TEST(Serializer, ExtensionsHandleTypeErasedValues)
{
    CSerializer w;
    w.addExtension(std::make_shared<CTaggedExtension>());
    // With only CTaggedExtension registered, no extension accepts a string, so saveAny returns
    // false.
    EXPECT_FALSE(w.saveAny(std::any(std::string("unknown"))));
    EXPECT_TRUE(w.saveAny(std::any(CTagged { 77 })));
    CSerializer r;
    r.addExtension(std::make_shared<CTaggedExtension>());
    ASSERT_FALSE(r.open(CSerializer::FORM_KEYED, w.finish()));
    std::any value;
    ASSERT_TRUE(r.loadAny(value));
    EXPECT_EQ(std::any_cast<CTagged>(value).value, 77);
}

TEST(BinaryStream, GrowsOverBlocksAndOverwrites)
{
    CBinaryStream stream(16);
    std::string text(100, 'x');
    for (int i = 0; i < 100; ++i)
        text[i] = char('a' + i % 26);
    stream.write(text.data(), 10);
    stream.write(text.data() + 10, 90);
    EXPECT_EQ(stream.size(), 100u);
    // seek returns false on success; here it moves back into the middle of the 100 bytes written.
    ASSERT_FALSE(stream.seek(5));
    stream.write("0123456789012345678901234", 25); // spans blocks
    text.replace(5, 25, "0123456789012345678901234");
    std::vector<uint8_t> all = stream.toBytes();
    EXPECT_EQ(std::string(all.begin(), all.end()), text);
    EXPECT_FALSE(stream.seek(95));
    char tail[10];
    // Only five bytes remain after 95, so read returns the short count 5.
    EXPECT_EQ(stream.read(tail, 10), 5u);
    EXPECT_FALSE(stream.seek(95));
    // readExact needs all 10 bytes, so it returns true for failure, and tell shows the position is
    // still 95.
    EXPECT_TRUE(stream.readExact(tail, 10));
    EXPECT_EQ(stream.tell(), 95u);
    // Seeking past the size of 100 fails, and the final comparison shows the content is unchanged.
    EXPECT_TRUE(stream.seek(101));
    EXPECT_EQ(std::string(stream.toMemory().view()), text);
}

TEST(BinaryStream, WritingOverBorrowedBytesCopiesThem)
{
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t> { 1, 2, 3 });
    // The stream starts over the shared vector. Writing copies the bytes first, so the vector
    // keeps 2 while the stream holds 9.
    CBinaryStream stream { CMemory(shared) };
    uint8_t nine = 9;
    EXPECT_FALSE(stream.seek(1));
    stream.write(&nine, 1);
    EXPECT_EQ((*shared)[1], 2);
    EXPECT_EQ(stream.toBytes(), (std::vector<uint8_t> { 1, 9, 3 }));
}

TEST(Memory, SubRangesAreClamped)
{
    CMemory m = CMemory::copyOf(std::string_view("abcdef"));
    // sub takes an offset and a length clamped to the data: (4, 100) of six bytes gives "ef", an
    // offset past the end gives empty, and a sub of a sub counts from the inner start.
    EXPECT_EQ(m.sub(2, 3).view(), "cde");
    EXPECT_EQ(m.sub(4, 100).view(), "ef");
    EXPECT_TRUE(m.sub(10, 1).empty());
    EXPECT_EQ(m.sub(1, 4).sub(1, 2).view(), "cd");
}

} // namespace
} // namespace velnora
