// The debugger's JSON writer, read back by a real JSON parser.
#include "net/debug/json_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace velnora::test {
namespace {

using JSON = nlohmann::json;

TEST(JsonWriter, TextsReadBackAsTheirUtf8WithStrayBytesReplaced)
{
    const std::string FFFD = "\xef\xbf\xbd";
    struct CCase {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Valid text, including NUL and control bytes, must survive unchanged. Each invalid byte
    // becomes its own U+FFFD, so the cut sequence "a\xe3\x81" ends in two and the four bytes past
    // U+10FFFF give four.
    const CCase cases[] = {
        { "plain", "hello", "hello" },
        { "quote and backslash", "a\"b\\c", "a\"b\\c" },
        { "line breaks and tabs", "a\nb\r\tc", "a\nb\r\tc" },
        { "control bytes and NUL", std::string("a\x01\x1f\x7f\0z", 6), std::string("a\x01\x1f\x7f\0z", 6) },
        { "markup", "</script>", "</script>" },
        { "two, three and four bytes", "\xc3\xa9\xe3\x81\x82\xf0\x9f\x8e\x86", "\xc3\xa9\xe3\x81\x82\xf0\x9f\x8e\x86" },
        { "a stray continuation byte", "a\x80z", "a" + FFFD + "z" },
        { "a lead byte at the end", "a\xe3\x81", "a" + FFFD + FFFD },
        { "an overlong form", "\xc0\x80", FFFD + FFFD },
        { "a surrogate", "\xed\xa0\x80", FFFD + FFFD + FFFD },
        { "past U+10FFFF", "\xf4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD },
        { "Shift-JIS bytes", "\x82\xa0", FFFD + FFFD },
    };
    for (const CCase& c : cases) {
        std::string text;
        // text starts empty, so after the call it holds exactly one quoted literal.
        CJsonWriter::appendString(text, c.text);
        // With exceptions off, a syntax error yields a discarded value, so the assertion prints
        // the raw text instead of throwing.
        const JSON parsed = JSON::parse(text, nullptr, false);
        ASSERT_TRUE(parsed.is_string()) << c.what << ": " << text;
        EXPECT_EQ(parsed.get<std::string>(), c.expected) << c.what;
    }
}

TEST(JsonWriter, NestingAndNumbers)
{
    CJsonWriter json;
    // Each call returns the writer, so the chain builds nested values in order; the list mixes a
    // number, an object, an empty array and null.
    json.beginObject()
        .key("list").beginArray().value(int64_t(1)).beginObject().key("a").value(true).endObject().beginArray().endArray()
        .null().endArray()
        .key("empty").beginObject().endObject()
        .key("most").value(std::numeric_limits<int64_t>::min())
        .key("unsigned").value(std::numeric_limits<uint64_t>::max())
        .key("float").value(0.1f)
        .key("double").value(1e300)
        .key("nan").value(std::nan(""))
        .key("infinite").value(std::numeric_limits<float>::infinity())
        .endObject();
    const JSON parsed = JSON::parse(json.text(), nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << json.text();
    EXPECT_EQ(parsed["list"], JSON::parse(R"([1, {"a": true}, [], null])"));
    EXPECT_EQ(parsed["empty"], JSON::object());
    // The integer extremes must come back exact, which a trip through double would not give.
    EXPECT_EQ(parsed["most"].get<int64_t>(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(parsed["unsigned"].get<uint64_t>(), std::numeric_limits<uint64_t>::max());
    // Compared as float: the text must carry enough digits to parse back to the same float.
    EXPECT_EQ(parsed["float"].get<float>(), 0.1f);
    EXPECT_EQ(parsed["double"].get<double>(), 1e300);
    // NaN and infinity have no JSON form, and the writer puts null for both.
    EXPECT_TRUE(parsed["nan"].is_null());
    EXPECT_TRUE(parsed["infinite"].is_null());
}

} // namespace
} // namespace velnora::test
