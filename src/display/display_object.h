#pragma once
// The node interface of the display tree and its base implementation:
// position, alpha, pivot, scale, rotation, mirroring, clip, layer mode and
// colour filters, a cached world matrix and the change flags that keep
// unchanged objects from being re-rasterised.
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/display_flags.h"
#include "geometry/matrix2d.h"
#include "geometry/point.h"
#include "geometry/rect.h"

namespace velnora {

class IDisplayObject {
public:
    // Closed polygons in the coordinates of the matrix they were built with.
    using POLYGON = std::vector<TPointF>;
    using POLYGON_LIST = std::vector<POLYGON>;

    virtual ~IDisplayObject() = default;
    virtual std::shared_ptr<IDisplayObject> clone(bool copyProperties) = 0;
    virtual void update(const CMatrix2D& parentMatrix, float parentAlpha) = 0;
    virtual void draw(const CMatrix2D& parentMatrix, float parentAlpha) = 0;
    virtual float getLeft() const = 0;
    virtual float getTop() const = 0;
    virtual float getRight() const = 0;
    virtual float getBottom() const = 0;
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
    virtual float getAlpha() const = 0;
    virtual float getAnchorX() const = 0;
    virtual float getAnchorY() const = 0;
    virtual float getXScale() const = 0;
    virtual float getYScale() const = 0;
    virtual float getRotate() const = 0;
    virtual bool getReverseX() const = 0;
    virtual bool getReverseY() const = 0;
    virtual TRectF getClip() const = 0;
    virtual int32_t getLayerMode() const = 0;
    virtual bool getNegative() const = 0;
    virtual bool getGrayscale() const = 0;
    virtual uint32_t getColorMultiply() const = 0;
    virtual bool isVisible() const = 0;
    // 0 when alpha is 0 (or, in CDisplayObject, the object is hidden) and
    // only the content bit is set: an invisible content change needs no frame.
    virtual uint32_t getChangeFlags() const = 0;
    virtual void setLeft(float value) = 0;
    virtual void setTop(float value) = 0;
    virtual void setAlpha(float value) = 0;
    virtual void setAnchorX(float value) = 0;
    virtual void setAnchorY(float value) = 0;
    virtual void setXScale(float value) = 0;
    virtual void setYScale(float value) = 0;
    virtual void setRotate(float degrees) = 0;
    virtual void setReverseX(bool value) = 0;
    virtual void setReverseY(bool value) = 0;
    virtual void setClip(const TRectF& clip) = 0;
    virtual void setLayerMode(int32_t mode) = 0;
    virtual void setNegative(bool value) = 0;
    virtual void setGrayscale(bool value) = 0;
    virtual void setColorMultiply(uint32_t rgb) = 0;
    virtual void setVisible(bool value) = 0;
    virtual void addChangeFlags(uint32_t bits) = 0;
    // Grows `rect` to contain the content's corners under `matrix` (with the
    // local transform applied first unless `transformed`). An empty rect
    // (width or height 0) takes the first corner as its start.
    virtual void addBoundingRect(TRectF& rect, const CMatrix2D& matrix, bool transformed) = 0;
    virtual void addHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed) = 0;
    virtual void clearDrawnFlags() = 0;
};

class CDisplayObject : public IDisplayObject {
public:
    CDisplayObject() = default;
    ~CDisplayObject() override = default;

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;
    float getLeft() const override { return m_left; }
    float getTop() const override { return m_top; }
    float getRight() const override { return getLeft() + getWidth() - 1.0f; }
    float getBottom() const override { return getTop() + getHeight() - 1.0f; }
    float getWidth() const override { return 0.0f; }
    float getHeight() const override { return 0.0f; }
    float getAlpha() const override { return m_alpha; }
    float getAnchorX() const override { return m_anchorX; }
    float getAnchorY() const override { return m_anchorY; }
    float getXScale() const override { return m_xscale; }
    float getYScale() const override { return m_yscale; }
    float getRotate() const override { return m_rotate; }
    bool getReverseX() const override { return m_reverseX; }
    bool getReverseY() const override { return m_reverseY; }
    TRectF getClip() const override { return m_clip; }
    int32_t getLayerMode() const override { return m_layerMode; }
    bool getNegative() const override { return m_negative; }
    bool getGrayscale() const override { return m_grayscale; }
    uint32_t getColorMultiply() const override { return m_colorMultiply; }
    bool isVisible() const override { return m_visible; }
    uint32_t getChangeFlags() const override;
    // Non-finite numbers are ignored: they would poison every matrix below.
    void setLeft(float value) override;
    void setTop(float value) override;
    void setAlpha(float value) override;
    void setAnchorX(float value) override;
    void setAnchorY(float value) override;
    void setXScale(float value) override;
    void setYScale(float value) override;
    // Kept within (-360, 360): 370 becomes 10, -370 becomes -10.
    void setRotate(float degrees) override;
    void setReverseX(bool value) override;
    void setReverseY(bool value) override;
    void setClip(const TRectF& clip) override;
    void setLayerMode(int32_t mode) override;
    void setNegative(bool value) override;
    void setGrayscale(bool value) override;
    void setColorMultiply(uint32_t rgb) override;
    void setVisible(bool value) override;
    void addChangeFlags(uint32_t bits) override { m_changeFlags |= bits; }
    void addBoundingRect(TRectF& rect, const CMatrix2D& matrix, bool transformed) override;
    void addHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed) override;
    void clearDrawnFlags() override;

    // Overridable steps of the render protocol.
    virtual void applyLocalTransform(CMatrix2D& matrix) const;
    virtual void render(const CMatrix2D& parentMatrix, float parentAlpha, bool drawing);
    virtual void updateWorldMatrix();
    virtual void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) { }
    virtual void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) { }

    uint32_t getRawChangeFlags() const { return m_changeFlags; }
    uint32_t getDrawnFlags() const { return m_drawnFlags; }
    void addDrawnFlags(uint32_t bits) { m_drawnFlags |= bits; }
    const CMatrix2D& getWorldMatrix() const { return m_worldMatrix; }
    const CMatrix2D& getParentMatrix() const { return m_parentMatrix; }

protected:
    // Copies the properties of this object (not its flags or matrices).
    void copyPropertiesTo(CDisplayObject& other) const;
    // For subclasses that move themselves within a frame (dragging).
    CMatrix2D& worldMatrix() { return m_worldMatrix; }

private:
    // The content's corners under `matrix` plus the local transform.
    bool contentQuad(const CMatrix2D& matrix, bool transformed, TPointF (&quad)[4]) const;

    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_alpha = 1.0f;
    float m_anchorX = 0.0f;
    float m_anchorY = 0.0f;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_rotate = 0.0f;
    bool m_reverseX = false;
    bool m_reverseY = false;
    TRectF m_clip;
    int32_t m_layerMode = 0;
    bool m_negative = false;
    bool m_grayscale = false;
    uint32_t m_colorMultiply = 0;
    bool m_visible = true;
    uint32_t m_changeFlags = CHANGE_INITIAL;
    uint32_t m_drawnFlags = 0;
    CMatrix2D m_worldMatrix;
    CMatrix2D m_parentMatrix;
};

using DisplayObjectPtr = std::shared_ptr<IDisplayObject>;

} // namespace velnora
