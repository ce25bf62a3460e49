#include "display/script/engine_stage.h"

#include "display/script/layer_history.h"
#include "engine/velnora.h"
#include "platform/host/key_codes.h"

namespace velnora {

// The engine's input as the layers see it; nothing is pressed before attach.
class CEngineStage::CMouse : public IMouseState {
public:
    TPointF getMousePos() const override
    {
        if (!m_engine)
            return { -1.0f, -1.0f };
        const auto position = m_engine->input().getMousePos();
        return { position.x, position.y };
    }
    bool isLeftPressed() const override { return m_engine && m_engine->input().isPressed(KEY_LBUTTON); }
    bool isLeftDown() const override { return m_engine && m_engine->input().isDown(KEY_LBUTTON); }
    bool isLeftDecided() const override { return m_engine && m_engine->input().isDecided(KEY_LBUTTON); }

    CVelnora* m_engine = nullptr;
};

CEngineStage::CEngineStage(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CFileFactory> files,
                           int32_t width, int32_t height)
    : m_renderer(std::move(renderer))
    , m_loaders(CImageLoaders::createDefault(std::move(files)))
    , m_surfaces(std::make_shared<CSurfaceManager>(m_renderer, m_loaders))
    , m_mouse(std::make_shared<CMouse>())
    , m_stage(std::make_unique<CStage>(m_renderer, m_mouse, width, height))
    , m_history(std::make_unique<CLayerHistory>())
    , m_tweens(processTweenTable())
{
}

CEngineStage::~CEngineStage()
{
    // Tweens hold setters into layers of this stage.
    m_tweens.clear();
}

void CEngineStage::attach(CVelnora& engine)
{
    m_engine = &engine;
    m_mouse->m_engine = &engine;
}

void CEngineStage::stepTweens(uint32_t now)
{
    m_tweens.update(now);
}

void CEngineStage::update()
{
    m_stage->update();
}

void CEngineStage::rebuildLayerTree()
{
    m_tweens.clear();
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
    (void)name;
    (void)in;
}

void CEngineStage::pauseVideos(bool)
{
    // No video layers yet.
}

bool CEngineStage::isVideoPlaying(const std::string&)
{
    return false;
}

void CEngineStage::setAvoidOverlay(const std::string& image)
{
    (void)image;
}

bool CEngineStage::render()
{
    return m_stage->render();
}

} // namespace velnora
