#pragma once
// One connection of a server: what it received is handed to receive(), what
// it queues is sent by the server's poll. CActorFactory makes one per
// accepted connection.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace velnora {

class CActor {
public:
    virtual ~CActor() = default;
    virtual void receive(const char* data, size_t length) = 0;
    // Closed actors are shut down and destroyed by the next poll, once their
    // queued output is sent.
    virtual bool isClosed() const { return m_closed; }

    void queue(std::string bytes)
    {
        if (!bytes.empty())
            m_out.push_back(std::move(bytes));
    }
    std::deque<std::string>& output() { return m_out; }
    size_t& sentOfFirst() { return m_sent; }

protected:
    void close() { m_closed = true; }

private:
    std::deque<std::string> m_out;
    size_t m_sent = 0;
    bool m_closed = false;
};

class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    // `peer` is the numeric address of the other end.
    virtual std::unique_ptr<CActor> create(const std::string& peer) = 0;
};

} // namespace velnora
