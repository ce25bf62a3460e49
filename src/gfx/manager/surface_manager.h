#pragma once
// Every picture a script names becomes a surface here: one surface per file
// name shared by all its users with a count of bindings, a byte-bounded cache
// of released surfaces, and a background thread that decodes queued names.
//
// A surface is queued (in the load queue, still empty), bound (count >= 1),
// cached (no binding, kept for reuse, oldest dropped first) or forgotten.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "gfx/graphics_renderer.h"
#include "gfx/image/image_loaders.h"

namespace velnora {

class CSurfaceManager {
public:
    using SurfaceMap = std::unordered_map<std::string, SurfacePtr>;

    // Starts the loader thread.
    CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders,
                    uint64_t cacheLimit = 0);
    virtual ~CSurfaceManager();
    CSurfaceManager(const CSurfaceManager&) = delete;
    CSurfaceManager& operator=(const CSurfaceManager&) = delete;

    virtual SurfacePtr bindSurface(std::string_view name);
    // The surface with one more binding, or null: not decodable, or (asynchronous) still loading.
    virtual SurfacePtr getSurface(std::string_view name, bool asynchronous);
    // Takes the name out of the load queue if it is queued, else releases one binding.
    virtual void unbind(std::string_view name);
    // Releases one binding; surfaces the manager does not hold are ignored.
    virtual void release(const SurfacePtr& surface);
    virtual void forgetName(std::string_view name);
    virtual void forgetSurface(const SurfacePtr& surface);
    virtual void clearCache();
    virtual void startLoader();
    virtual void stopLoader();
    virtual void clearLoadQueue();
    virtual bool isQueued(std::string_view name) const;
    virtual bool isLoading() const;
    virtual int32_t getBindCount(const SurfacePtr& surface) const;
    // Copies, taken under the lock.
    virtual SurfaceMap getBoundMap() const;
    virtual SurfaceMap getCacheMap() const;
    virtual void trimCache();

    uint64_t getTotalBytes() const;

private:
    using Lock = std::unique_lock<std::mutex>;
    using QueueEntry = std::pair<std::string, SurfacePtr>;

    SurfacePtr takeBoundOrCached(const std::string& name);
    SurfacePtr loadNow(const std::string& name);
    void bindNew(const std::string& name, const SurfacePtr& surface);
    void dropCached(const std::string& name);
    void trimLocked();
    std::deque<QueueEntry>::iterator findQueued(const std::string& name);
    void loaderMain();

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_workQueued;
    std::condition_variable m_loadFinished;
    bool m_stop = true;
    bool m_running = false;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CImageLoaders> m_loaders;
    uint64_t m_cacheLimit;
    uint64_t m_totalBytes = 0;
    SurfaceMap m_bound;
    std::unordered_map<SurfacePtr, std::string> m_nameOf;
    std::unordered_map<SurfacePtr, int32_t> m_bindCount;
    SurfaceMap m_cache;
    std::deque<std::string> m_cacheOrder;
    std::deque<QueueEntry> m_queue;
    // The entry the loader thread is decoding; it counts as queued.
    QueueEntry m_current;
    bool m_hasCurrent = false;
    bool m_currentCancelled = false;
};

} // namespace velnora
