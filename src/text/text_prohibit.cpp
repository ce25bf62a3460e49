// The default kinsoku sets: characters that must not begin or end a line.
#include "text/text_layer.h"

#include "base/encoding.h"

namespace velnora {

namespace {

// Every ASCII mark goes in. The full-width marks are added only for Shift-JIS and UTF-8: as
// written for UTF-8, and converted for Shift-JIS, where a mark that fails to convert is left out.
CTextLayer::STRING_SET withFullWidth(std::initializer_list<const char*> ascii, std::initializer_list<const char*> utf8,
                                     int32_t encoding)
{
    CTextLayer::STRING_SET set;
    for (const char* c : ascii)
        set.emplace(c);
    if (encoding != ENCODING_SJIS && encoding != ENCODING_UTF8)
        return set;
    for (const char* c : utf8) {
        if (encoding == ENCODING_UTF8) {
            set.emplace(c);
        } else if (auto converted = convertText(c, ENCODING_UTF8, ENCODING_SJIS)) {
            set.insert(std::move(*converted));
        }
    }
    return set;
}

} // namespace

// Closing brackets and sentence punctuation, which must not begin a line.
CTextLayer::STRING_SET defaultHeadProhibit(int32_t encoding)
{
    return withFullWidth({ "!", "?", "%", ")", "]", "}", ",", ".", ":", ";" },
                         { "、", "。", "，", "．", "・", "：", "；", "！", "？", "」", "』", "）", "｝", "〕", "］", "】" },
                         encoding);
}

// Opening brackets, which must not end a line.
CTextLayer::STRING_SET defaultFootProhibit(int32_t encoding)
{
    return withFullWidth({ "(", "[", "{" }, { "「", "『", "（", "｛", "〔", "［", "【" }, encoding);
}

} // namespace velnora
