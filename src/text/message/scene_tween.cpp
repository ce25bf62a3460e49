/*
 * Maps scetween list names to types and turns a scetween block's parameters into a tween
 * descriptor. The param name may start with "entire", which marks whole-block tweening. The rest
 * of the name selects a property by its position in the parameter table. diff is scaled into the
 * units that property uses. The list type only decides whether the tween runs outward.
 */
#include "text/message/scene_tween.h"

#include "tween/easing.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace velnora {

namespace {

using CTweenInfo = CTextLayer::CTweenInfo;

constexpr std::array<std::pair<std::string_view, SCENE_TWEEN_TYPE>, 8> kTypes { {
    { "in", SCENE_TWEEN_IN },
    { "out", SCENE_TWEEN_OUT },
    { "show", SCENE_TWEEN_SHOW },
    { "hide", SCENE_TWEEN_HIDE },
    { "backlog_down_in", SCENE_TWEEN_BACKLOG_DOWN_IN },
    { "backlog_down_out", SCENE_TWEEN_BACKLOG_DOWN_OUT },
    { "backlog_up_in", SCENE_TWEEN_BACKLOG_UP_IN },
    { "backlog_up_out", SCENE_TWEEN_BACKLOG_UP_OUT },
} };

// A name's index here is stored as info.param, so this order must agree with the CTweenInfo PARAM_
// constants that the diff scaling below compares against.
constexpr std::array<std::string_view, 6> kParams { "left", "top", "alpha", "xscale", "yscale", "rotate" };

// An easing name outside the table: one past the last easing.
constexpr int32_t kUnknownEase = EASE_COUNT;

// "none" is the one name accepted as linear. Any other name for which easeFromName returns
// EASE_LINEAR is treated as not found.
int32_t easeNumber(std::string_view name)
{
    if (name == "none")
        return EASE_LINEAR;
    const int32_t ease = easeFromName(name);
    return ease == EASE_LINEAR ? kUnknownEase : ease;
}

} // namespace

std::optional<SCENE_TWEEN_TYPE> sceneTweenType(std::string_view name)
{
    for (const auto& [typeName, type] : kTypes)
        if (typeName == name)
            return type;
    return std::nullopt;
}

CTextLayer::CTweenInfo parseSceneTween(const CScriptBlock& block, SCENE_TWEEN_TYPE type)
{
    CTweenInfo info;
    std::string_view param = block.param("param");
    if (param.starts_with("entire")) {
        info.entire = true;
        // 6 is the length of "entire", so "entirealpha" leaves "alpha".
        param.remove_prefix(6);
    }
    info.param = CTweenInfo::PARAM_NONE;
    // A name that matches nothing, including a bare "entire", leaves PARAM_NONE.
    for (size_t i = 0; i < kParams.size(); ++i)
        if (kParams[i] == param)
            info.param = static_cast<int32_t>(i);
    info.ease = easeNumber(block.param("ease"));
    info.diff = static_cast<float>(block.numberParam("diff"));
    // Alpha diff is given on a 0–255 scale and scales in percent. For example, diff 51 on alpha
    // becomes 0.2, and diff 50 on xscale becomes 0.5.
    if (info.param == CTweenInfo::PARAM_ALPHA)
        info.diff /= 255.0f;
    else if (info.param == CTweenInfo::PARAM_XSCALE || info.param == CTweenInfo::PARAM_YSCALE)
        info.diff /= 100.0f;
    // "time" takes precedence over "msec" when both are given.
    info.time = block.intParam(block.has("time") ? "time" : "msec");
    info.delay = block.intParam("delay");
    info.randomDelay = block.flag("randomdelay");
    // Only the four in-style types (in, show, backlog_down_in, backlog_up_in) give out == false.
    info.out = !(type == SCENE_TWEEN_IN || type == SCENE_TWEEN_SHOW || type == SCENE_TWEEN_BACKLOG_DOWN_IN
                 || type == SCENE_TWEEN_BACKLOG_UP_IN);
    return info;
}

} // namespace velnora
