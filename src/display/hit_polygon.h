#pragma once
// Point-in-polygon tests over the hit polygons of display objects. A point on
// an edge counts as inside, so adjacent quads leave no gap between them.
#include "display/display_object.h"

namespace velnora {

bool isPointInPolygon(const IDisplayObject::POLYGON& polygon, TPointF point);
bool isPointInPolygons(const IDisplayObject::POLYGON_LIST& polygons, TPointF point);

} // namespace velnora
