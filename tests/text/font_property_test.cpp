// The font property record: saved form (current and version 0), property
// text and script parameters.
#include "bytes/serializer/serializer.h"
#include "text/font_property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velnora::test {
namespace {

// Tests a font property record in three forms: its saved keyed form, its comma-separated text form
// and the script parameters that set it. roundTrip writes the record under key 1 of a keyed
// serializer, reopens the finished bytes in a second serializer and reads key 1 into a fresh UTF-8
// record. Each test then compares only what survives saving. The hand-built test writes an object
// with key 35 holding 0 and its other fields as integers, and checks that they load into the float
// fields. Defaults, units and style names are checked against toText output.
CFontProperty roundTrip(const CFontProperty& property)
{
    CSerializer writer;
    writer.write(2, int32_t(0)); // the root needs a value before its first object
    writer.write(1, property);
    CSerializer reader;
    // open reports success by returning false, so EXPECT_FALSE checks that the saved bytes parse.
    // The hand-built test relies on the same convention.
    EXPECT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    // The loaded record starts from the UTF-8 defaults, and read overwrites only what it takes
    // from the saved object. Any field skipped on load keeps its default, which
    // SavedNonNumbersAreIgnored relies on.
    CFontProperty loaded(ENCODING_UTF8);
    EXPECT_TRUE(reader.read(1, loaded));
    return loaded;
}

TEST(CFontProperty, DefaultTextForm)
{
    const CFontProperty p(ENCODING_UTF8);
    // Pins the whole default text: name,value pairs in a fixed order, colours in unpadded hex (0x0
    // for black), booleans as 1 or 0, and an empty style as nothing after the last comma.
    EXPECT_EQ(p.toText(),
              "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,entireanchory,0,"
              "entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,spacemiddle,0,spacebottom,0,"
              "kerning,0,rubykerning,0,entirexscale,100,entireyscale,100,xscale,100,yscale,100,color,0xFFFFFF,"
              "shadowcolor,0x0,outlinecolor,0x0,face,ＭＳ ゴシック,rubyface,ＭＳ ゴシック,anchorcenter,1,visible,1,"
              "vertical,0,hung,1,layermode,normal,align,left,style,");
    // Shift-JIS games keep the face in Shift-JIS.
    EXPECT_EQ(CFontProperty(ENCODING_SJIS).face, "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E");
}

TEST(CFontProperty, ScriptParametersInTheirUnits)
{
    CFontProperty p(ENCODING_UTF8);
    // Values are in script units, and the expectations below show the conversions: alpha 51 of 255
    // becomes 0.2, scale 250 percent becomes 2.5, hex colours take no prefix, size 300 is clamped
    // to 255 and rubysize -4 to 0. An empty colour is still accepted.
    const std::pair<const char*, const char*> params[] = {
        { "left", "12.5px" }, { "alpha", "51" }, { "entirexscale", "250" }, { "color", "ff8000" },
        { "shadowcolor", "" }, { "outlinecolor", "abcdef" }, { "layermode", "screen" }, { "align", "equalize" },
        { "style", "outline_shadow" }, { "size", "300" }, { "rubysize", "-4" }, { "hung", "0" },
        { "vertical", "yes" }, { "face", "misaki.ttf" }, { "rotate", "1.23456789012" },
    };
    for (const auto& [name, value] : params)
        EXPECT_TRUE(p.setParameter(name, value)) << name;
    // An unknown name makes setParameter return false. isParameter is static and answers without a
    // record.
    EXPECT_FALSE(p.setParameter("colour", "0"));
    EXPECT_FALSE(CFontProperty::isParameter("data"));
    EXPECT_TRUE(CFontProperty::isParameter("rubykerning"));

    EXPECT_EQ(p.left, 12.5f);
    // 51/255 is not exact in float, so this check and the scale check compare within float
    // tolerance.
    EXPECT_FLOAT_EQ(p.alpha, 0.2f);
    EXPECT_FLOAT_EQ(p.entireXScale, 2.5f);
    EXPECT_EQ(p.color, 0xFF8000u);
    EXPECT_EQ(p.outlineColor, 0xABCDEFu);
    // layermode "screen" is stored as mode 4.
    EXPECT_EQ(p.layerMode, 4);
    EXPECT_EQ(p.align, CFontProperty::ALIGN_EQUALIZE);
    // "outline_shadow" sets both bits, whatever order the names come in.
    EXPECT_EQ(p.style, CFontProperty::STYLE_SHADOW | CFontProperty::STYLE_OUTLINE);
    EXPECT_EQ(p.size, 255);
    EXPECT_EQ(p.rubySize, 0);
    EXPECT_FALSE(p.hung);
    EXPECT_TRUE(p.vertical);

    const std::string text = p.toText();
    // rotate is held as a float, so the eleven decimals come back as 1.23456788.
    EXPECT_NE(text.find(",left,12.5,"), std::string::npos);
    EXPECT_NE(text.find(",rotate,1.23456788,"), std::string::npos);
    EXPECT_NE(text.find(",entirexscale,250,"), std::string::npos);
    EXPECT_NE(text.find(",color,0xFF8000,"), std::string::npos);
    EXPECT_NE(text.find(",outlinecolor,0xABCDEF,"), std::string::npos);
    // Commas inside the style list are escaped with a backslash, so the whole list stays a single
    // value of the comma-separated text. Shadow is written before outline even though the script
    // gave outline first.
    EXPECT_NE(text.find(",layermode,screen,align,equalize,style,shadow\\,outline"), std::string::npos);
}

TEST(CFontProperty, StyleNames)
{
    // Escaped and plain commas both separate names. The expected values give single 0x01, bold
    // 0x08, italic 0x10, underline 0x20 and strikeout 0x40. A name that is not known yields 0.
    EXPECT_EQ(CFontProperty::styleFromNames("bold\\,italic\\,strikeout"), 0x08 | 0x10 | 0x40);
    EXPECT_EQ(CFontProperty::styleFromNames("single,underline"), 0x01 | 0x20);
    EXPECT_EQ(CFontProperty::styleFromNames("fancy"), 0);
    CFontProperty p(ENCODING_UTF8);
    // 0x7F sets all seven low bits, so the text lists every style name, in bit order.
    p.style = 0x7F;
    const std::string text = p.toText();
    EXPECT_EQ(text.substr(text.find(",style,")),
              ",style,single\\,shadow\\,outline\\,bold\\,italic\\,underline\\,strikeout");
}

TEST(CFontProperty, SavedFormRoundTrips)
{
    // The changed fields cover floats, booleans, strings, small integers, a colour and style bits,
    // so the equality covers each kind of saved field.
    CFontProperty p(ENCODING_UTF8);
    p.left = 3.5f;
    p.entireAlpha = 0.25f;
    p.anchorCenter = false;
    p.layerMode = 2;
    p.face = "face.ttf";
    p.rubyFace = "ruby.ttf";
    p.size = 30;
    p.rubySize = 11;
    p.kerning = -1.0f;
    p.rubyKerning = 2.0f;
    p.color = 0x123456;
    p.align = 3;
    p.style = 6;
    p.vertical = true;
    p.hung = false;
    EXPECT_EQ(roundTrip(p), p);
}

TEST(CFontProperty, VersionZeroStoredIntegers)
{
    CSerializer writer;
    writer.write(2, int32_t(0));
    writer.beginObject(1);
    writer.write(35, int32_t(0));
    // These integers load into float fields. 51 under key 10 becomes entireAlpha 0.2, so this form
    // keeps alpha on a 0-255 scale, while the position, size and anchor values load unchanged.
    const std::pair<uint32_t, int32_t> values[] = { { 3, 10 }, { 4, 20 }, { 5, 300 }, { 6, 200 },
                                                    { 10, 51 }, { 7, 7 }, { 8, 8 } };
    for (const auto& [key, value] : values)
        writer.write(key, value);
    // Key 20 is a single byte and loads as size 18.
    writer.write(20, uint8_t(18));
    writer.endObject();
    CSerializer reader;
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    CFontProperty p(ENCODING_UTF8);
    ASSERT_TRUE(reader.read(1, p));
    EXPECT_EQ(p.left, 10.0f);
    EXPECT_EQ(p.top, 20.0f);
    EXPECT_EQ(p.width, 300.0f);
    EXPECT_EQ(p.height, 200.0f);
    EXPECT_FLOAT_EQ(p.entireAlpha, 0.2f);
    EXPECT_EQ(p.entireAnchorX, 7.0f);
    EXPECT_EQ(p.entireAnchorY, 8.0f);
    EXPECT_EQ(p.size, 18);
    // No face is written here, so face keeps the UTF-8 default from the constructor.
    EXPECT_EQ(p.face, "ＭＳ ゴシック");
}

TEST(CFontProperty, SavedNonNumbersAreIgnored)
{
    CFontProperty p(ENCODING_UTF8);
    // NaN and infinity are saved but skipped on load, leaving the defaults 640 and 0.
    p.width = std::numeric_limits<float>::quiet_NaN();
    p.entireRotate = std::numeric_limits<float>::infinity();
    const CFontProperty loaded = roundTrip(p);
    EXPECT_EQ(loaded.width, 640.0f);
    EXPECT_EQ(loaded.entireRotate, 0.0f);
}

} // namespace
} // namespace velnora::test
