#pragma once
// One connection of a server: what it received is handed to receive(), what
// it queues is sent by the server's poll. CActorFactory makes one per
// accepted connection.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace velnora {

class CActor {
public:
    // Past this much unsent output the server stops reading the connection
    // and the actor holds back further requests, so a client that never
    // reads cannot make the server answer into memory.
    static constexpr size_t OUTPUT_BUDGET = 64 * 1024;

    virtual ~CActor() = default;
    virtual void receive(const char* data, size_t length) = 0;
    // Goes on with input held back while the output was over its budget.
    virtual void resume() {}
    // Bytes received but not yet taken as a whole request.
    virtual size_t bufferedInput() const { return 0; }
    // Closed actors are shut down and destroyed by the next poll, once their
    // queued output is sent.
    virtual bool isClosed() const { return m_closed; }

    void queue(std::string bytes)
    {
        m_queued += bytes.size();
        if (!bytes.empty())
            m_out.push_back(std::move(bytes));
    }
    // What is still to be sent of the oldest queued piece ("" when nothing is).
    std::string_view nextOutput() const
    {
        return m_out.empty() ? std::string_view() : std::string_view(m_out.front()).substr(m_sent);
    }
    // `length` bytes of nextOutput() went out.
    void sent(size_t length)
    {
        m_sent += length;
        m_queued -= length;
        if (!m_out.empty() && m_sent >= m_out.front().size()) {
            m_out.pop_front();
            m_sent = 0;
        }
    }
    size_t queuedBytes() const { return m_queued; }
    bool outputFull() const { return m_queued >= OUTPUT_BUDGET; }

protected:
    void close() { m_closed = true; }

private:
    std::deque<std::string> m_out;
    size_t m_sent = 0;
    size_t m_queued = 0;
    bool m_closed = false;
};

class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    // `peer` is the numeric address of the other end.
    virtual std::unique_ptr<CActor> create(const std::string& peer) = 0;
};

} // namespace velnora
