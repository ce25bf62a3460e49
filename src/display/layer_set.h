#pragma once
// A node of the named display tree. Each node holds two pages: the front page
// that is on screen and the back page that script writes go to. Writes clone
// the front side into the back once per commit cycle (the clone shares the
// children); commit makes the back page the front.
//
// Sections: construction and pages; ILayer forwarding; IDisplayObject
// forwarding; tree operations; children (layer_set_children.cpp);
// intermediate render (layer_set_intermediate.cpp).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "display/child_order.h"
#include "display/display_object.h"
#include "display/layer.h"

namespace velnora {

class CStage;

class CLayerSet : public ILayer, public IDisplayObject, public std::enable_shared_from_this<CLayerSet> {
public:
    enum KIND : int32_t {
        KIND_CONTAINER = 0,
        KIND_OBJECT = 1, // wraps one display object
        KIND_LAYER = 2,  // wraps one image layer
    };
    using CHILD_MAP = std::map<std::string, std::shared_ptr<CLayerSet>, CChildNameLess>;
    // Deeper paths are refused: every walk of the tree recurses per level.
    static constexpr size_t kMaxDepth = 256;

    // The display object of a container: its content is the set's children.
    class CPropertyHolder : public CDisplayObject {
    public:
        explicit CPropertyHolder(CLayerSet* set) : m_set(set) { }
        std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
        // A holder with this one's properties for another set.
        std::shared_ptr<CPropertyHolder> cloneFor(CLayerSet* set) const;
        void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
        void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
        void addBoundingRect(TRectF& rect, const CMatrix2D& matrix, bool transformed) override;
        void addHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed) override;

    private:
        CLayerSet* m_set;
    };

    // A container.
    CLayerSet(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer);
    // A wrapper of one display object.
    CLayerSet(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IDisplayObject> object);
    // A wrapper of one image layer; `layer` must also be a display object.
    CLayerSet(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<ILayer> layer);
    ~CLayerSet() override = default;
    CLayerSet(const CLayerSet&) = delete;
    CLayerSet& operator=(const CLayerSet&) = delete;

    // ILayer: a wrapped image layer's, getters from the front page, setters
    // on both pages; nothing for other kinds.
    std::shared_ptr<ISurface> getSurface() const override;
    std::shared_ptr<ISurface> getMask() const override;
    uint32_t getColorKey() const override;
    MASK_TRANSITION getMaskTransition() const override;
    int32_t getClickableThreshold() const override;
    bool isDraggable() const override;
    TRectF getDragArea() const override;
    EVENT_HANDLER getEventHandler(int32_t kind) const override;
    bool isEventEnabled(int32_t kind) const override;
    void setSurface(std::shared_ptr<ISurface> surface) override;
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setColorKey(uint32_t rgb) override;
    void setMaskTransition(int32_t vague, int32_t step) override;
    void setClickableThreshold(int32_t threshold) override;
    void setDraggable(bool draggable) override;
    void setDragArea(const TRectF& area) override;
    void setEventHandler(int32_t kind, EVENT_HANDLER handler) override;
    void setEventEnabled(int32_t kind, bool enabled) override;
    void beginDrag() override;

    // IDisplayObject: the front page; setters reach the back page too, which
    // is how tweens, animations and drags act on screen at once.
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;
    float getLeft() const override { return front().getLeft(); }
    float getTop() const override { return front().getTop(); }
    float getRight() const override { return front().getRight(); }
    float getBottom() const override { return front().getBottom(); }
    float getWidth() const override { return front().getWidth(); }
    float getHeight() const override { return front().getHeight(); }
    float getAlpha() const override { return front().getAlpha(); }
    float getAnchorX() const override { return front().getAnchorX(); }
    float getAnchorY() const override { return front().getAnchorY(); }
    float getXScale() const override { return front().getXScale(); }
    float getYScale() const override { return front().getYScale(); }
    float getRotate() const override { return front().getRotate(); }
    bool getReverseX() const override { return front().getReverseX(); }
    bool getReverseY() const override { return front().getReverseY(); }
    TRectF getClip() const override { return front().getClip(); }
    int32_t getLayerMode() const override { return front().getLayerMode(); }
    bool getNegative() const override { return front().getNegative(); }
    bool getGrayscale() const override { return front().getGrayscale(); }
    uint32_t getColorMultiply() const override { return front().getColorMultiply(); }
    bool isVisible() const override { return front().isVisible(); }
    uint32_t getChangeFlags() const override { return front().getChangeFlags(); }
    void setLeft(float value) override;
    void setTop(float value) override;
    void setAlpha(float value) override;
    void setAnchorX(float value) override;
    void setAnchorY(float value) override;
    void setXScale(float value) override;
    void setYScale(float value) override;
    void setRotate(float degrees) override;
    void setReverseX(bool value) override;
    void setReverseY(bool value) override;
    void setClip(const TRectF& clip) override;
    void setLayerMode(int32_t mode) override;
    void setNegative(bool value) override;
    void setGrayscale(bool value) override;
    void setColorMultiply(uint32_t rgb) override;
    void setVisible(bool value) override;
    void addChangeFlags(uint32_t bits) override;
    void addBoundingRect(TRectF& rect, const CMatrix2D& matrix, bool transformed) override;
    void addHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed) override;
    // Both pages, recursively through both child maps.
    void clearDrawnFlags() override;

    virtual void updateBack(const CMatrix2D& parentMatrix, float parentAlpha);
    virtual void drawBack(const CMatrix2D& parentMatrix, float parentAlpha);
    virtual int32_t getKind() const { return m_kind; }
    virtual std::shared_ptr<IDisplayObject> getBackDisplayObject() const { return m_objects[m_back]; }
    // The back page's object, cloned from the front once per commit cycle.
    virtual std::shared_ptr<IDisplayObject> getWritable();
    // A dotted path of child names on the back page; null when a name is
    // missing or the path runs through a leaf.
    virtual std::shared_ptr<CLayerSet> findLayer(std::string_view path);
    virtual const CHILD_MAP& getFrontChildMap() const { return m_children[m_frontChildren]; }
    virtual const CHILD_MAP& getBackChildMap() const { return m_children[m_backChildren]; }
    // Any child of the chosen page reports change flags, a changed list of
    // children, or (recursively) a changed child.
    virtual bool isChildChanged(bool backPage) const;
    // Binds, replaces or (with null) removes the node at `path` on the back
    // page, creating missing containers on the way when binding. A path of
    // more than kMaxDepth names changes nothing.
    virtual void setChild(std::string_view path, std::shared_ptr<CLayerSet> layer);
    // Containers only.
    virtual void setIntermediateRender(bool on);
    virtual void setIntermediateFormat(int32_t format);
    virtual void addBoundingRectBack(TRectF& rect, const CMatrix2D& matrix, bool transformed);
    virtual void addHitPolygonsBack(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed);
    // Makes the back page the front, recursively.
    virtual void commit();
    virtual void updateChildren(const CMatrix2D& world, float alpha);
    virtual void drawChildren(const CMatrix2D& world, float alpha);
    virtual void addChildrenBoundingRects(TRectF& rect, const CMatrix2D& matrix);
    virtual void addChildrenHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix);
    // The empty container setChild creates on the way; subclasses make their own.
    virtual std::shared_ptr<CLayerSet> newContainer();
    // Kinds 1 and 2 hold no children.
    virtual bool isLeaf() const { return m_kind != KIND_CONTAINER; }

    std::shared_ptr<IDisplayObject> getFrontDisplayObject() const { return m_objects[m_front]; }
    std::shared_ptr<ILayer> getFrontLayer() const { return m_layers[m_front]; }
    // The object whose change flags say whether the next picture differs,
    // the back page's, and any change in the tree below.
    bool isPageChanged(bool backPage) const;
    bool isIntermediateRender() const { return m_intermediate[0] != nullptr; }
    int32_t getIntermediateFormat() const { return m_intermediateFormat; }
    void setIntermediateMask(std::shared_ptr<ISurface> mask);
    bool isDrawingBackPage() const { return m_drawingBack; }
    bool hasSeparateBackPage() const { return m_front != m_back; }
    CStage* getOwner() const { return m_owner; }
    const std::shared_ptr<IGraphicsRenderer>& getRenderer() const { return m_renderer; }

protected:
    const IDisplayObject& front() const { return *m_objects[m_front]; }
    // Calls `op` on the front page's object and on the back page's when separate.
    template <class OP>
    void forBothPages(OP op)
    {
        op(*m_objects[m_front]);
        if (m_back != m_front)
            op(*m_objects[m_back]);
    }
    template <class OP>
    void forBothLayers(OP op)
    {
        if (m_kind != KIND_LAYER)
            return;
        op(*m_layers[m_front]);
        if (m_back != m_front)
            op(*m_layers[m_back]);
    }
    CHILD_MAP& writableChildMap();

private:
    enum PENDING : uint32_t { PENDING_FRONT = 0x01, PENDING_BACK = 0x02 };

    const CHILD_MAP& activeChildMap() const { return m_drawingBack ? getBackChildMap() : getFrontChildMap(); }
    void drawIntermediate(const CMatrix2D& world, float alpha);
    bool intermediateNeedsRedraw(bool backPage) const;
    bool renderIntermediateSurface(ILayer& layer, bool backPage);
    void configureIntermediateLayer(ILayer& layer, IDisplayObject& target, TPointF origin, TPointF size);
    void createIntermediateLayers();
    // Makes a drag of the wrapped layer move both pages.
    void listenToMoves(const std::shared_ptr<ILayer>& layer);

    CStage* m_owner;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    int32_t m_kind;
    std::array<std::shared_ptr<IDisplayObject>, 2> m_objects;
    std::array<std::shared_ptr<ILayer>, 2> m_layers;
    std::array<CHILD_MAP, 2> m_children;
    int32_t m_front = 0;
    int32_t m_back = 0;
    int32_t m_frontChildren = 0;
    int32_t m_backChildren = 0;
    // [0] front, [1] back: one layer and offscreen surface per page, so
    // drawing one page never overwrites the other's picture.
    std::array<std::shared_ptr<ILayer>, 2> m_intermediate;
    int32_t m_intermediateFormat = ISurface::FORMAT_A8R8G8B8;
    std::shared_ptr<ISurface> m_intermediateMask;
    uint32_t m_pending = 0;
    bool m_drawingBack = false;
    // The list of children changed since the last frame (either page).
    bool m_childListChanged = false;
    // Expires with the node: layers that outlive it stop calling back.
    std::shared_ptr<CLayerSet*> m_alive = std::make_shared<CLayerSet*>(this);
};

using LayerSetPtr = std::shared_ptr<CLayerSet>;

} // namespace velnora
