/*
 * Tests whether a point lies in any of a display object's hit polygons, using an even-odd crossing
 * count. It first checks every edge with a collinearity test so that boundary points count as
 * hits.
 */
#include "display/hit_polygon.h"

#include <algorithm>
#include <cmath>

namespace velnora {

namespace {

bool onSegment(TPointF a, TPointF b, TPointF p)
{
    // Cross product of the edge and the point, computed in double. It is zero when the point is on
    // the edge's line.
    const double cross = static_cast<double>(b.x - a.x) * (p.y - a.y) - static_cast<double>(b.y - a.y) * (p.x - a.x);
    // The tolerance grows with the edge's Manhattan length and has a minimum of 1.
    const double scale = std::max(1.0, std::fabs(static_cast<double>(b.x - a.x)) + std::fabs(static_cast<double>(b.y - a.y)));
    if (std::fabs(cross) > 1e-6 * scale)
        return false;
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y)
        && p.y <= std::max(a.y, b.y);
}

} // namespace

bool isPointInPolygon(const IDisplayObject::POLYGON& polygon, TPointF p)
{
    const size_t n = polygon.size();
    if (n == 0)
        return false;
    if (n == 1)
        return polygon[0] == p;
    // Even-odd crossing count; works whether or not the polygon is closed.
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TPointF a = polygon[j];
        const TPointF b = polygon[i];
        if (onSegment(a, b, p))
            return true;
        // This half-open test skips horizontal edges and counts a vertex shared by two edges only
        // once. It also guarantees a.y differs from b.y in the division below.
        if ((b.y > p.y) != (a.y > p.y)) {
            const double x = b.x + static_cast<double>(p.y - b.y) * (a.x - b.x) / (a.y - b.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}

bool isPointInPolygons(const IDisplayObject::POLYGON_LIST& polygons, TPointF p)
{
    return std::any_of(polygons.begin(), polygons.end(),
                       [p](const IDisplayObject::POLYGON& poly) { return isPointInPolygon(poly, p); });
}

} // namespace velnora
