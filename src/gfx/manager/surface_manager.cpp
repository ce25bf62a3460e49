/*
 * Keeps one surface per name: bound with a count, cached after release, or waiting in a queue
 * served by one loader thread. getSurface first reuses a bound or cached surface. Otherwise it
 * waits for a pending load of the name, loads it on the calling thread, or queues an empty surface
 * for the loader. The loader decodes outside the mutex and binds the result unless the entry was
 * cancelled. All maps, the queue and m_totalBytes, which counts bound and cached surfaces, are
 * shared under m_mutex. m_workQueued wakes the loader and m_loadFinished wakes synchronous
 * waiters.
 */
#include "gfx/manager/surface_manager.h"

#include <algorithm>

namespace velnora {

CSurfaceManager::CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders,
                                 uint64_t cacheLimit)
    : m_renderer(std::move(renderer)), m_loaders(std::move(loaders)), m_cacheLimit(cacheLimit)
{
    // The loader runs from construction on; the destructor stops and joins it.
    startLoader();
}

CSurfaceManager::~CSurfaceManager()
{
    stopLoader();
}

SurfacePtr CSurfaceManager::bindSurface(std::string_view name)
{
    return getSurface(name, false);
}

SurfacePtr CSurfaceManager::takeBoundOrCached(const std::string& name)
{
    if (auto bound = m_bound.find(name); bound != m_bound.end()) {
        // A further binding of an already bound surface only raises its count.
        ++m_bindCount[bound->second];
        return bound->second;
    }
    auto cached = m_cache.find(name);
    if (cached == m_cache.end())
        return nullptr;
    // A cached surface returns to bound with count 1, and its bytes stay in m_totalBytes.
    SurfacePtr surface = cached->second;
    m_cache.erase(cached);
    m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
    m_bound[name] = surface;
    m_nameOf[surface] = name;
    m_bindCount[surface] = 1;
    return surface;
}

std::deque<CSurfaceManager::QueueEntry>::iterator CSurfaceManager::findQueued(const std::string& name)
{
    return std::find_if(m_queue.begin(), m_queue.end(), [&](const QueueEntry& e) { return e.first == name; });
}

SurfacePtr CSurfaceManager::getSurface(std::string_view view, bool asynchronous)
{
    const std::string name(view);
    Lock lock(m_mutex);
    for (;;) {
        if (SurfacePtr surface = takeBoundOrCached(name))
            return surface;
        // Drops the oldest cached surfaces while the total is over the limit.
        trimLocked();
        // A cancelled current entry counts as gone, so a new request for the name does not wait on
        // it.
        const bool decoding = m_hasCurrent && !m_currentCancelled && m_current.first == name;
        auto queued = findQueued(name);
        if (!decoding && queued == m_queue.end())
            break;
        // An asynchronous caller never waits and never queues a name twice.
        if (asynchronous)
            return nullptr;
        if (!m_running && !decoding) {
            // queued is valid here, because the checks above ruled out both decoding and the end
            // of the queue.
            m_queue.erase(queued); // nobody would load it: do it here
            break;
        }
        // A waiting synchronous caller moves its entry to the front so that the loader takes it
        // next.
        if (!decoding && queued != m_queue.begin()) {
            QueueEntry entry = std::move(*queued);
            m_queue.erase(queued);
            m_queue.push_front(std::move(entry));
        }
        // Woken after every finished load, cancellation or loader stop; the loop then checks the
        // maps again.
        m_loadFinished.wait(lock);
    }
    if (!asynchronous)
        return loadNow(name);
    // An asynchronous request queues an empty surface created now and returns null; the loader
    // fills the surface later.
    SurfacePtr surface = m_renderer ? m_renderer->createSurface() : nullptr;
    if (surface) {
        m_queue.emplace_back(name, std::move(surface));
        m_workQueued.notify_one();
    }
    return nullptr;
}

// With the mutex held; only the main thread loads synchronously.
SurfacePtr CSurfaceManager::loadNow(const std::string& name)
{
    SurfacePtr surface = m_renderer ? m_renderer->createSurface() : nullptr;
    if (!surface || !m_loaders || m_loaders->loadByName(*surface, name))
        return nullptr;
    bindNew(name, surface);
    return surface;
}

void CSurfaceManager::bindNew(const std::string& name, const SurfacePtr& surface)
{
    m_bound[name] = surface;
    m_nameOf[surface] = name;
    m_bindCount[surface] = 1;
    // The byte total grows only here, when a surface is first bound.
    m_totalBytes += surface->getByteSize();
}

void CSurfaceManager::unbind(std::string_view view)
{
    const std::string name(view);
    Lock lock(m_mutex);
    // A queued name has no binding yet, so removing the entry is all that is needed.
    if (auto queued = findQueued(name); queued != m_queue.end()) {
        m_queue.erase(queued);
        m_loadFinished.notify_all();
        return;
    }
    if (m_hasCurrent && !m_currentCancelled && m_current.first == name) {
        m_currentCancelled = true; // its result is dropped when the decode ends
        m_loadFinished.notify_all();
        return;
    }
    auto bound = m_bound.find(name);
    if (bound == m_bound.end())
        return;
    const SurfacePtr surface = bound->second;
    // release takes the mutex itself, so the lock is dropped first.
    lock.unlock();
    release(surface);
}

void CSurfaceManager::release(const SurfacePtr& surface)
{
    Lock lock(m_mutex);
    auto count = m_bindCount.find(surface);
    if (!surface || count == m_bindCount.end())
        return;
    if (--count->second > 0)
        return;
    const std::string name = m_nameOf[surface];
    // Over the limit, the surface is dropped and its bytes leave the total; otherwise it joins the
    // end of the cache order. With a limit of 0, any release while the total is above zero drops
    // the surface.
    if (m_totalBytes > m_cacheLimit) {
        m_totalBytes -= surface->getByteSize();
    } else {
        m_cache[name] = surface;
        m_cacheOrder.push_back(name);
    }
    m_bound.erase(name);
    m_nameOf.erase(surface);
    m_bindCount.erase(count);
}

void CSurfaceManager::dropCached(const std::string& name)
{
    auto cached = m_cache.find(name);
    if (cached == m_cache.end())
        return;
    m_totalBytes -= cached->second->getByteSize();
    m_cache.erase(cached);
    m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
}

void CSurfaceManager::forgetName(std::string_view name)
{
    Lock lock(m_mutex);
    dropCached(std::string(name));
}

void CSurfaceManager::forgetSurface(const SurfacePtr& surface)
{
    Lock lock(m_mutex);
    // Only cached surfaces are searched; bound ones are unaffected.
    auto it = std::find_if(m_cache.begin(), m_cache.end(), [&](const auto& e) { return e.second == surface; });
    if (it != m_cache.end())
        dropCached(std::string(it->first));
}

void CSurfaceManager::clearCache()
{
    Lock lock(m_mutex);
    while (!m_cacheOrder.empty())
        dropCached(std::string(m_cacheOrder.front()));
}

void CSurfaceManager::trimCache()
{
    Lock lock(m_mutex);
    trimLocked();
}

void CSurfaceManager::trimLocked()
{
    while (m_totalBytes > m_cacheLimit && !m_cacheOrder.empty())
        dropCached(std::string(m_cacheOrder.front()));
}

void CSurfaceManager::startLoader()
{
    Lock lock(m_mutex);
    if (m_running)
        return;
    m_stop = false;
    m_running = true;
    m_thread = std::thread(&CSurfaceManager::loaderMain, this);
}

void CSurfaceManager::stopLoader()
{
    {
        Lock lock(m_mutex);
        if (!m_running)
            return;
        m_stop = true;
        m_workQueued.notify_all();
    }
    // Joined with the mutex released, because the loader must take it to see m_stop and return.
    m_thread.join();
    Lock lock(m_mutex);
    m_running = false;
    m_loadFinished.notify_all(); // synchronous waiters now load for themselves
}

void CSurfaceManager::loaderMain()
{
    Lock lock(m_mutex);
    for (;;) {
        // m_stop is checked before the queue, so entries left in the queue stay there when the
        // loader stops.
        m_workQueued.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        // The entry moves to m_current so that isQueued, getSurface and unbind still see it while
        // it decodes.
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_hasCurrent = true;
        m_currentCancelled = false;
        lock.unlock();
        // Decoding runs without the lock, so requests and bindings for other names go on
        // meanwhile.
        const bool failed = !m_loaders || m_loaders->loadByName(*m_current.second, m_current.first);
        lock.lock();
        // The result is not bound when it was cancelled or when the name got bound meanwhile. For
        // example, unbind cancels the entry and a synchronous getSurface then loads the name
        // itself.
        if (!failed && !m_currentCancelled && !m_bound.contains(m_current.first))
            bindNew(m_current.first, m_current.second);
        m_current = {};
        m_hasCurrent = false;
        m_loadFinished.notify_all();
    }
}

void CSurfaceManager::clearLoadQueue()
{
    Lock lock(m_mutex);
    m_queue.clear();
    // The current decode cannot be stopped; only its result is dropped.
    if (m_hasCurrent)
        m_currentCancelled = true;
    // Waiting synchronous callers wake, find nothing pending and load the name themselves.
    m_loadFinished.notify_all();
}

bool CSurfaceManager::isQueued(std::string_view name) const
{
    Lock lock(m_mutex);
    if (m_hasCurrent && !m_currentCancelled && m_current.first == name)
        return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const QueueEntry& e) { return e.first == name; });
}

bool CSurfaceManager::isLoading() const
{
    Lock lock(m_mutex);
    return !m_queue.empty() || (m_hasCurrent && !m_currentCancelled);
}

int32_t CSurfaceManager::getBindCount(const SurfacePtr& surface) const
{
    Lock lock(m_mutex);
    auto it = m_bindCount.find(surface);
    return it == m_bindCount.end() ? 0 : it->second;
}

CSurfaceManager::SurfaceMap CSurfaceManager::getBoundMap() const
{
    Lock lock(m_mutex);
    return m_bound;
}

CSurfaceManager::SurfaceMap CSurfaceManager::getCacheMap() const
{
    Lock lock(m_mutex);
    return m_cache;
}

uint64_t CSurfaceManager::getTotalBytes() const
{
    Lock lock(m_mutex);
    return m_totalBytes;
}

} // namespace velnora
