#pragma once
// What one game owns that the layers below would otherwise share with every
// other game of the process. Whoever runs a game makes one, start-up fills it
// and the session hands each layer only its own part; destroying it releases
// the game's caches.
#include "base/dynamic_variables.h"
#include "font/glyph_cache.h"
#include "fs/file_context.h"
#include "tween/tween_table.h"

#include <memory>

namespace velnora {

class CGameContext {
public:
    CGameContext() = default;
    CGameContext(const CGameContext&) = delete;
    CGameContext& operator=(const CGameContext&) = delete;

    // system.ini, the command line and the installation paths, filled by start-up.
    CDynamicVariables& settings() { return m_settings; }
    // The archives, aliases and folder listings of the game's files.
    const std::shared_ptr<CFileContext>& files() const { return m_files; }
    // The tweens the stage advances each frame (layers, text, sound fades).
    CTweenTable& tweens() { return m_tweens; }
    // Every glyph the game's font renderers finished, with their atlas pages.
    const std::shared_ptr<CGlyphCache>& glyphs() const { return m_glyphs; }

private:
    CDynamicVariables m_settings;
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
    CTweenTable m_tweens;
    std::shared_ptr<CGlyphCache> m_glyphs = std::make_shared<CGlyphCache>();
};

} // namespace velnora
