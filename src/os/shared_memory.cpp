/*
 * Provides named shared memory and named events on top of POSIX shared memory objects and named
 * semaphores. Creators make the objects owner-only and exclusively, removing a leftover of the
 * same name first, and unlink them when destroyed. Openers only attach, and they refuse an object
 * that belongs to another user. Events opened by a peer map the semaphore file directly instead of
 * calling sem_open. Every shared-memory access maps the whole block for that one call and checks
 * the range against the block's size at that moment.
 */
#include "os/shared_memory.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velnora::os {
namespace {

constexpr size_t MAX_NAME = 200;

// "/name", or empty when the name cannot be an object name.
std::string objectName(std::string_view name)
{
    // The explicit length of 2 keeps the NUL in the set of characters searched for. For example,
    // "Velnora_Debug_map" becomes "/Velnora_Debug_map".
    if (name.empty() || name.size() > MAX_NAME
        || name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return {};
    return "/" + std::string(name);
}

bool ownedByUs(const struct stat& info)
{
    return info.st_uid == geteuid();
}

// Holds the descriptor of the object. m_creator decides whether destruction also removes the name.
class CSharedMemory : public host::ISharedMemory {
public:
    CSharedMemory(int fd, std::string name, bool creator)
        : m_fd(fd)
        , m_name(std::move(name))
        , m_creator(creator)
    {
    }
    ~CSharedMemory() override
    {
        close(m_fd);
        // Only the creator removes the name. An opener just closes its descriptor, so the block
        // stays available to the creator.
        if (m_creator)
            shm_unlink(m_name.c_str());
    }
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // The size is read fresh from fstat on every call because a peer may resize the block. A
    // failed fstat gives 0, which then fails every non-empty access.
    size_t size() const override
    {
        struct stat info { };
        if (fstat(m_fd, &info) != 0 || info.st_size < 0)
            return 0;
        return static_cast<size_t>(info.st_size);
    }

    bool write(size_t offset, std::span<const uint8_t> bytes) override
    {
        // access returns true on success, so write returns false when the bytes were copied and
        // true when the range check or the mapping failed.
        return !access(offset, bytes.size(), true, [&](uint8_t* view) {
            if (!bytes.empty())
                std::memcpy(view, bytes.data(), bytes.size());
        });
    }

    std::optional<std::vector<uint8_t>> read(size_t offset, size_t length) const override
    {
        std::vector<uint8_t> bytes;
        // A zero-length read of a valid range gives an empty vector, not nullopt.
        const bool ok = access(offset, length, false, [&](uint8_t* view) { bytes.assign(view, view + length); });
        if (!ok)
            return std::nullopt;
        return bytes;
    }

private:
    // Maps the block for one access, as the peer may resize it between two.
    template <class F> bool access(size_t offset, size_t length, bool writable, F&& use) const
    {
        const size_t total = size();
        // The check is written so that it cannot overflow. For example, with a total of 100,
        // offset 90 and length 20, the test 20 > 10 rejects the access.
        if (offset > total || length > total - offset)
            return false;
        // mmap cannot map zero bytes. Reaching this line means the offset and length are both 0,
        // so there is nothing to do.
        if (total == 0)
            return true;
        const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
        // The whole block is mapped from 0 because mmap's file offset must be page-aligned. The
        // byte offset is added to the pointer instead.
        void* view = mmap(nullptr, total, protection, MAP_SHARED, m_fd, 0);
        if (view == MAP_FAILED)
            return false;
        use(static_cast<uint8_t*>(view) + offset);
        munmap(view, total);
        return true;
    }

    int m_fd;
    std::string m_name;
    bool m_creator;
};

class CNamedEvent : public host::INamedEvent {
public:
    // The creator's semaphore comes from sem_open; an opened one is the
    // semaphore file mapped by us (see openEvent).
    CNamedEvent(sem_t* semaphore, std::string name, bool creator)
        : m_semaphore(semaphore)
        , m_name(std::move(name))
        , m_creator(creator)
    {
    }
    ~CNamedEvent() override
    {
        // The creator got its semaphore from sem_open, so it uses sem_close and removes the name.
        // An opener mapped sizeof(sem_t) bytes itself and unmaps exactly that.
        if (m_creator) {
            sem_close(m_semaphore);
            sem_unlink(m_name.c_str());
        } else {
            munmap(m_semaphore, sizeof(sem_t));
        }
    }
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    void set() override
    {
        int value = 0;
        // an event is signalled or not; a semaphore would count repeated sets
        if (sem_getvalue(m_semaphore, &value) == 0 && value > 0)
            return;
        sem_post(m_semaphore);
    }

    bool tryWait() override
    {
        int result;
        do
            result = sem_trywait(m_semaphore);
        while (result != 0 && errno == EINTR);
        return result == 0;
    }

    bool wait(uint32_t milliseconds) override
    {
        timespec until {};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += static_cast<time_t>(milliseconds / 1000);
        // The deadline is absolute on the monotonic clock. For example, 1500 ms added to
        // 700,000,000 ns gives 1 s and 1,200,000,000 ns. The carry below turns that into 2 s and
        // 200,000,000 ns.
        until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        int result;
        do
            result = sem_clockwait(m_semaphore, CLOCK_MONOTONIC, &until);
        while (result != 0 && errno == EINTR);
        // A timeout or any error other than an interrupt gives false.
        return result == 0;
    }

private:
    sem_t* m_semaphore;
    std::string m_name;
    bool m_creator;
};

int createExclusive(const std::string& name)
{
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == EEXIST) {
        // left behind by a creator that did not end cleanly
        shm_unlink(name.c_str());
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    }
    return fd;
}

sem_t* createSemaphore(const std::string& name)
{
    // The initial value of 0 means a new event starts unsignalled.
    sem_t* semaphore = sem_open(name.c_str(), O_CREAT | O_EXCL, S_IRUSR | S_IWUSR, 0u);
    if (semaphore == SEM_FAILED && errno == EEXIST) {
        sem_unlink(name.c_str());
        semaphore = sem_open(name.c_str(), O_CREAT | O_EXCL, S_IRUSR | S_IWUSR, 0u);
    }
    return semaphore;
}

// Named semaphores live as files "sem.NAME" in the shared-memory folder.
// Opening the file ourselves lets the owner be checked on what was opened
// (one that another user planted is not our peer) and maps it just as
// sem_open would.
sem_t* openSemaphore(const std::string& name)
{
    // substr(1) drops the slash from objectName. For example, "/Velnora_x" becomes
    // "/dev/shm/sem.Velnora_x".
    const std::string file = "/dev/shm/sem." + name.substr(1);
    const int fd = open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info { };
    void* view = MAP_FAILED;
    // The file must be regular, owned by this user, and large enough for a sem_t before it is
    // mapped. O_NOFOLLOW also rejects a link at that name.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ownedByUs(info)
        && info.st_size >= static_cast<off_t>(sizeof(sem_t)))
        view = mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    return view == MAP_FAILED ? nullptr : static_cast<sem_t*>(view);
}

} // namespace

std::unique_ptr<host::ISharedMemory> CInterProcess::createSharedMemory(std::string_view name, size_t size)
{
    const std::string object = objectName(name);
    // Sizes above INT32_MAX are refused before anything is created.
    if (object.empty() || size > static_cast<size_t>(INT32_MAX))
        return nullptr;
    const int fd = createExclusive(object);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // On a failed resize, both the descriptor and the new name are removed, so nothing
        // half-made remains.
        close(fd);
        shm_unlink(object.c_str());
        return nullptr;
    }
    return std::make_unique<CSharedMemory>(fd, object, true);
}

std::unique_ptr<host::ISharedMemory> CInterProcess::openSharedMemory(std::string_view name)
{
    const std::string object = objectName(name);
    if (object.empty())
        return nullptr;
    const int fd = shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat info { };
    // Only a block owned by the same effective user is accepted, which matches the owner-only mode
    // the creator sets.
    if (fstat(fd, &info) != 0 || !ownedByUs(info)) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<CSharedMemory>(fd, object, false);
}

std::unique_ptr<host::INamedEvent> CInterProcess::createEvent(std::string_view name)
{
    const std::string object = objectName(name);
    if (object.empty())
        return nullptr;
    sem_t* semaphore = createSemaphore(object);
    // createSemaphore reports failure as SEM_FAILED, while openSemaphore uses nullptr. Each caller
    // checks the matching value.
    if (semaphore == SEM_FAILED)
        return nullptr;
    return std::make_unique<CNamedEvent>(semaphore, object, true);
}

std::unique_ptr<host::INamedEvent> CInterProcess::openEvent(std::string_view name)
{
    const std::string object = objectName(name);
    if (object.empty())
        return nullptr;
    sem_t* semaphore = openSemaphore(object);
    if (!semaphore)
        return nullptr;
    return std::make_unique<CNamedEvent>(semaphore, object, false);
}

} // namespace velnora::os
