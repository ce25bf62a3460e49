#pragma once
// Image layers: a display object with one surface, an optional mask, a colour
// key, hit testing and the six mouse events. CLayer is the implementation
// both renderers draw; the renderer gets the pixels through drawLayer.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "display/display_object.h"
#include "display/mouse_state.h"
#include "gfx/graphics_renderer.h"
#include "gfx/surface.h"

namespace velnora {

class ILayer {
public:
    enum EVENT_TYPE : int32_t {
        EVENT_CLICK = 0,
        EVENT_ROLLOVER = 1,
        EVENT_ROLLOUT = 2,
        EVENT_DRAGIN = 3,
        EVENT_DRAG = 4,
        EVENT_DRAGOUT = 5,
        EVENT_COUNT = 6,
    };
    using EVENT_HANDLER = std::function<void()>;
    // vague (-1 = plain mask) and step, both on the 0..255 scale.
    using MASK_TRANSITION = std::pair<int32_t, int32_t>;

    virtual ~ILayer() = default;
    virtual std::shared_ptr<ISurface> getSurface() const = 0;
    virtual std::shared_ptr<ISurface> getMask() const = 0;
    virtual uint32_t getColorKey() const = 0;
    virtual MASK_TRANSITION getMaskTransition() const = 0;
    virtual int32_t getClickableThreshold() const = 0;
    virtual bool isDraggable() const = 0;
    virtual TRectF getDragArea() const = 0;
    // Empty for kinds outside 0..5.
    virtual EVENT_HANDLER getEventHandler(int32_t kind) const = 0;
    virtual bool isEventEnabled(int32_t kind) const = 0;
    // Also drops the mask.
    virtual void setSurface(std::shared_ptr<ISurface> surface) = 0;
    // Null removes the mask; a mask that is not 8-bit or not the surface's
    // size is ignored.
    virtual void setMask(std::shared_ptr<ISurface> mask) = 0;
    virtual void setColorKey(uint32_t rgb) = 0;
    virtual void setMaskTransition(int32_t vague, int32_t step) = 0;
    virtual void setClickableThreshold(int32_t threshold) = 0;
    virtual void setDraggable(bool draggable) = 0;
    virtual void setDragArea(const TRectF& area) = 0;
    virtual void setEventHandler(int32_t kind, EVENT_HANDLER handler) = 0;
    virtual void setEventEnabled(int32_t kind, bool enabled) = 0;
    // Records the mouse and the position as the drag origin; fires dragin.
    virtual void beginDrag() = 0;
};

class CLayer : public ILayer, public CDisplayObject {
public:
    using FACTORY = std::function<std::shared_ptr<ILayer>(const std::shared_ptr<IGraphicsRenderer>&)>;

    // Either may be null: no drawing, or no mouse events.
    CLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IMouseState> mouse);
    // How renderers make layers: plain CLayers reading `mouse`.
    static FACTORY factory(std::shared_ptr<IMouseState> mouse);

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;

    std::shared_ptr<ISurface> getSurface() const override { return m_surface; }
    std::shared_ptr<ISurface> getMask() const override { return m_mask; }
    uint32_t getColorKey() const override { return m_colorKey; }
    MASK_TRANSITION getMaskTransition() const override { return { m_vague, m_step }; }
    int32_t getClickableThreshold() const override { return m_clickableThreshold; }
    bool isDraggable() const override { return m_draggable; }
    TRectF getDragArea() const override { return m_dragArea; }
    EVENT_HANDLER getEventHandler(int32_t kind) const override;
    bool isEventEnabled(int32_t kind) const override;
    void setSurface(std::shared_ptr<ISurface> surface) override;
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setColorKey(uint32_t rgb) override;
    void setMaskTransition(int32_t vague, int32_t step) override;
    void setClickableThreshold(int32_t threshold) override { m_clickableThreshold = threshold; }
    void setDraggable(bool draggable) override { m_draggable = draggable; }
    void setDragArea(const TRectF& area) override { m_dragArea = area; }
    void setEventHandler(int32_t kind, EVENT_HANDLER handler) override;
    void setEventEnabled(int32_t kind, bool enabled) override;
    void beginDrag() override;

    // Clip size when both sides are non-zero, else the surface size.
    float getWidth() const override;
    float getHeight() const override;
    void setVisible(bool value) override;
    void updateWorldMatrix() override;
    void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;

    // Where a drag moves the layer; without one, setLeft/setTop of the layer.
    // The tree node sets it so that a drag moves both of its pages.
    using MOVE_LISTENER = std::function<void(float left, float top)>;
    void setMoveListener(MOVE_LISTENER listener) { m_moveListener = std::move(listener); }

    // The mouse over a pixel of the layer whose alpha reaches the threshold.
    bool isUnderMouse() const;
    bool isDragging() const { return m_dragMouse.x != -1.0f || m_dragMouse.y != -1.0f; }
    const std::shared_ptr<IGraphicsRenderer>& getRenderer() const { return m_renderer; }
    const std::shared_ptr<IMouseState>& getMouseState() const { return m_mouse; }

private:
    bool isHandlerActive(int32_t kind) const;
    void fire(int32_t kind);
    void continueDrag();
    // The pixel's alpha as the hit test sees it.
    int32_t pixelAlpha(TPointI pixel) const;

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<IMouseState> m_mouse;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ISurface> m_mask;
    uint32_t m_colorKey = 0;
    int32_t m_vague = -1;
    int32_t m_step = 0;
    int32_t m_clickableThreshold = 0;
    bool m_draggable = false;
    TRectF m_dragArea;
    std::array<EVENT_HANDLER, EVENT_COUNT> m_handlers;
    std::array<bool, EVENT_COUNT> m_enabled { true, true, true, true, true, true };
    bool m_wasUnderMouse = false;
    TPointF m_dragMouse { -1.0f, -1.0f };
    TPointF m_dragOrigin;
    CMatrix2D m_inverseWorld;
    bool m_inverseValid = false;
    MOVE_LISTENER m_moveListener;
};

} // namespace velnora
