#pragma once
// The scetween tag's descriptor: which property of the characters (or whole
// blocks) moves, by how much, with which easing, and in which direction.
#include "script/script_block.h"
#include "text/text_layer.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velnora {

// The lists a scetween type names: four per message layer, four of the backlog.
enum SCENE_TWEEN_TYPE : int32_t {
    SCENE_TWEEN_IN,
    SCENE_TWEEN_OUT,
    SCENE_TWEEN_SHOW,
    SCENE_TWEEN_HIDE,
    SCENE_TWEEN_BACKLOG_DOWN_IN,
    SCENE_TWEEN_BACKLOG_DOWN_OUT,
    SCENE_TWEEN_BACKLOG_UP_IN,
    SCENE_TWEEN_BACKLOG_UP_OUT,
};
inline constexpr int32_t kLayerTweenTypes = 4;

// nullopt for a name that is no list.
std::optional<SCENE_TWEEN_TYPE> sceneTweenType(std::string_view name);

// The descriptor of a "scetween mode=add" block for a list of `type`.
CTextLayer::CTweenInfo parseSceneTween(const CScriptBlock& block, SCENE_TWEEN_TYPE type);

} // namespace velnora
