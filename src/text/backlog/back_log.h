#pragma once
// CBackLog: the pages the message layers have shown, kept so the player can
// read them again. Each rp hands over one page (its blocks, the font stack as
// the page began, an annotation); showing a page runs its blocks again into
// a text layer. Page mode shows one page at a time in a message layer while
// the engine is in its backlog status; scroll mode binds the backlog itself
// into the layer tree, lays every page out one below the other and gives a
// text layer only to the pages inside the visible area.
//
// Sections of the implementation:
//   back_log.cpp         pages, renderPage, page mode, the saved form
//   back_log_scroll.cpp  scroll mode: binding, layout, clamped scrolling
//   backlog_tags.cpp     the backlog, writebacklog and backloglayer tags
#include "display/display_object.h"
#include "bytes/serializer/serializable.h"
#include "script/script_block.h"
#include "tag/services.h"
#include "text/linkable_text_layer.h"
#include "text/message/page_sink.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velnora {

class CMessageFlow;
class CEngineStage;

// The backlog's own settings, set by its tags; boot restores the defaults.
struct CBacklogSettings {
    bool allowed = false;                  // the player's backlog key opens it
    std::vector<std::string> hiddenLayers; // faded out while it shows
    std::string layer = "backlog";         // the message layer of page mode
    bool includeFonts = true;              // pages keep their font tags and font stack
    bool writeDefault = true;              // rp's "backlog" parameter when absent
};

class CBackLog : public CDisplayObject,
                 public ISerializable,
                 public IPageSink,
                 public IEngineBacklog,
                 public std::enable_shared_from_this<CBackLog> {
public:
    using LAYER_PTR = std::shared_ptr<CLinkableTextLayer>;
    // Plays a voice block again without recording it for saved games.
    using VOICE_PLAYER = std::function<void(const CScriptBlock& voice)>;

    static constexpr int32_t kMaxPages = 101;

    class CPage : public ISerializable {
    public:
        void save(CSerializer& serializer) const override;
        void load(CSerializer& serializer) override;

        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        std::array<float, 4> placed {}; // left, top, right, bottom
        std::string annotation;
        LAYER_PTR pageLayer;
        float pageOffset = 0.0f;
    };

    CBackLog();
    ~CBackLog() override;
    CBackLog(const CBackLog&) = delete;
    CBackLog& operator=(const CBackLog&) = delete;

    // The message flow and the stage (both built before boot and outliving
    // this). The current message layer becomes the template.
    void attach(CMessageFlow& messages, CEngineStage& stage);
    CBacklogSettings& settings() { return m_settings; }
    // Without one, voice links do nothing.
    void setVoicePlayer(VOICE_PLAYER player) { m_voicePlayer = std::move(player); }

    // IPageSink (rp)
    bool writesByDefault() const override;
    void addPage(const FONT_STACK& pageStartFonts, const BLOCK_LIST& blocks, const std::string& annotation,
                 CLinkableTextLayer& layer) override;
    int32_t pageCount() const override { return static_cast<int32_t>(m_pages.size()); }
    const FONT_STACK& pageFonts(int32_t page) const override;
    const BLOCK_LIST& pageBlocks(int32_t page) const override;
    CTextLayer::TWEEN_LIST& tweenList(TWEEN_LIST which) override;

    // The page with an explicit include-fonts choice.
    void addPage(const FONT_STACK& pageStartFonts, const BLOCK_LIST& blocks, bool includeFonts,
                 const std::string& annotation, const CLinkableTextLayer& layer);
    // Runs a page into `target`; `scrollMode` puts every font entry's top at 0.
    void renderPage(const FONT_STACK& fonts, const BLOCK_LIST& blocks, bool scrollMode, CLinkableTextLayer& target);
    void clearPages();

    // IEngineBacklog: settings and page mode. open is true when it
    // declines; step is true while the backlog stays open.
    void resetSettings() override { m_settings = {}; }
    bool isAllowed() override { return m_settings.allowed; }
    std::vector<std::string> hiddenLayers() override { return m_settings.hiddenLayers; }
    bool open() override;
    bool step(bool back, bool forward) override;
    void close() override;

    // Scroll mode. resetDisplay is true when there are no pages; bind is
    // true when nothing was bound.
    bool resetDisplay();
    bool bind(const std::string& name);
    void unbind(const std::string& name);
    bool isBound() const { return !m_boundName.empty(); }

    // CDisplayObject
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    void setTop(float value) override;
    uint32_t getChangeFlags() const override;
    void clearDrawnFlags() override;
    void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;

    // ISerializable
    void save(CSerializer& serializer) const override;
    void load(CSerializer& serializer) override;

    const std::deque<CPage>& pages() const { return m_pages; }
    int32_t displayedPageMin() const { return m_displayedMin; }
    int32_t displayedPageMax() const { return m_displayedMax; }
    float scrollMax() const { return m_scrollMax; }
    const LAYER_PTR& pageModeLayer() const { return m_pageModeLayer; }
    void setMarginTop(float value) { m_marginTop = value; }
    void setMarginMiddle(float value) { m_marginMiddle = value; }
    void setMarginBottom(float value) { m_marginBottom = value; }
    // The template when attach found no message layer: the current one now.
    const LAYER_PTR& templateLayer();
    CMessageFlow* messages() const { return m_messages; }

private:
    // Page mode: the old text leaves with `out`, page `page` comes in with `in`.
    void turnTo(int32_t page, const CTextLayer::TWEEN_LIST& out, const CTextLayer::TWEEN_LIST& in);
    // Scroll mode.
    bool intersects(int32_t page, const std::array<float, 4>& area) const;
    void showPage(int32_t page);
    void dropPage(int32_t page);
    void dropPageLayers();
    // Places every page; the content height.
    float firstLayout();
    std::array<float, 4> visibleArea(const CMatrix2D& world) const;

    CBacklogSettings m_settings;
    CMessageFlow* m_messages = nullptr;
    CEngineStage* m_stage = nullptr;
    LAYER_PTR m_template;
    std::deque<CPage> m_pages;
    std::deque<FONT_STACK> m_fontStacks;
    std::deque<BLOCK_LIST> m_blockLists;
    float m_marginTop = 0.0f;
    float m_marginMiddle = 0.0f;
    float m_marginBottom = 0.0f;
    int32_t m_displayedMin = -1;
    int32_t m_displayedMax = -1;
    float m_scrollMax = 0.0f;
    LAYER_PTR m_pageModeLayer;
    std::array<CTextLayer::TWEEN_LIST, TWEEN_LIST_COUNT> m_tweenLists;
    VOICE_PLAYER m_voicePlayer;
    std::string m_boundName;
};

} // namespace velnora
