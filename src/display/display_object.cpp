/*
 * Implements the base display node: setters that reject non-finite numbers and unchanged values
 * and record which kind of change happened, a render pass shared by update and draw that rebuilds
 * the cached world matrix only when the transform changed, and geometry helpers for bounds and hit
 * polygons built from the same content corners. Change flags accumulate until clearDrawnFlags
 * removes the bits that the last pass recorded as drawn. Subclasses supply the size and the
 * prepareContent and drawContent steps.
 */
#include "display/display_object.h"

#include <cmath>

namespace velnora {

namespace {

// Sets `field` and the change bits when the value is new.
template <class T>
bool assign(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// An empty rect restarts at the point as a 1 by 1 rect; otherwise only the edges the point lies
// beyond are moved.
void extend(TRectF& rect, TPointF p)
{
    if (rect.width <= 0.0f || rect.height <= 0.0f) {
        rect = TRectF(p.x, p.y, 1.0f, 1.0f);
        return;
    }
    if (p.x < rect.left)
        rect.setLeft(p.x);
    if (p.x > rect.right)
        rect.setRight(p.x);
    if (p.y < rect.top)
        rect.setTop(p.y);
    if (p.y > rect.bottom)
        rect.setBottom(p.y);
}

constexpr uint32_t kTransformAndContent = CHANGE_TRANSFORM | CHANGE_CONTENT;

} // namespace

std::shared_ptr<IDisplayObject> CDisplayObject::clone(bool copyProperties)
{
    auto copy = std::make_shared<CDisplayObject>();
    if (copyProperties)
        copyPropertiesTo(*copy);
    return copy;
}

void CDisplayObject::copyPropertiesTo(CDisplayObject& o) const
{
    o.m_left = m_left;
    o.m_top = m_top;
    o.m_alpha = m_alpha;
    o.m_anchorX = m_anchorX;
    o.m_anchorY = m_anchorY;
    o.m_xscale = m_xscale;
    o.m_yscale = m_yscale;
    o.m_rotate = m_rotate;
    o.m_reverseX = m_reverseX;
    o.m_reverseY = m_reverseY;
    o.m_clip = m_clip;
    o.m_layerMode = m_layerMode;
    o.m_negative = m_negative;
    o.m_grayscale = m_grayscale;
    o.m_colorMultiply = m_colorMultiply;
    o.m_visible = m_visible;
    // The copy has never been drawn, so it gets the initial bits plus those for properties that
    // need separate handling. Transform bits are left out because the copy's matrices are not
    // copied.
    o.m_changeFlags |= CHANGE_INITIAL | CHANGE_ALPHA | CHANGE_LAYERMODE | CHANGE_VISIBILITY;
    // Mirrors setLayerMode, which also flags the colour key for mode 3.
    if (m_layerMode == 3)
        o.m_changeFlags |= CHANGE_COLORKEY;
}

void CDisplayObject::update(const CMatrix2D& parentMatrix, float parentAlpha)
{
    render(parentMatrix, parentAlpha, false);
}

void CDisplayObject::draw(const CMatrix2D& parentMatrix, float parentAlpha)
{
    render(parentMatrix, parentAlpha, true);
}

uint32_t CDisplayObject::getChangeFlags() const
{
    // A content change nobody can see needs no frame. Hidden objects count as
    // well as transparent ones: their content bit stays pending until they are
    // drawn, which would otherwise keep power saving awake.
    if ((getAlpha() == 0.0f || !isVisible()) && m_changeFlags == CHANGE_CONTENT)
        return 0;
    return m_changeFlags;
}

void CDisplayObject::setLeft(float value)
{
    if (std::isfinite(value) && assign(m_left, value))
        m_changeFlags |= CHANGE_TRANSFORM;
}

void CDisplayObject::setTop(float value)
{
    if (std::isfinite(value) && assign(m_top, value))
        m_changeFlags |= CHANGE_TRANSFORM;
}

void CDisplayObject::setAlpha(float value)
{
    if (std::isfinite(value) && assign(m_alpha, value))
        m_changeFlags |= CHANGE_ALPHA;
}

void CDisplayObject::setAnchorX(float value)
{
    if (std::isfinite(value) && assign(m_anchorX, value))
        m_changeFlags |= CHANGE_TRANSFORM;
}

void CDisplayObject::setAnchorY(float value)
{
    if (std::isfinite(value) && assign(m_anchorY, value))
        m_changeFlags |= CHANGE_TRANSFORM;
}

void CDisplayObject::setXScale(float value)
{
    if (std::isfinite(value) && assign(m_xscale, value))
        m_changeFlags |= kTransformAndContent;
}

void CDisplayObject::setYScale(float value)
{
    if (std::isfinite(value) && assign(m_yscale, value))
        m_changeFlags |= kTransformAndContent;
}

void CDisplayObject::setRotate(float degrees)
{
    // The comparison happens after fmod, so setting 370 on an object already at 10 is no change
    // and sets no flag.
    if (std::isfinite(degrees) && assign(m_rotate, std::fmod(degrees, 360.0f)))
        m_changeFlags |= kTransformAndContent;
}

void CDisplayObject::setReverseX(bool value)
{
    if (assign(m_reverseX, value))
        m_changeFlags |= kTransformAndContent;
}

void CDisplayObject::setReverseY(bool value)
{
    if (assign(m_reverseY, value))
        m_changeFlags |= kTransformAndContent;
}

void CDisplayObject::setClip(const TRectF& clip)
{
    // Every one of the four fields must be finite; a single NaN rejects the whole rect.
    const bool finite = std::isfinite(clip.left) && std::isfinite(clip.top) && std::isfinite(clip.width)
        && std::isfinite(clip.height);
    if (finite && assign(m_clip, clip))
        m_changeFlags |= CHANGE_CONTENT;
}

void CDisplayObject::setLayerMode(int32_t mode)
{
    if (!assign(m_layerMode, mode))
        return;
    m_changeFlags |= CHANGE_LAYERMODE;
    if (mode == 3)
        m_changeFlags |= CHANGE_COLORKEY;
}

void CDisplayObject::setNegative(bool value)
{
    if (assign(m_negative, value))
        m_changeFlags |= CHANGE_CONTENT;
}

void CDisplayObject::setGrayscale(bool value)
{
    if (assign(m_grayscale, value))
        m_changeFlags |= CHANGE_CONTENT;
}

void CDisplayObject::setColorMultiply(uint32_t rgb)
{
    if (assign(m_colorMultiply, rgb))
        m_changeFlags |= CHANGE_CONTENT;
}

void CDisplayObject::setVisible(bool value)
{
    if (assign(m_visible, value))
        m_changeFlags |= CHANGE_VISIBILITY;
}

void CDisplayObject::applyLocalTransform(CMatrix2D& m) const
{
    // The two anchor translations surround the rotation, scale and mirroring, so those act about
    // the anchor point while left and top move the result.
    m.translate(m_left, m_top);
    m.translate(m_anchorX, m_anchorY);
    m.rotate(m_rotate);
    m.scale(m_xscale, m_yscale);
    if (m_reverseX)
        m.mirrorX();
    if (m_reverseY)
        m.mirrorY();
    m.translate(-m_anchorX, -m_anchorY);
}

void CDisplayObject::updateWorldMatrix()
{
    m_worldMatrix = m_parentMatrix;
    applyLocalTransform(m_worldMatrix);
    m_drawnFlags |= DRAWN_MATRIX;
}

void CDisplayObject::render(const CMatrix2D& parentMatrix, float parentAlpha, bool drawing)
{
    // A scale of 0 or below hides the object; mirroring is reversex/reversey.
    if (!(m_xscale > 0.0f) || !(m_yscale > 0.0f))
        return;
    // This is a local copy. The stored change flags are only cleared through clearDrawnFlags, so a
    // bit stays pending even after this pass uses it.
    uint32_t flags = m_changeFlags;
    if (parentMatrix.differsFrom(m_parentMatrix)) {
        // A parent that only moved changes the placement. A parent that was rotated or scaled
        // changes how the content rasterises, so the content bit is added too.
        flags |= parentMatrix.differsOnlyInTranslation(m_parentMatrix) ? CHANGE_TRANSFORM : kTransformAndContent;
        m_parentMatrix = parentMatrix;
    }
    if (flags & CHANGE_TRANSFORM)
        updateWorldMatrix();
    // Visited is marked before the visibility test, so hidden objects still count as visited. An
    // object with a scale of 0 or below returns earlier and is never marked.
    m_drawnFlags |= DRAWN_VISITED;
    if (!m_visible)
        return;
    const float alpha = m_alpha * parentAlpha;
    // The update pass hands preparation every visible object, even fully transparent ones. Only
    // the draw pass skips content whose alpha is below epsilon.
    if (!drawing) {
        prepareContent(m_worldMatrix, alpha, flags);
        return;
    }
    if (alpha >= CMatrix2D::kEpsilon) {
        drawContent(m_worldMatrix, alpha, flags);
        m_drawnFlags |= DRAWN_CONTENT;
    }
    // The attempt bits are set even when the alpha was too small to draw anything.
    m_drawnFlags |= DRAWN_ATTEMPT | DRAWN_ATTEMPT_MODE;
}

bool CDisplayObject::contentQuad(const CMatrix2D& matrix, bool transformed, TPointF (&quad)[4]) const
{
    const float w = getWidth();
    const float h = getHeight();
    // A zero-size object has no corners, so it adds neither bounds nor hit polygons.
    if (w == 0.0f || h == 0.0f)
        return false;
    CMatrix2D m = matrix;
    if (!transformed)
        applyLocalTransform(m);
    // Corners are inclusive pixel positions, matching getRight. A width of 10 spans x from 0 to 9.
    quad[0] = m.transform(0.0f, 0.0f);
    quad[1] = m.transform(w - 1.0f, 0.0f);
    quad[2] = m.transform(w - 1.0f, h - 1.0f);
    quad[3] = m.transform(0.0f, h - 1.0f);
    return true;
}

void CDisplayObject::addBoundingRect(TRectF& rect, const CMatrix2D& matrix, bool transformed)
{
    TPointF quad[4];
    if (!contentQuad(matrix, transformed, quad))
        return;
    for (const TPointF& p : quad)
        extend(rect, p);
}

void CDisplayObject::addHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed)
{
    TPointF quad[4];
    if (!contentQuad(matrix, transformed, quad))
        return;
    // The first corner is repeated at the end to close the polygon.
    list.push_back({ quad[0], quad[1], quad[2], quad[3], quad[0] });
}

void CDisplayObject::clearDrawnFlags()
{
    // Only the change bits that this frame recorded as drawn are cleared. The drawn bits then
    // start empty for the next frame.
    m_changeFlags &= ~m_drawnFlags;
    m_drawnFlags = 0;
}

} // namespace velnora
