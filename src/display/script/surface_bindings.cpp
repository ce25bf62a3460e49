/*
 * Owns a list of surface-cache bindings and gives each back to the surface manager when it is
 * dropped or when the object is destroyed. The manager is held weakly, so bindings never keep it
 * alive, and a binding outliving the manager is simply discarded.
 */
#include "display/script/surface_bindings.h"

#include <algorithm>

#include "gfx/manager/surface_manager.h"

namespace velnora {

CSurfaceBindings::CSurfaceBindings(std::weak_ptr<CSurfaceManager> manager)
    : m_manager(std::move(manager))
{
}

CSurfaceBindings::~CSurfaceBindings()
{
    // The manager may already be gone at shutdown; then there is nothing to give back.
    if (std::shared_ptr<CSurfaceManager> manager = m_manager.lock())
        for (const SurfacePtr& surface : m_surfaces)
            manager->release(surface);
}

// The same surface may be adopted more than once; each entry counts as one binding, and drop
// removes one entry at a time.
void CSurfaceBindings::adopt(SurfacePtr surface)
{
    if (surface)
        m_surfaces.push_back(std::move(surface));
}

bool CSurfaceBindings::drop(const SurfacePtr& surface)
{
    auto found = std::find(m_surfaces.begin(), m_surfaces.end(), surface);
    // Only the first matching entry is erased and released once, so a surface adopted twice needs
    // two drops.
    if (!surface || found == m_surfaces.end())
        return false;
    m_surfaces.erase(found);
    if (std::shared_ptr<CSurfaceManager> manager = m_manager.lock())
        manager->release(surface);
    return true;
}

// Emptying `other` leaves its destructor nothing to release; the moved bindings are given back
// when this object goes.
void CSurfaceBindings::takeAll(CSurfaceBindings& other)
{
    for (SurfacePtr& surface : other.m_surfaces)
        m_surfaces.push_back(std::move(surface));
    other.m_surfaces.clear();
}

} // namespace velnora
