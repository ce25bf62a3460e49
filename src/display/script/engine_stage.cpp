/*
 * Connects the script engine to the layer display. It owns the stage, the image loaders, a surface
 * manager and the layer history, and makes each layer it creates as a CVelnoraLayer bound to the
 * tween table. Until attach hands it the engine, the mouse reports (-1,-1) with nothing pressed,
 * contentClock gives 0 and replayHistory does nothing. attach also creates the layer tags and
 * registers the stage's layers as a variable source. Most other methods find a layer by name from
 * the root and forward to it, to the stage or to the tween table.
 */
#include "display/script/engine_stage.h"

#include <algorithm>

#include "display/script/layer_history.h"
#include "display/script/layer_tags.h"
#include "display/script/var_layers.h"
#include "display/script/velnora_layer.h"
#include "gfx/surface_ops.h"
#include "host/key_codes.h"
#include "tag/tag_context.h"

namespace velnora {

// The engine's input as the layers see it; nothing is pressed before attach.
class CEngineStage::CMouse : public IMouseState {
public:
    // Drags move layers by picture pixels.
    TPointF getMousePos() const override
    {
        // With no engine attached there is no input, so the position is negative.
        if (!m_engine)
            return { -1.0f, -1.0f };
        const auto position = m_engine->input().getMousePos();
        return { static_cast<float>(position.x), static_cast<float>(position.y) };
    }
    // Layers hit-test through world matrices that include the display fit's
    // view, so they take output pixels.
    TPointF getWindowMousePos() const override
    {
        if (!m_engine)
            return { -1.0f, -1.0f };
        const auto position = m_engine->input().getWindowMousePos();
        return { static_cast<float>(position.x), static_cast<float>(position.y) };
    }
    bool isLeftPressed() const override { return m_engine && m_engine->input().isPressed(KEY_LBUTTON); }
    bool isLeftDown() const override { return m_engine && m_engine->input().isDown(KEY_LBUTTON); }
    bool isLeftDecided() const override { return m_engine && m_engine->input().isDecided(KEY_LBUTTON); }

    ITagContext* m_engine = nullptr;
};

CEngineStage::CEngineStage(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CFileFactory> files,
                           CTweenTable& tweens, int32_t width, int32_t height, uint64_t cacheLimit)
    : m_renderer(std::move(renderer))
    , m_loaders(CImageLoaders::createDefault(std::move(files)))
    , m_surfaces(std::make_shared<CSurfaceManager>(m_renderer, m_loaders, cacheLimit))
    , m_mouse(std::make_shared<CMouse>())
    , m_stage(std::make_unique<CStage>(m_renderer, m_mouse, width, height))
    , m_history(std::make_unique<CLayerHistory>())
    , m_tweens(tweens)
{
    // The stage calls this factory whenever resetRoot rebuilds the root, so each root is a
    // CVelnoraLayer with access to the tweens.
    m_stage->setRootFactory([this](CStage& stage) {
        return std::make_shared<CVelnoraLayer>(&stage, m_renderer, &m_tweens);
    });
    m_stage->resetRoot();
}

CEngineStage::~CEngineStage()
{
    // Tweens hold setters into layers of this stage.
    m_tweens.clear();
}

void CEngineStage::attach(ITagContext& engine)
{
    m_engine = &engine;
    // The mouse shares the engine pointer, so from here on layers read live input.
    m_mouse->m_engine = &engine;
    m_layerTags = std::make_unique<CLayerTags>(engine, *this);
    m_varLayers = std::make_unique<CStageVarLayers>(*m_stage);
    // The engine keeps only a pointer, which is valid while this stage keeps m_varLayers.
    engine.varSources().layers = m_varLayers.get();
}

void CEngineStage::updateDisplayFit(bool sideCut)
{
    m_stage->updateDisplayFit(sideCut, m_sidePicture);
    if (!m_engine)
        return;
    const CDisplayFit& fit = m_stage->getDisplayFit();
    m_engine->input().setMouseScale(fit.mouseScale);
    m_engine->input().setMouseOffset(fit.offsetX, fit.offsetY);
}

void CEngineStage::setSidePicture(const std::string& name)
{
    // The picture is reset first, so any failure below leaves no side picture.
    m_sidePicture.reset();
    if (name.empty() || !m_renderer)
        return;
    SurfacePtr picture = m_renderer->createSurface();
    if (!picture || m_loaders->loadByName(*picture, name))
        return;
    // A grey picture decodes to 8-bit pixels; the margins are 32-bit
    // wherever they are drawn (side layers or the window), so it is widened
    // once here.
    if (picture->getBytesPerPixel() != 4) {
        SurfacePtr wide = m_renderer->createSurface();
        if (!wide || wide->create(picture->getWidth(), picture->getHeight(), ISurface::FORMAT_X8R8G8B8))
            return;
        tileSurface(*wide, *picture);
        picture = std::move(wide);
    }
    m_sidePicture = std::move(picture);
}

std::shared_ptr<CVelnoraLayer> CEngineStage::newLayer(std::shared_ptr<ILayer> image)
{
    return std::make_shared<CVelnoraLayer>(m_stage.get(), m_renderer, &m_tweens, std::move(image));
}

std::shared_ptr<CVelnoraLayer> CEngineStage::newLayer(std::shared_ptr<IDisplayObject> object)
{
    return std::make_shared<CVelnoraLayer>(m_stage.get(), m_renderer, &m_tweens, std::move(object));
}

void CEngineStage::replayHistory()
{
    if (!m_engine)
        return;
    // Paths in ascending byte order, each path's list in its order; every
    // layer is made (lyc, anime, video) before any tag changes one, so a
    // parent made after its child in the script still exists first.
    std::vector<CLayerHistory::CEntry> entries = m_history->entries();
    // stable_sort keeps each path's entries in recorded order. For example, (b,move), (a,lyc),
    // (b,lyc) sorts to (a,lyc), (b,move), (b,lyc). The first pass then runs both lyc tags and the
    // second runs the move.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CLayerHistory::CEntry& a, const CLayerHistory::CEntry& b) { return a.path < b.path; });
    auto makesLayer = [](const CScriptBlock& tag) {
        return tag.name() == "lyc" || tag.name() == "anime" || tag.name() == "video";
    };
    m_replaying = true;
    for (bool makers : { true, false }) {
        for (const CLayerHistory::CEntry& entry : entries) {
            if (makesLayer(entry.tag) != makers)
                continue;
            // Each handler gets its own copy of the tag; tags without a registered handler are
            // skipped.
            CScriptBlock block = entry.tag;
            if (const CTagRegistry::HANDLER* handler = m_engine->registry().find(block.name()))
                (*handler)(block, true);
        }
    }
    m_replaying = false;
}

void CEngineStage::stepTweens(uint32_t now)
{
    m_tweens.update(now);
}

void CEngineStage::update()
{
    m_stage->update();
}

// True while something can change without input: a running tween, a transition, or content that
// read contentClock.
bool CEngineStage::movesWithTime()
{
    // The game's tweens include the text's and the sound's fades.
    return m_tweens.size() != 0 || m_stage->isTransitionRunning() || m_stage->wasClockRead();
}

std::function<uint32_t()> CEngineStage::contentClock()
{
    // The clock captures this, so it must not be called after the stage is gone. Each read marks
    // the stage, so movesWithTime reports time-driven content.
    return [this] {
        m_stage->noteClockRead();
        return m_engine ? m_engine->now() : 0u;
    };
}

void CEngineStage::keepDetached(const std::shared_ptr<CLayerSet>& node)
{
    // Only weak pointers are kept, so detached nodes are not kept alive. Expired entries are
    // pruned on each call to keep the list short.
    std::erase_if(m_detached, [](const std::weak_ptr<CLayerSet>& kept) { return kept.expired(); });
    m_detached.push_back(node);
}

void CEngineStage::rebuildLayerTree()
{
    // Moving the list out and clearing it leaves m_detached empty and valid for entries made while
    // cancelling.
    const std::vector<std::weak_ptr<CLayerSet>> detached = std::move(m_detached);
    m_detached.clear();
    // Nodes already destroyed lock to null, which cancelLayerTweens ignores.
    for (const std::weak_ptr<CLayerSet>& kept : detached)
        cancelLayerTweens(kept.lock());
    // Tweens are cancelled while the old tree is still reachable, before resetRoot replaces it and
    // the history is emptied.
    cancelLayerTweens(m_stage->getRoot());
    m_stage->resetRoot();
    m_history->clear();
}

void CEngineStage::cancelTransition()
{
    if (m_transitions)
        m_transitions->cancel();
}

void CEngineStage::finishTransition()
{
    if (m_transitions)
        m_transitions->finish();
}

// False when no layer has that name.
bool CEngineStage::setLayerVisible(const std::string& name, bool visible)
{
    std::shared_ptr<CLayerSet> layer = m_stage->getRoot()->findLayer(name);
    if (!layer)
        return false;
    layer->setVisible(visible);
    return true;
}

void CEngineStage::fadeLayer(const std::string& name, bool in)
{
    auto layer = std::dynamic_pointer_cast<CVelnoraLayer>(m_stage->getRoot()->findLayer(name));
    if (!layer)
        return;
    // A fade still running (a quick hide and show) would fight the new one.
    layer->finishTweens();
    if (in) {
        // A layer made invisible (visible=0) appears by fading in.
        layer->setAlpha(0.0f);
        layer->setVisible(true);
    }
    // Fading in goes from 0 to the layer's group alpha; fading out goes from the current alpha to
    // 0. With group alpha 0.8, a fade in sets alpha 0, shows the layer and runs from 0 to 0.8.
    const float from = in ? 0.0f : layer->getAlpha();
    const float to = in ? layer->getGroupAlpha() : 0.0f;
    // The tween holds a weak pointer, so it neither keeps the layer alive nor touches it once it
    // is gone.
    std::weak_ptr<CVelnoraLayer> weak = layer;
    auto tween = std::make_unique<CFloatTween>(
        [weak](float alpha) {
            if (auto target = weak.lock())
                target->setAlpha(alpha);
        },
        from, to, 1000);
    // Recording the id on the layer lets finishTweens and cancelTweens reach this fade.
    layer->addTweenId(m_tweens.registerTween(std::move(tween)));
}

void CEngineStage::pauseVideos(bool paused)
{
    // Only a root that is a CVelnoraLayer is told.
    if (auto root = std::dynamic_pointer_cast<CVelnoraLayer>(m_stage->getRoot()))
        root->pauseVideos(paused);
}

bool CEngineStage::isVideoPlaying(const std::string& layer)
{
    auto node = std::dynamic_pointer_cast<CVelnoraLayer>(m_stage->getRoot()->findLayer(layer));
    // Also false when the layer is missing or is not a CVelnoraLayer.
    return node && node->isVideoPlaying();
}

void CEngineStage::setAvoidOverlay(const std::string& image)
{
    // The previous overlay image is released to the surface manager before another is bound.
    if (m_avoidSurface) {
        m_surfaces->release(m_avoidSurface);
        m_avoidSurface.reset();
    }
    // An empty name removes the overlay.
    if (image.empty()) {
        m_stage->setOverlay(nullptr);
        return;
    }
    std::shared_ptr<ILayer> layer = m_stage->createLayer();
    m_avoidSurface = m_surfaces->bindSurface(image);
    if (!layer || !m_avoidSurface) {
        m_stage->setOverlay(nullptr);
        return;
    }
    layer->setSurface(m_avoidSurface);
    m_stage->setOverlay(std::dynamic_pointer_cast<IDisplayObject>(layer));
}

void CEngineStage::cancelLayerTweens(const std::shared_ptr<CLayerSet>& node)
{
    if (!node)
        return;
    if (auto* layer = dynamic_cast<CVelnoraLayer*>(node.get()))
        layer->cancelTweens();
    // Both pages' children are visited, back then front, down the whole subtree.
    for (const auto& entry : node->getBackChildMap())
        cancelLayerTweens(entry.second);
    for (const auto& entry : node->getFrontChildMap())
        cancelLayerTweens(entry.second);
}

bool CEngineStage::render()
{
    return m_stage->render();
}

} // namespace velnora
