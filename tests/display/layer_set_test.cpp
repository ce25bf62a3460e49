/*
 * Tests the ordering of child names and the two-page layer tree built from CLayerSet nodes, each
 * either a container or a leaf wrapping one CLayer. Structural calls such as setChild and writes
 * through getWritable land on a back page, while draw, getLeft and the other getters read the
 * front page until commit() moves the back page forward. The fixture owns a fake renderer, which
 * records every draw call, and a fake mouse. Its root is a container that tests fill by dotted
 * paths, commit, then draw through frame(). Most tests check the renderer's recorded draws or the
 * tree's lookups after such a sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/child_order.h"
#include "display/layer_set.h"
#include "display_fakes.h"

namespace velnora {
namespace {

using test::CFakeMouse;
using test::CFakeRenderer;
using test::makeSurface;

// The table pins the ordering childNameLess must give. Numeric names, including "" as 0 and
// negatives, sort by value and come before every non-numeric name, which then compare bytewise.
// Putting numbers first keeps the order transitive: "2" < "1a" and "10" < "1a" both hold, even
// though "10" < "2". The twenty-digit pair has to compare by value without overflowing a
// fixed-width integer.
TEST(ChildOrder, NumericNamesCompareAsIntegers)
{
    struct Case { const char* a; const char* b; bool less; };
    const Case cases[] = {
        { "-5", "2", true }, { "2", "10", true }, { "10", "2", false }, { "-1", "2", true },
        { "10", "2a", true },  // "2a" is not numeric: bytewise
        { "10", "1a", true },  // bytewise: '0' < 'a'
        { "", "-1", false }, { "", "1", true }, // "" is numeric 0
        { "ab", "abc", true }, { "abc", "ab", false }, { "b", "abc", false },
        { "-", "1", false },   // "-" alone is not numeric: after every number
        { "2", "1a", true },   // numbers first keeps the order transitive
        { "zz", "-3", false },
        { "99999999999999999999", "100000000000000000000", true }, // no overflow
        { "-10", "-9", true },
    };
    // The streamed pair names the failing case in the gtest message.
    for (const Case& c : cases)
        EXPECT_EQ(childNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    // Equal values stay distinct keys.
    EXPECT_NE(childNameLess("01", "1"), childNameLess("1", "01"));
}

// The fixture gives each test a fresh renderer, mouse and empty root container, so recorded draws
// never carry over between tests.
struct TreeFixture : ::testing::Test {
    std::shared_ptr<CFakeRenderer> renderer = std::make_shared<CFakeRenderer>();
    std::shared_ptr<CFakeMouse> mouse = std::make_shared<CFakeMouse>();
    // The root has no parent (nullptr) and no layer of its own, which makes it a container.
    std::shared_ptr<CLayerSet> root = std::make_shared<CLayerSet>(nullptr, renderer);

    // Builds a leaf: a CLayer with a w by h surface, wrapped in a CLayerSet so it can be bound
    // into the tree by name.
    std::shared_ptr<CLayerSet> imageNode(int32_t w = 10, int32_t h = 10)
    {
        auto layer = std::make_shared<CLayer>(renderer, mouse);
        layer->setSurface(makeSurface(w, h));
        return std::make_shared<CLayerSet>(nullptr, renderer, std::static_pointer_cast<ILayer>(layer));
    }
    // Lists the surfaces in the order the fake renderer received them, so tests can compare the
    // draw order against expected surfaces.
    std::vector<const ISurface*> drawnSurfaces()
    {
        std::vector<const ISurface*> out;
        for (const auto& d : renderer->draws)
            out.push_back(d.surface);
        return out;
    }
    // Clearing the drawn flags after the draw resets change tracking, so the next frame sees only
    // changes made after this one. Tests that count redraws depend on this order.
    void frame()
    {
        root->draw(CMatrix2D(), 1.0f);
        root->clearDrawnFlags();
    }
};

// The names are inserted unsorted. After commit the draw order must be -1, 2, 10, 1a: numbers by
// value, then the non-numeric name.
TEST_F(TreeFixture, ChildrenDrawInNameOrder)
{
    std::map<std::string, const ISurface*> surfaces;
    for (const char* name : { "10", "2", "-1", "1a" }) {
        auto node = imageNode();
        surfaces[name] = node->getSurface().get();
        root->setChild(name, node);
    }
    // Without this commit the children would exist only on the back page, and frame() would draw
    // nothing.
    root->commit();
    frame();
    EXPECT_EQ(drawnSurfaces(),
              (std::vector<const ISurface*> { surfaces["-1"], surfaces["2"], surfaces["10"], surfaces["1a"] }));
}

// A dotted path makes setChild create the missing "ui" and "ui.menu" containers before binding the
// leaf.
TEST_F(TreeFixture, SetChildCreatesMissingContainers)
{
    auto node = imageNode();
    root->setChild("ui.menu.button1", node);
    auto ui = root->findLayer("ui");
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->getKind(), CLayerSet::KIND_CONTAINER);
    EXPECT_EQ(root->findLayer("ui.menu.button1"), node);
    // A missing last segment under existing containers, and a missing first segment, both give
    // nullptr rather than creating anything.
    EXPECT_EQ(root->findLayer("ui.menu.nothing"), nullptr);
    EXPECT_EQ(root->findLayer("nothing.menu"), nullptr);
    // Nothing is created for a removal.
    root->setChild("other.x", nullptr);
    // A removal (nullptr) along a path that does not exist must not leave an empty "other"
    // container behind.
    EXPECT_EQ(root->findLayer("other"), nullptr);
}

// Binding under a leaf is refused: "bg.face" does not resolve, and the leaf's child map stays
// empty.
TEST_F(TreeFixture, LeavesHoldNoChildren)
{
    auto node = imageNode();
    root->setChild("bg", node);
    root->setChild("bg.face", imageNode());
    EXPECT_EQ(root->findLayer("bg.face"), nullptr);
    EXPECT_TRUE(node->getBackChildMap().empty());
}

// The loop appends kMaxDepth ".a" segments to "a", giving kMaxDepth + 1 segments. That one is
// refused, and no container is created for it either, so the root stays empty. The second path has
// exactly kMaxDepth segments and is accepted.
TEST_F(TreeFixture, OverlyDeepPathsAndSelfBindingAreRefused)
{
    std::string deep = "a";
    for (size_t i = 0; i < CLayerSet::kMaxDepth; ++i)
        deep += ".a";
    root->setChild(deep, imageNode());
    EXPECT_TRUE(root->getBackChildMap().empty());
    std::string deepest = "a";
    for (size_t i = 1; i < CLayerSet::kMaxDepth; ++i)
        deepest += ".a";
    root->setChild(deepest, imageNode());
    EXPECT_TRUE(root->findLayer(deepest));
    // Binding the root under itself would make a cycle, so the bind is refused.
    root->setChild("self", root);
    EXPECT_EQ(root->findLayer("self"), nullptr);
    EXPECT_EQ(root->findLayer(deep + ".b.c"), nullptr);
}

// Binding a second node to an existing name replaces the first. Binding nullptr removes it, and
// removing a name that is not there is a no-op.
TEST_F(TreeFixture, RemovingAndReplacing)
{
    auto a = imageNode();
    auto b = imageNode();
    root->setChild("x", a);
    root->setChild("x", b);
    EXPECT_EQ(root->findLayer("x"), b);
    root->setChild("missing", nullptr); // does nothing
    root->setChild("x", nullptr);
    EXPECT_EQ(root->findLayer("x"), nullptr);
}

// getWritable gives the back page's clone. The front page, which getLeft reads and frame() draws,
// keeps left 0 until the commit.
TEST_F(TreeFixture, TagWritesWaitForTheCommit)
{
    auto node = imageNode();
    root->setChild("bg", node);
    root->commit();
    node->getWritable()->setLeft(50);
    EXPECT_EQ(node->getLeft(), 0.0f) << "the screen shows the front page";
    EXPECT_EQ(node->getBackDisplayObject()->getLeft(), 50.0f);
    frame();
    EXPECT_EQ(renderer->draws.back().state.world.tx, 0.0f);
    // A second write goes to the same clone.
    auto writable = node->getWritable();
    // Repeated getWritable calls before a commit return the same clone, so several tag writes
    // accumulate in one back copy.
    writable->setTop(7);
    EXPECT_EQ(node->getWritable(), writable);
    root->commit();
    EXPECT_EQ(node->getLeft(), 50.0f);
    EXPECT_EQ(node->getTop(), 7.0f);
    // After the commit both pages are the same object again until the next getWritable.
    EXPECT_FALSE(node->hasSeparateBackPage());
    renderer->draws.clear();
    frame();
    EXPECT_EQ(renderer->draws.back().state.world.tx, 50.0f);
}

// Direct node setters are for per-frame movers such as tweens and drags. They change the front
// page and the pending back clone together, so the back clone's own top of 10 survives alongside
// left 30.
TEST_F(TreeFixture, NodeSettersActOnBothPagesAtOnce)
{
    auto node = imageNode();
    root->setChild("bg", node);
    root->commit();
    node->getWritable()->setTop(10);
    node->setLeft(30); // a tween or a drag
    EXPECT_EQ(node->getLeft(), 30.0f);
    EXPECT_EQ(node->getBackDisplayObject()->getLeft(), 30.0f);
    EXPECT_EQ(node->getBackDisplayObject()->getTop(), 10.0f);
    // The threshold is set the same way, so it still holds after the commit replaces the front
    // page with the back clone.
    node->setClickableThreshold(9);
    root->commit();
    EXPECT_EQ(node->getClickableThreshold(), 9);
}

// A drag moves the layer while a tag write (alpha 0.5) is pending on the back clone. The press
// lands at (5, 5) and the pointer moves to (25, 5), so left becomes 25 - 5 = 20. The commit must
// keep both the drag result and the pending alpha.
TEST_F(TreeFixture, DragMovesBothPages)
{
    auto node = imageNode();
    node->setDraggable(true);
    root->setChild("bg", node);
    root->commit();
    node->getWritable()->setAlpha(0.5f); // a pending tag write
    mouse->pos = { 5, 5 };
    mouse->pressed = mouse->down = true;
    root->update(CMatrix2D(), 1.0f);
    mouse->settle();
    mouse->pos = { 25, 5 };
    root->update(CMatrix2D(), 1.0f);
    EXPECT_EQ(node->getLeft(), 20.0f);
    root->commit();
    EXPECT_EQ(node->getLeft(), 20.0f) << "the drag survives the commit";
    EXPECT_EQ(node->getAlpha(), 0.5f);
}

// setChild copies the child map on the first write after a commit. The back map then holds 2
// entries and the front map 1, and both maps point at the same child objects. Drawing the front
// page issues only 1 draw.
TEST_F(TreeFixture, ChildMapCopyOnWriteSharesTheChildren)
{
    auto a = imageNode();
    root->setChild("a", a);
    root->commit();
    auto b = imageNode();
    root->setChild("b", b);
    EXPECT_EQ(root->getFrontChildMap().size(), 1u);
    EXPECT_EQ(root->getBackChildMap().size(), 2u);
    EXPECT_EQ(root->getBackChildMap().at("a"), a) << "shared, not copied";
    frame();
    EXPECT_EQ(renderer->draws.size(), 1u);
    root->commit();
    EXPECT_EQ(root->getFrontChildMap().size(), 2u);
}

// A commit on the root reaches a node two levels down, so the pending alpha on "chara.face"
// becomes visible.
TEST_F(TreeFixture, CommitReachesNestedNodes)
{
    auto face = imageNode();
    root->setChild("chara.face", face);
    root->commit();
    face->getWritable()->setAlpha(0.5f);
    root->commit();
    EXPECT_EQ(face->getAlpha(), 0.5f);
}

// drawBack renders the back page, which a transition needs: the pending left of 20 on "a" and the
// new child "b" both appear, in name order. Afterward the root reports that it is no longer
// drawing the back page.
TEST_F(TreeFixture, BackPageDrawsTheNextPicture)
{
    auto a = imageNode();
    root->setChild("a", a);
    root->commit();
    auto b = imageNode();
    root->setChild("b", b);
    a->getWritable()->setLeft(20);
    root->drawBack(CMatrix2D(), 1.0f);
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_EQ(renderer->draws[0].state.world.tx, 20.0f);
    EXPECT_EQ(renderer->draws[1].surface, b->getSurface().get());
    EXPECT_FALSE(root->isDrawingBackPage());
}

// The argument picks the page: false checks the front page and true checks the back page. A tag
// write marks only the back page as changed, and removing a child counts as a change to that
// page's picture.
TEST_F(TreeFixture, ChildChangesAreSeenPerPage)
{
    auto a = imageNode();
    root->setChild("a", a);
    root->commit();
    frame();
    EXPECT_FALSE(root->isChildChanged(false));
    EXPECT_FALSE(root->isPageChanged(true));
    a->getWritable()->setLeft(3);
    EXPECT_FALSE(root->isChildChanged(false));
    EXPECT_TRUE(root->isChildChanged(true));
    root->commit();
    frame();
    EXPECT_FALSE(root->isPageChanged(true));
    root->setChild("a", nullptr);
    EXPECT_TRUE(root->isPageChanged(true)) << "a removed child changes the picture";
}

// A container's clip only takes effect through an intermediate render. Without one, the child is
// drawn with no clip state.
TEST_F(TreeFixture, ContainerClipWithoutIntermediateRenderDoesNotClip)
{
    auto a = imageNode(100, 100);
    root->setChild("box.a", a);
    root->commit();
    root->findLayer("box")->setClip(TRectF(0, 0, 10, 10));
    frame();
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_FALSE(renderer->draws[0].state.hasClip());
}

// Trace: "a" spans (0, 0) to (10, 10), and "b" at (30, 5) spans to (40, 15). The union is 40 by
// 15, moved by the box's left of 100, giving (100, 0, 40, 15). Hit polygons are gathered per leaf,
// so there are 2.
TEST_F(TreeFixture, BoundingRectAndPolygonsOfAContainer)
{
    auto a = imageNode(10, 10);
    auto b = imageNode(10, 10);
    b->setLeft(30);
    b->setTop(5);
    root->setChild("box.a", a);
    root->setChild("box.b", b);
    auto box = root->findLayer("box");
    box->setLeft(100);
    root->commit();
    TRectF rect;
    box->addBoundingRect(rect, CMatrix2D(), false);
    EXPECT_EQ(rect, TRectF(100, 0, 40, 15));
    IDisplayObject::POLYGON_LIST polygons;
    box->addHitPolygons(polygons, CMatrix2D(), false);
    EXPECT_EQ(polygons.size(), 2u);
}

// With intermediate render on, the container draws its children into an offscreen target once,
// then draws that target as one picture. Later frames reuse the picture until a child or the
// container changes.
TEST_F(TreeFixture, IntermediateRenderRedrawsOnlyOnChange)
{
    auto a = imageNode(10, 10);
    a->setLeft(5);
    root->setChild("box.a", a);
    root->commit();
    auto box = root->findLayer("box");
    box->setIntermediateRender(true);
    ASSERT_TRUE(box->isIntermediateRender());
    frame();
    // The child into the offscreen surface, then the offscreen layer on screen.
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_NE(renderer->draws[0].target, nullptr);
    // The child's left of 5 is also the bounding rect's left edge, so inside the offscreen surface
    // the child sits at x 0. The picture itself is then placed at x 5.
    EXPECT_EQ(renderer->draws[0].state.world.tx, 0.0f) << "drawn relative to the bounding origin";
    EXPECT_EQ(renderer->draws[1].target, nullptr);
    EXPECT_EQ(renderer->draws[1].surface, renderer->draws[0].target);
    EXPECT_EQ(renderer->draws[1].state.world.tx, 5.0f);
    EXPECT_EQ(renderer->target, nullptr) << "render target restored";

    renderer->draws.clear();
    frame();
    EXPECT_EQ(renderer->draws.size(), 1u) << "nothing changed: only the cached picture";

    renderer->draws.clear();
    // A direct setter on the child, with no commit, is enough to invalidate the cached picture, so
    // the next frame draws 2 again.
    a->setAlpha(0.5f);
    frame();
    EXPECT_EQ(renderer->draws.size(), 2u);

    renderer->draws.clear();
    // A filter on the container forces a redraw, and the filter applies to the final draw of the
    // picture rather than to the children.
    box->setNegative(true);
    frame();
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_TRUE(renderer->draws[1].state.negative) << "filters of the container apply to the picture";
}

// A clip of (10, 20, 30, 40) sizes the offscreen surface at 30 by 40. Children are shifted by
// (-10, -20) into it, and the picture is drawn with a clip expressed in the surface's own
// coordinates, (0, 0, 30, 40).
TEST_F(TreeFixture, IntermediateRenderClipsToTheContainerClip)
{
    root->setChild("box.a", imageNode(100, 100));
    root->commit();
    auto box = root->findLayer("box");
    box->setClip(TRectF(10, 20, 30, 40));
    box->setIntermediateRender(true);
    frame();
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_EQ(renderer->draws[0].state.world.tx, -10.0f);
    EXPECT_EQ(renderer->draws[0].state.world.ty, -20.0f);
    EXPECT_EQ(renderer->draws[0].target->getWidth(), 30);
    EXPECT_EQ(renderer->draws[0].target->getHeight(), 40);
    EXPECT_EQ(renderer->draws[1].state.clip, TRectF(0, 0, 30, 40));
}

// When the offscreen surface cannot be created, the frame draws nothing for the container and the
// next frame tries again.
TEST_F(TreeFixture, IntermediateSurfaceFailureSkipsAndRetries)
{
    root->setChild("box.a", imageNode());
    root->commit();
    auto box = root->findLayer("box");
    box->setIntermediateRender(true);
    renderer->failSurfaces = true;
    frame();
    EXPECT_TRUE(renderer->draws.empty());
    renderer->failSurfaces = false;
    frame();
    EXPECT_EQ(renderer->draws.size(), 2u);
}

// After frame() the front page has a cached picture. Adding "b" gives the back page its own child
// map, so drawBack draws a and b into a separate surface and then its picture (3 draws), and the
// front page adds only its cached picture (1 draw).
TEST_F(TreeFixture, IntermediatePagesKeepTheirOwnPictures)
{
    auto a = imageNode();
    root->setChild("box.a", a);
    root->commit();
    auto box = root->findLayer("box");
    box->setIntermediateRender(true);
    frame();
    box->setChild("b", imageNode());
    renderer->draws.clear();
    // A transition frame: the back page into its own surface, then the front.
    root->drawBack(CMatrix2D(), 1.0f);
    root->draw(CMatrix2D(), 1.0f);
    root->clearDrawnFlags();
    ASSERT_EQ(renderer->draws.size(), 4u); // two children, back picture, front picture
    EXPECT_NE(renderer->draws[2].surface, renderer->draws[3].surface);
}

// A leaf ignores the request: only containers can render through an intermediate surface.
TEST_F(TreeFixture, IntermediateRenderOnlyForContainers)
{
    auto a = imageNode();
    a->setIntermediateRender(true);
    EXPECT_FALSE(a->isIntermediateRender());
}

// Both leaves cover (5, 5) and both get the click. "1" sorts before "2", so it is drawn first, and
// update delivers events in that same order.
TEST_F(TreeFixture, UpdateDeliversMouseEventsInChildOrder)
{
    std::vector<std::string> order;
    for (const char* name : { "2", "1" }) {
        auto node = imageNode();
        node->setEventHandler(ILayer::EVENT_CLICK, [&order, name] { order.push_back(name); });
        root->setChild(name, node);
    }
    root->commit();
    mouse->pos = { 5, 5 };
    mouse->decided = true;
    root->update(CMatrix2D(), 1.0f);
    EXPECT_EQ(order, (std::vector<std::string> { "1", "2" })) << "lowest drawn first";
}

// The handler unbinds and commits its own node during update. Resetting the test's pointer leaves
// the tree holding the last reference, so the update has to cope with the node being released
// mid-dispatch.
TEST_F(TreeFixture, HandlerRemovingItsOwnLayerIsSafe)
{
    auto node = imageNode();
    node->setEventHandler(ILayer::EVENT_CLICK, [&] { root->setChild("x", nullptr); root->commit(); });
    root->setChild("x", node);
    root->commit();
    node.reset();
    mouse->pos = { 5, 5 };
    mouse->decided = true;
    root->update(CMatrix2D(), 1.0f);
    EXPECT_EQ(root->findLayer("x"), nullptr);
}

// "b" exists only on the back page and is drawn only by drawBack. clearDrawnFlags must still reach
// it, as well as "a" on both pages.
TEST_F(TreeFixture, ClearDrawnFlagsReachesBothPages)
{
    auto a = imageNode();
    root->setChild("a", a);
    root->commit();
    auto b = imageNode();
    root->setChild("b", b); // only on the back page
    root->drawBack(CMatrix2D(), 1.0f);
    root->draw(CMatrix2D(), 1.0f);
    root->clearDrawnFlags();
    EXPECT_EQ(b->getChangeFlags(), 0u);
    EXPECT_EQ(a->getChangeFlags(), 0u);
}

} // namespace
} // namespace velnora
