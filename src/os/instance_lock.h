#pragma once
// [X] one running instance per lock file (advisory lock, released at exit)
#include <string>

namespace velnora::os {

class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // True when another process holds the lock. A lock file that cannot be
    // made is no reason to refuse to start.
    bool acquire(const std::string& path);

private:
    int m_fd = -1;
};

} // namespace velnora::os
