#pragma once
// The surface-cache bindings a script layer's pictures hold. Clones of the
// layer (the two pages, copy-on-write) share one set, so the pictures go
// back to the cache when the last of them is gone, not while a page still
// shows them.
#include <memory>
#include <vector>

#include "gfx/surface.h"

namespace velnora {

class CSurfaceManager;

class CSurfaceBindings {
public:
    explicit CSurfaceBindings(std::weak_ptr<CSurfaceManager> manager);
    ~CSurfaceBindings();
    CSurfaceBindings(const CSurfaceBindings&) = delete;
    CSurfaceBindings& operator=(const CSurfaceBindings&) = delete;

    // Takes over one binding of `surface` (null is ignored).
    void adopt(SurfacePtr surface);
    // Gives back one binding of `surface` now; false when none was held.
    bool drop(const SurfacePtr& surface);
    // Moves every binding of `other` here.
    void takeAll(CSurfaceBindings& other);
    size_t size() const { return m_surfaces.size(); }

private:
    std::weak_ptr<CSurfaceManager> m_manager;
    std::vector<SurfacePtr> m_surfaces;
};

} // namespace velnora
