/*
 * Holds the parser's fixed diagnostic texts as UTF-8 string views. It also declares localise,
 * which each caller applies before reporting one of these texts, so the stored form never depends
 * on the parser's encoding.
 */
#pragma once
// The parser's message texts and the conversion into the parser's encoding.
#include "base/encoding.h"

#include <string>
#include <string_view>

namespace velnora::parser_message {

// Each text is an inline constexpr view, so every translation unit shares one definition and its
// size is known at compile time.
inline constexpr std::string_view ELSEIF_WITHOUT_IF = "elseif に対応する if が見つかりません。";
inline constexpr std::string_view ELSEIF_AFTER_ELSE = "else の次に elseif がきています。";
inline constexpr std::string_view ELSE_WITHOUT_IF = "else に対応する if が見つかりません。";
inline constexpr std::string_view ELSE_AFTER_ELSE = "else の次に else がきています。";
inline constexpr std::string_view ENDIF_WITHOUT_IF = "/if に対応する if が見つかりません。";
inline constexpr std::string_view ENDLOOP_WITHOUT_LOOP = "/loop に対応する loop が見つかりません。";
inline constexpr std::string_view LINETAG_NO_TABLE
    = "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
inline constexpr std::string_view LINETAG_NO_SETTING = "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当の"
                                                       "タグの設定が見つからないか、不足しているため、無視されます。";
inline constexpr std::string_view SCPSUPPORT_BAD_MODE = "&scpsupport modeパラメータが不正です。";
// The head ends with a space and the tail begins with one, so a directive name joined between them
// stands apart on both sides.
inline constexpr std::string_view UNKNOWN_DIRECTIVE_HEAD = "未知のプリプロセッサ ";
inline constexpr std::string_view UNKNOWN_DIRECTIVE_TAIL = " が見つかりました。無視されます。";
inline constexpr std::string_view INSERTION_LIMIT = "自動挿入の量が上限を超えたため、これ以降の自動挿入は無視されます。";
inline constexpr std::string_view TOO_MANY_MESSAGES = "メッセージが多すぎるため、これ以降のメッセージは省略されます。";

// The texts are written in UTF-8; a Shift-JIS parser reports them in Shift-JIS.
std::string localise(std::string_view text, ENCODING encoding);

} // namespace velnora::parser_message
