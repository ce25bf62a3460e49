/*
 * Implements the slider and uidel tags over an engine and its stage. slider reads position,
 * images, orientation and value bounds from the tag. It ties the slider to a script integer
 * variable, reading it for the start value and writing it on every slide, and stores the slider in
 * the stage's UI map under the tag's id. uidel removes by id, and registerUiTags wires both tags
 * into the engine's registry around one shared tag object.
 */
#include "display/ui/tags/ui_tags.h"

#include "base/atoi.h"
#include "base/encoding.h"
#include "display/script/engine_stage.h"
#include "display/ui/ui_slider.h"
#include "host/key_codes.h"
#include "tag/tag_context.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace velnora {

namespace {

// The engine's input in window pixels, as sliders map it themselves.
class CWindowMouse : public IMouseState {
public:
    // Holds a reference, so the engine must outlive every slider using this mouse.
    explicit CWindowMouse(ITagContext& engine) : m_engine(engine) { }
    TPointF getMousePos() const override
    {
        const auto position = m_engine.input().getMousePos();
        return { position.x, position.y };
    }
    TPointF getWindowMousePos() const override
    {
        const auto position = m_engine.input().getWindowMousePos();
        // Window positions are converted to float; getMousePos passes the engine's value through.
        return { static_cast<float>(position.x), static_cast<float>(position.y) };
    }
    bool isLeftPressed() const override { return m_engine.input().isPressed(KEY_LBUTTON); }
    bool isLeftDown() const override { return m_engine.input().isDown(KEY_LBUTTON); }
    bool isLeftDecided() const override { return m_engine.input().isDecided(KEY_LBUTTON); }

private:
    ITagContext& m_engine;
};

} // namespace

CUiTags::CUiTags(ITagContext& engine, CEngineStage& stage)
    : m_engine(engine)
    , m_stage(stage)
{
}

void CUiTags::slider(const CScriptBlock& block)
{
    const std::string& variable = block.param("var_name");
    auto slider = std::make_shared<CUISlider>(m_stage.renderer(), m_stage.sharedLoaders(),
                                              std::make_shared<CWindowMouse>(m_engine));
    CUISlider::SETUP values {
        { "x", static_cast<float>(block.numberParam("x")) },
        { "y", static_cast<float>(block.numberParam("y")) },
        { "background_path", block.param("background_path") },
        { "controller_path", block.param("controller_path") },
        { "var_min", atoi32(block.param("var_min")) },
        { "var_max", atoi32(block.param("var_max")) },
    };
    // Only presence matters here: width makes the slider horizontal, height makes it vertical when
    // width is absent.
    if (block.has("width"))
        values["width"] = atoi32(block.param("width"));
    if (block.has("height"))
        values["height"] = atoi32(block.param("height"));
    // Without a variable there is nothing to show or to write.
    if (!variable.empty()) {
        // The setter captures the variables by pointer and the name by copy, so each slide writes
        // that variable.
        CVelnoraVariables* variables = &m_engine.variables();
        values["var_now"] = static_cast<int32_t>(variables->getInt(variable));
        values["onslide"] = CUISlider::SETTER([variables, variable](int32_t value) { variables->setInt(variable, value); });
    }
    // setup returns true on failure; the error is reported at the block and nothing is added to
    // the stage.
    if (slider->setup(values)) {
        m_engine.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kBadSlider));
        return;
    }
    m_stage.stage().setUiObject(block.param("id"), slider);
}

void CUiTags::uidel(const CScriptBlock& block)
{
    m_stage.stage().removeUiObject(block.param("id"));
}

void registerUiTags(ITagContext& engine, CEngineStage& stage)
{
    // One object is shared by both lambdas and lives as long as they do; the registry's bool
    // argument is ignored.
    auto tags = std::make_shared<CUiTags>(engine, stage);
    engine.registry().add("slider", [tags](CScriptBlock& block, bool) { tags->slider(block); });
    engine.registry().add("uidel", [tags](CScriptBlock& block, bool) { tags->uidel(block); });
}

} // namespace velnora
