#pragma once
// A draggable slider of the stage's UI map: a track image and a knob image
// that the left mouse button drags along the track, horizontally or
// vertically. Every knob movement writes the value through a setter.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "display/display_object.h"
#include "display/layer.h"
#include "display/mouse_state.h"
#include "gfx/graphics_renderer.h"
#include "gfx/image/image_loaders.h"

namespace velnora {

class CUISlider : public CDisplayObject {
public:
    enum ORIENTATION : uint8_t {
        ORIENTATION_HORIZONTAL = 0,
        ORIENTATION_VERTICAL = 1,
    };
    using SETTER = std::function<void(int32_t)>;
    using VALUE = std::variant<int32_t, float, std::string, SETTER>;
    // "x", "y" (float); "width" or "height" (integer, presence only);
    // "background_path", "controller_path" (text); "var_min", "var_max",
    // "var_now" (integer); "onslide" (the setter).
    using SETUP = std::map<std::string, VALUE>;

    // `mouse` may be null: the slider is then never dragged.
    CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders,
              std::shared_ptr<IMouseState> mouse);

    // True on failure: no orientation, a key missing or of the wrong kind, an
    // image that cannot be decoded.
    [[nodiscard]] bool setup(const SETUP& values);

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    // The knob's and the track's changes are the slider's own.
    uint32_t getChangeFlags() const override;
    void clearDrawnFlags() override;
    void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;

    ORIENTATION getOrientation() const { return m_orientation; }
    float getTravel() const { return m_travel; }
    bool isDragging() const { return m_dragging; }
    IDisplayObject* getBackground() const;
    IDisplayObject* getController() const;

private:
    std::shared_ptr<ILayer> loadLayer(const std::string& path);
    float along(const IDisplayObject& object) const;
    void moveKnob(float position);

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CImageLoaders> m_loaders;
    std::shared_ptr<IMouseState> m_mouse;
    ORIENTATION m_orientation = ORIENTATION_HORIZONTAL;
    std::shared_ptr<ILayer> m_background;
    std::shared_ptr<ILayer> m_controller;
    float m_travel = 0.0f;
    int32_t m_minimum = 0;
    int32_t m_range = 0;
    SETTER m_setter;
    bool m_dragging = false;
    float m_lastPosition = 0.0f;
};

} // namespace velnora
