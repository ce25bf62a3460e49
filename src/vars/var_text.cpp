// String and encoding functions of the var tag.
#include "base/atoi.h"
#include "os/charset.h"
#include "vars/digest.h"
#include "vars/text_functions.h"
#include "vars/var_functions.h"

#include <algorithm>

namespace velnora::var {

namespace {

// Limits implode to 1048576 elements.
constexpr int32_t kMaxImplodeElements = 1 << 20;

std::string convertOrKeep(std::string_view text, os::CODEPAGE from, os::CODEPAGE to)
{
    // Identical code pages skip conversion. A failed conversion also returns the input unchanged.
    if (from == to)
        return std::string(text);
    return os::convert(text, from, to, os::CONVERT::REPLACE).value_or(std::string(text));
}

} // namespace

void length(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    const std::string& source = parameters.param("source");
    const std::string& mode = parameters.param("mode");
    // A missing mode or "0" counts bytes, and "1" counts characters in the variables' encoding.
    // Any other mode stores nothing.
    if (!parameters.has("mode") || mode == "0")
        context.variables.setInt(name, static_cast<int32_t>(source.size()));
    else if (mode == "1")
        context.variables.setInt(name, static_cast<int32_t>(characterCount(source, context.variables.encoding())));
}

void find(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    // Searches raw bytes. An empty search string matches at 0, per std::string::find.
    const size_t pos = parameters.param("source").find(parameters.param("string"));
    context.variables.setInt(name, pos == std::string::npos ? -1 : static_cast<int32_t>(pos));
}

void substr(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    const std::string& source = parameters.param("source");
    const int32_t position = atoi32(parameters.param("position"));
    const int32_t count = atoi32(parameters.param("length"));
    if (position < 0 || count < 0) {
        context.reporter.report(ITagReport::LEVEL_ERROR,
                                "positionパラメータまたはlengthパラメータに負の値が設定されています。");
        return;
    }
    // The sum is taken in 64 bits so large values cannot overflow. Position 3 with length 2 on
    // "abcde" passes (5 <= 5) and gives "de".
    if (static_cast<int64_t>(position) + count > static_cast<int64_t>(source.size())) {
        context.reporter.report(ITagReport::LEVEL_ERROR,
                                "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
        return;
    }
    context.variables.setString(name, std::string_view(source).substr(static_cast<size_t>(position),
                                                                      static_cast<size_t>(count)));
}

void implode(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!parameters.has("source"))
        return;
    const std::string& source = parameters.param("source");
    const std::string delimiter = parameters.has("delimiter") ? parameters.param("delimiter") : ",";
    // A size far beyond any real array would only build a text of delimiters.
    const int32_t count = std::min(context.variables.getInt(source + ".size"), kMaxImplodeElements);
    std::string joined;
    for (int32_t i = 0; i < count; ++i) {
        // The delimiter goes only between elements: three elements give "a,b,c", never a trailing
        // comma.
        if (i > 0)
            joined += delimiter;
        joined += context.variables.getString(source + "." + std::to_string(i));
    }
    context.variables.setString(name, joined);
}

void explode(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!parameters.has("source"))
        return;
    const std::string delimiter = parameters.has("delimiter") ? parameters.param("delimiter") : ",";
    const std::string escape = parameters.has("escape") ? parameters.param("escape") : "\\";
    storeList(context.variables, name,
              explodeText(parameters.param("source"), delimiter, escape, context.variables.encoding()));
}

void convertEncoding(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    // Checks run in order: missing to, missing source, then unknown to. Each reports its own error
    // and stores nothing.
    if (!parameters.has("to")) {
        context.reporter.report(ITagReport::LEVEL_ERROR, "変換先文字コード(to)の指定がありません。");
        return;
    }
    if (!parameters.has("source")) {
        context.reporter.report(ITagReport::LEVEL_ERROR, "変換元(source)の指定がありません。");
        return;
    }
    const std::optional<TEXT_ENCODING> to = encodingByName(parameters.param("to"));
    if (!to) {
        context.reporter.report(ITagReport::LEVEL_ERROR, "変換先文字コード(to)の指定が不正です。");
        return;
    }
    const std::string& source = parameters.param("source");
    // A missing or unrecognised "from" falls back to detecting the encoding from the source bytes.
    const TEXT_ENCODING from = encodingByName(parameters.param("from")).value_or(detectEncoding(source));
    context.variables.setString(name, convertOrKeep(source, codePageOf(from), codePageOf(*to)));
}

void toUtf8(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    // The source is taken as CP932; toSjis below is the reverse direction.
    context.variables.setString(name, convertOrKeep(parameters.param("source"), os::CODEPAGE::CP932, os::CODEPAGE::UTF8));
}

void toSjis(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    context.variables.setString(name, convertOrKeep(parameters.param("source"), os::CODEPAGE::UTF8, os::CODEPAGE::CP932));
}

void characterReference(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    context.variables.setString(name, characterReferencesToUtf8(parameters.param("source")));
}

void urlEncode(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    context.variables.setString(name, velnora::urlEncode(parameters.param("source")));
}

void urlDecode(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    context.variables.setString(name, velnora::urlDecode(parameters.param("source")));
}

void base64(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    context.variables.setString(name, base64Encode(parameters.param("source")));
}

void hmacSha1Base64(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    const std::string& key = parameters.param("key");
    // A key shorter than 20 bytes stores an empty string instead of a digest.
    if (key.size() < 20) {
        context.variables.setString(name, "");
        return;
    }
    context.variables.setString(name, base64Encode(hmacSha1(key, parameters.param("message"))));
}

} // namespace velnora::var
