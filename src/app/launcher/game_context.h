#pragma once
// What one game owns that the layers below would otherwise share with every
// other game of the process. Whoever runs a game makes one, start-up fills it
// and the session hands each layer only its own part; destroying it releases
// the game's caches.
#include "tween/tween_table.h"

namespace velnora {

class CGameContext {
public:
    CGameContext() = default;
    CGameContext(const CGameContext&) = delete;
    CGameContext& operator=(const CGameContext&) = delete;

    // The tweens the stage advances each frame (layers, text, sound fades).
    CTweenTable& tweens() { return m_tweens; }

private:
    CTweenTable m_tweens;
};

} // namespace velnora
