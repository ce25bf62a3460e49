/*
 * Keeps one record per message layer name in a map and tracks which name is current.
 * selectMessageLayer creates a record with its own text layer and font renderer on first use. It
 * places that layer on the stage either as a named object drawn over the layer tree or as a child
 * node of the tree. Every tag handler reaches the current layer through currentRecord, which
 * re-reads the tree's back page so writes go to the clone the tree made. attach must come before
 * reset, because placement and announcements return early while the engine and stage pointers are
 * null.
 */
#include "text/message/message_flow.h"

#include "base/encoding.h"
#include "display/script/velnora_layer.h"
#include "display/stage.h"
#include "font/font_renderer.h"
#include "tag/tag_context.h"

#include <algorithm>
#include <iterator>

namespace velnora {

namespace {

// The layer the backlog lays its pages out in, and the default one.
constexpr const char* kBacklogLayer = "backlog";
// The empty name is the layer scripts write to before any chgmsg; reset selects it last in its
// loop, so it is the current layer afterwards.
constexpr const char* kDefaultLayer = "";

} // namespace

// The default font property starts from the process's fallback encoding; reset rebuilds it the
// same way, so fontdefault changes do not survive a reset.
CMessageFlow::CMessageFlow(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CFileFactory> files,
                           std::shared_ptr<CImageLoaders> loaders, CTweenTable& tweens,
                           std::shared_ptr<CGlyphCache> glyphs)
    : m_renderer(std::move(renderer))
    , m_files(std::move(files))
    , m_loaders(std::move(loaders))
    , m_tweens(tweens)
    , m_glyphs(std::move(glyphs))
    , m_defaultProperty(processEncodingFallback())
{
}

CMessageFlow::~CMessageFlow() = default;

void CMessageFlow::attach(ITagContext& engine, CStage& stage)
{
    m_engine = &engine;
    m_stage = &stage;
}

// The order matters. The glyph is hidden while its node is still held, and each layer leaves the
// stage before its record is dropped. Only then are the backlog and default layers rebuilt, each
// with a one-entry font stack and a page-start copy of it.
void CMessageFlow::reset()
{
    hideGlyph();
    for (auto& [name, record] : m_records)
        removeFromStage(name, record);
    m_records.clear();
    m_layerStack.clear();
    m_ruby = CRuby();
    m_backlogIcons.clear();
    m_defaultProperty = CFontProperty(processEncodingFallback());
    // On the just-cleared map, selecting with LAYERED_KEEP creates each record and places it
    // outside the tree, since KEEP (0) is below LAYERED_IN.
    for (const char* name : { kBacklogLayer, kDefaultLayer }) {
        selectMessageLayer(name, LAYERED_KEEP);
        CLayerRecord& record = currentRecord();
        record.fonts = { m_defaultProperty };
        record.pageFonts = record.fonts;
        record.layer->setProperty(m_defaultProperty);
    }
}

CMessageFlow::LAYER_PTR CMessageFlow::createLayer()
{
    auto fonts = std::make_shared<CFontRenderer>(m_renderer, m_glyphs, m_files, m_loaders);
    return std::make_shared<CLinkableTextLayer>(std::move(fonts), m_renderer, m_tweens);
}

// A new name gets a fresh layer. An existing record is re-placed only for LAYERED_IN or
// LAYERED_OUT, and it is removed first so it never sits in both places. Example: mode -1 on a
// layered record clears its tree child and then registers it as a named object.
void CMessageFlow::selectMessageLayer(const std::string& name, int32_t mode)
{
    auto found = m_records.find(name);
    if (found == m_records.end()) {
        CLayerRecord record;
        record.layer = createLayer();
        found = m_records.emplace(name, std::move(record)).first;
        // Any mode of 1 or more goes into the tree; KEEP and OUT both place a new layer outside
        // it.
        placeLayer(name, found->second, mode >= LAYERED_IN);
    } else if (mode != LAYERED_KEEP) {
        removeFromStage(name, found->second);
        placeLayer(name, found->second, mode >= LAYERED_IN);
    }
    m_current = name;
    announceLayer();
}

// A layer outside the layer tree is drawn as a named object of the stage,
// over the tree, and scripts address it as "~name".
void CMessageFlow::placeLayer(const std::string& name, CLayerRecord& record, bool layered)
{
    record.layered = layered;
    if (!m_stage)
        return;
    if (layered) {
        // A script layer like any other: the hide fades, lytweendel and the
        // group alpha of lyprop reach it.
        auto node = std::make_shared<CVelnoraLayer>(m_stage, m_renderer, &m_tweens,
                                                    std::static_pointer_cast<IDisplayObject>(record.layer));
        m_stage->getRoot()->setChild(name, std::move(node));
    } else {
        m_stage->setNamedObject(name, record.layer);
    }
}

// Removes only what this record put there. The tree child is cleared only while either page of the
// node still holds this layer, and the named object only while it is this layer. Another object
// later placed under the same name is therefore left alone.
void CMessageFlow::removeFromStage(const std::string& name, CLayerRecord& record)
{
    if (!m_stage)
        return;
    if (record.layered) {
        const std::shared_ptr<CLayerSet> node = m_stage->getRoot()->findLayer(name);
        if (node && (node->getBackDisplayObject() == record.layer || node->getFrontDisplayObject() == record.layer))
            m_stage->getRoot()->setChild(name, nullptr);
    } else if (m_stage->findNamedObject(name) == record.layer) {
        m_stage->removeNamedObject(name);
    }
}

// Runs after every selection; it publishes the name to s.current_message_layer and the current
// text layer to the stage, each only when attached.
void CMessageFlow::announceLayer()
{
    if (m_engine)
        m_engine->variables().setString("s.current_message_layer", m_current);
    if (m_stage)
        m_stage->setCurrentMessageLayer(currentTextLayer());
}

// Never fails to return a record: a missing current name is created on demand. followTree runs on
// every access so the record picks up a clone the tree made since the last call.
CMessageFlow::CLayerRecord& CMessageFlow::currentRecord()
{
    auto found = m_records.find(m_current);
    if (found == m_records.end()) {
        // Only before the first reset: make the default layer on demand.
        selectMessageLayer(m_current, LAYERED_KEEP);
        found = m_records.find(m_current);
    }
    followTree(found->first, found->second);
    return found->second;
}

// A layer tag that writes to a layered message layer makes the tree clone it
// for the back page; the clone takes the text and the links over.
void CMessageFlow::followTree(const std::string& name, CLayerRecord& record)
{
    if (!record.layered || !m_stage)
        return;
    const std::shared_ptr<CLayerSet> node = m_stage->getRoot()->findLayer(name);
    // Nothing changes when the back page already holds this layer. A back object that is not a
    // CLinkableTextLayer is ignored, and the record keeps its old layer.
    if (!node || node->getBackDisplayObject() == record.layer)
        return;
    if (auto clone = std::dynamic_pointer_cast<CLinkableTextLayer>(node->getBackDisplayObject()))
        record.layer = std::move(clone);
}

const CMessageFlow::LAYER_PTR& CMessageFlow::currentTextLayer() const
{
    // The result is a reference, so a missing record yields a reference to a static null pointer
    // instead of a temporary.
    static const LAYER_PTR kNone;
    auto found = m_records.find(m_current);
    return found == m_records.end() ? kNone : found->second.layer;
}

CMessageFlow::LAYER_PTR CMessageFlow::findLayer(const std::string& name) const
{
    auto found = m_records.find(name);
    return found == m_records.end() ? nullptr : found->second.layer;
}

CMessageFlow::CLayerRecord* CMessageFlow::findRecord(const std::string& name)
{
    auto found = m_records.find(name);
    return found == m_records.end() ? nullptr : &found->second;
}

namespace {

// The text-flow tags and the tags of other subsystems that belong to a page
// (voice, full-window video). A save file is outside data: these lists are
// all a loaded record may run, so a tag that starts recording joins here.
constexpr std::string_view kPageTags[] = { "print", "rt", "scein", "sceout", "fontinit", "font",
                                           "/font", "prohibit", "indent", "wordparts", "ruby", "/ruby",
                                           "link", "/link", "voice", "/voice", "video" };
constexpr std::string_view kProhibitTags[] = { "prohibit" };
constexpr std::string_view kIndentTags[] = { "indent", "wordparts" };

} // namespace

// A linear search over a short constant list; a RECORD value outside the three cases falls through
// to false.
bool CMessageFlow::isRecordedTag(RECORD record, std::string_view name)
{
    auto listed = [name](const auto& names) {
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    };
    switch (record) {
    case RECORD_PAGE:
        return listed(kPageTags);
    case RECORD_PROHIBIT:
        return listed(kProhibitTags);
    case RECORD_INDENT:
        return listed(kIndentTags);
    }
    return false;
}

void CMessageFlow::record(const CScriptBlock& block)
{
    // Tags outside the page list are dropped silently, so callers may pass any block.
    if (!isRecordedTag(RECORD_PAGE, block.name()))
        return;
    currentRecord().page.push_back(block);
}

// An empty icon name erases the entry, so backlogIcon then reports nullopt for that layer.
void CMessageFlow::setBacklogIcon(const std::string& messageLayer, std::string iconLayer)
{
    if (iconLayer.empty())
        m_backlogIcons.erase(messageLayer);
    else
        m_backlogIcons[messageLayer] = std::move(iconLayer);
}

// Looked up by the name that is current at the time of the call.
std::optional<std::string> CMessageFlow::backlogIcon()
{
    auto found = m_backlogIcons.find(m_current);
    if (found == m_backlogIcons.end())
        return std::nullopt;
    return found->second;
}

void CMessageFlow::applyTextTweens(TWEEN_LIST list, bool keepOrder)
{
    CLayerRecord& record = currentRecord();
    // LIST_NONE leaves the pointer on this empty list, so the layer is still called, with no
    // tweens.
    static const CTextLayer::TWEEN_LIST kEmpty;
    const CTextLayer::TWEEN_LIST* tweens = &kEmpty;
    switch (list) {
    case LIST_IN:
        tweens = &record.tweens[SCENE_TWEEN_IN];
        break;
    case LIST_SHOW:
        tweens = &record.tweens[SCENE_TWEEN_SHOW];
        break;
    case LIST_HIDE:
        tweens = &record.tweens[SCENE_TWEEN_HIDE];
        break;
    case LIST_NONE:
        break;
    }
    record.layer->applyTextTweens(*tweens, keepOrder);
}

bool CMessageFlow::areTextTweensDone()
{
    return currentRecord().layer->areTextTweensDone();
}

bool CMessageFlow::areClearTweensDone()
{
    return currentRecord().layer->areClearTweensDone();
}

void CMessageFlow::finishTextTweens()
{
    currentRecord().layer->finishTextTweens();
}

void CMessageFlow::finishTextTweensAndRelayout()
{
    currentRecord().layer->finishTextTweensAndRelayout();
}

void CMessageFlow::setLinksEnabled(bool on)
{
    // Delegates to linkEnableTag, which acts on the current layer only.
    linkEnableTag(on);
}

bool CMessageFlow::isDebugSkipping() const
{
    // False before attach, while there is no engine.
    return m_engine && m_engine->isDebugSkipping();
}

void CMessageFlow::queueNext(std::vector<CScriptBlock> blocks)
{
    // The blocks run before the next script block in the order given; the engine must be attached.
    m_engine->insertNext(std::move(blocks));
}

const CScriptBlock* CMessageFlow::nextBlock() const
{
    return m_engine->peekNext();
}

} // namespace velnora
