#pragma once
// CMessageFlow: the engine's message service. It keeps the message layers
// (a text layer with its own font renderer, drawn from the stage's named
// objects or, when layered, from the layer tree), the current layer and the
// chgmsg stack, the default font property and each layer's font stack, page
// record, kinsoku settings, text tween lists and click-wait glyph, and the
// ruby state. The text tags (message_tags.cpp) run through it.
//
// Sections of the implementation:
//   message_flow.cpp    reset, layer selection, the engine's service calls
//   message_text.cpp    print, rt, rp, ruby, overflow page breaks, scein/sceout/scetween
//   message_fonts.cpp   the font tags, prohibit, indent, wordparts
//   message_glyph.cpp   the glyph tag and the click-wait glyph
//   message_layers.cpp  chgmsg, /chgmsg, links, alreadyread
#include "display/layer_set.h"
#include "fs/file_factory.h"
#include "gfx/graphics_renderer.h"
#include "gfx/image/image_loaders.h"
#include "script/script_block.h"
#include "tag/services.h"
#include "text/linkable_text_layer.h"
#include "text/message/glyph_info.h"
#include "text/message/page_sink.h"
#include "text/message/scene_tween.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class ITagContext;
class CStage;

class CMessageFlow : public IEngineMessages {
public:
    using FONT_STACK = std::vector<CFontProperty>;
    using BLOCK_LIST = std::vector<CScriptBlock>;
    using LAYER_PTR = std::shared_ptr<CLinkableTextLayer>;

    enum LAYERED_MODE : int32_t {
        LAYERED_OUT = -1, // out of the layer tree
        LAYERED_KEEP = 0,
        LAYERED_IN = 1, // into the layer tree under its name
    };

    // Everything kept per message layer until the next reset.
    struct CLayerRecord {
        LAYER_PTR layer;
        bool layered = false;
        FONT_STACK fonts;     // the top is the layer's property; empty until first selected by chgmsg
        BLOCK_LIST page;      // the blocks this page executed
        FONT_STACK pageFonts; // the font stack as the page began
        std::optional<CScriptBlock> pendingProhibit;
        std::optional<CScriptBlock> currentProhibit;
        std::optional<CScriptBlock> pendingIndent; // indent or wordparts
        std::optional<CScriptBlock> currentIndent;
        std::array<CTextLayer::TWEEN_LIST, kLayerTweenTypes> tweens; // in, out, show, hide
        CGlyphInfo glyph;
    };
    using RECORDS = std::map<std::string, CLayerRecord>;

    // Text tweens of the message layers run in `tweens` (the stage's table);
    // their glyphs go to `glyphs`, the game's cache.
    CMessageFlow(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CFileFactory> files,
                 std::shared_ptr<CImageLoaders> loaders, CTweenTable& tweens, std::shared_ptr<CGlyphCache> glyphs);
    ~CMessageFlow() override;
    CMessageFlow(const CMessageFlow&) = delete;
    CMessageFlow& operator=(const CMessageFlow&) = delete;

    // The engine (built after this service) and the stage the layers are
    // drawn by. Call once, before the engine boots; both must outlive this.
    void attach(ITagContext& engine, CStage& stage);

    // IEngineMessages
    void reset() override;
    std::string currentLayer() override { return m_current; }
    void hideGlyph() override;
    void showGlyph() override;
    void applyTextTweens(TWEEN_LIST list, bool keepOrder) override;
    bool areTextTweensDone() override;
    bool areClearTweensDone() override;
    void finishTextTweens() override;
    void finishTextTweensAndRelayout() override;
    void setLinksEnabled(bool on) override;
    std::optional<std::string> backlogIcon() override;

    // Makes `name` current, creating it when missing; `mode` moves it into or
    // out of the layer tree.
    void selectMessageLayer(const std::string& name, int32_t mode);
    const std::string& currentName() const { return m_current; }
    const LAYER_PTR& currentTextLayer() const;
    LAYER_PTR findLayer(const std::string& name) const;
    CLayerRecord* findRecord(const std::string& name);
    RECORDS& records() { return m_records; }
    CFontProperty& defaultProperty() { return m_defaultProperty; }
    std::vector<std::string>& layerStack() { return m_layerStack; }
    // The records of a message layer that hold script blocks.
    enum RECORD : int32_t {
        RECORD_PAGE,     // the page record
        RECORD_PROHIBIT, // pending and current prohibit block
        RECORD_INDENT,   // pending and current indent or wordparts block
    };
    // Whether `record` holds blocks of the tag `name`; loading a slot runs
    // nothing else from it.
    static bool isRecordedTag(RECORD record, std::string_view name);
    // Appends a copy to the current layer's page record (voice, video and
    // the other writers of other subsystems use it too); only a page tag.
    void record(const CScriptBlock& block);
    // Applies the block's font parameters to `property` as the font tag does.
    static void applyFontParameters(CFontProperty& property, const CScriptBlock& block);

    // The backlog plugs itself in here (null unplugs it); it must outlive its use.
    void setPageSink(IPageSink* sink) { m_pageSink = sink; }
    IPageSink* pageSink() const { return m_pageSink; }
    // The backlog icon of a message layer (empty name: none).
    void setBacklogIcon(const std::string& messageLayer, std::string iconLayer);
    const std::map<std::string, std::string>& backlogIcons() const { return m_backlogIcons; }

    // The tags; `direct` is set while recorded blocks are replayed.
    void printTag(CScriptBlock& block, bool direct);
    void rtTag(CScriptBlock& block, bool direct);
    void rpTag(CScriptBlock& block, bool direct);
    void sceneTag(CScriptBlock& block, bool direct, SCENE_TWEEN_TYPE list);
    void sceneTweenTag(CScriptBlock& block);
    void fontDefaultTag(CScriptBlock& block);
    void fontInitTag(CScriptBlock& block, bool direct);
    void fontTag(CScriptBlock& block, bool direct);
    void fontPopTag(CScriptBlock& block, bool direct);
    void prohibitTag(CScriptBlock& block, bool direct);
    void indentTag(CScriptBlock& block, bool direct);
    void wordPartsTag(CScriptBlock& block, bool direct);
    void rubyTag(CScriptBlock& block, bool direct);
    void rubyEndTag(CScriptBlock& block, bool direct);
    void chgmsgTag(CScriptBlock& block);
    void chgmsgPopTag(CScriptBlock& block);
    void glyphTag(CScriptBlock& block);
    void alreadyReadTag(CScriptBlock& block);
    void linkTag(CScriptBlock& block, bool direct);
    void linkEndTag(CScriptBlock& block, bool direct);
    void linkEnableTag(bool on);

    bool isInRuby() const { return m_ruby.active; }

private:
    struct CRuby {
        bool active = false;
        std::string base;
        std::string text;
    };
    // The glyph on screen: its tree node and, when homing, the text layer
    // holding it.
    struct CShownGlyph {
        std::string name;
        bool homing = false;
        std::shared_ptr<CLayerSet> node;
        std::weak_ptr<CTextLayer> holderLayer;
    };

    CLayerRecord& currentRecord();
    void followTree(const std::string& name, CLayerRecord& record);
    LAYER_PTR createLayer();
    void placeLayer(const std::string& name, CLayerRecord& record, bool layered);
    void removeFromStage(const std::string& name, CLayerRecord& record);
    void announceLayer();
    bool isDebugSkipping() const;
    // Queues blocks to run before the next script block, in the given order.
    void queueNext(std::vector<CScriptBlock> blocks);
    void breakPage(const CScriptBlock& source, std::vector<CScriptBlock> after);
    const CScriptBlock* nextBlock() const;

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CFileFactory> m_files;
    std::shared_ptr<CImageLoaders> m_loaders;
    CTweenTable& m_tweens;
    std::shared_ptr<CGlyphCache> m_glyphs;
    ITagContext* m_engine = nullptr;
    CStage* m_stage = nullptr;
    IPageSink* m_pageSink = nullptr;

    std::string m_current;
    RECORDS m_records;
    std::vector<std::string> m_layerStack;
    CFontProperty m_defaultProperty;
    CRuby m_ruby;
    CShownGlyph m_glyph;
    std::map<std::string, std::string> m_backlogIcons;
};

} // namespace velnora
