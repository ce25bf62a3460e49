/*
 * Carries the engine's log text to an external debugger over a shared block and two named events,
 * one message at a time. Each write puts a length-prefixed message in the block, signals the
 * request event, and then no further message is written until the reply event fires. Messages that
 * arrive in the meantime are queued within bounds. poll, called each frame while the log goes to
 * the debugger, takes at most one step: it either collects a reply or sends one queued message.
 * drain repeats those steps at the end, and every call does nothing until open succeeds.
 */
#include "engine/system_tags_channel.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velnora {

CProcessCommunication::CProcessCommunication(host::IInterProcess& interProcess, std::string base)
    : m_interProcess(interProcess)
    , m_base(std::move(base))
{
}

bool CProcessCommunication::open()
{
    if (isReady())
        return true;
    const host::CChannelNames names = host::channelNames(m_base);
    m_memory = m_interProcess.openSharedMemory(names.map);
    m_request = m_interProcess.openEvent(names.request);
    m_reply = m_interProcess.openEvent(names.reply);
    if (isReady())
        return true;
    // All three objects or none: a partial open is undone so that isReady stays false and a later
    // open can try again.
    m_memory.reset();
    m_request.reset();
    m_reply.reset();
    return false;
}

void CProcessCommunication::send(const std::string& text)
{
    if (!isReady())
        return;
    std::string message = text;
    message += '\0';
    if (!m_awaitingReply) {
        write(message);
        return;
    }
    m_queuedBytes += message.size();
    // The trimming below always keeps the newest message, even when it alone passes the byte
    // bound.
    m_queue.push_back(std::move(message));
    // a debugger that went away without removing its objects never answers
    while (m_queue.size() > MAX_QUEUED || (m_queuedBytes > MAX_QUEUED_BYTES && m_queue.size() > 1)) {
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
        ++m_dropped;
    }
}

void CProcessCommunication::sendQueued()
{
    // The drop notice is its own message and takes a reply round of its own; the queued messages
    // follow on later calls.
    if (m_dropped > 0) {
        std::string notice = "debugger channel: " + std::to_string(m_dropped) + " older messages dropped (no reply)\n";
        notice += '\0';
        m_dropped = 0;
        write(notice);
        return;
    }
    m_queuedBytes -= m_queue.front().size();
    const std::string message = std::move(m_queue.front());
    m_queue.pop_front();
    write(message);
}

void CProcessCommunication::poll()
{
    if (!isReady())
        return;
    // After a reply, the next queued message waits for the following poll.
    if (m_awaitingReply) {
        if (m_reply->tryWait()) {
            m_awaitingReply = false;
            readReply();
        }
        return;
    }
    if (!m_queue.empty())
        sendQueued();
}

void CProcessCommunication::readReply()
{
    // A length that does not fit the block is a damaged reply: nothing to read.
    const std::optional<std::vector<uint8_t>> head = m_memory->read(0, 4);
    if (!head || head->size() != 4)
        return;
    const uint32_t length = uint32_t((*head)[0]) | uint32_t((*head)[1]) << 8 | uint32_t((*head)[2]) << 16
        | uint32_t((*head)[3]) << 24;
    // Example: a 64-byte block allows lengths up to 60, so a length of 61 is ignored.
    if (m_memory->size() < 4 || length > m_memory->size() - 4)
        return;
    const std::optional<std::vector<uint8_t>> data = m_memory->read(4, length);
    if (data)
        onReply(data->data(), data->size());
}

void CProcessCommunication::drain(uint32_t milliseconds)
{
    if (!isReady())
        return;
    while (m_awaitingReply || !m_queue.empty()) {
        if (m_awaitingReply) {
            // A timeout ends the drain, and anything still queued stays unsent.
            if (!m_reply->wait(milliseconds))
                return;
            m_awaitingReply = false;
            readReply();
        }
        if (!m_queue.empty())
            sendQueued();
    }
}

void CProcessCommunication::write(const std::string& message)
{
    // The length counts the trailing NUL: "EXIT" gives 5, written as 05 00 00 00 and then the 5
    // bytes.
    const uint32_t length = static_cast<uint32_t>(message.size());
    std::vector<uint8_t> bytes(4 + message.size());
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(length >> (8 * i));
    std::copy(message.begin(), message.end(), bytes.begin() + 4);
    // A block too small for the message loses it; the debugger still answers nothing.
    if (m_memory->write(0, bytes))
        return;
    // A reply is awaited only for a message that was written; otherwise the next one can go out at
    // once.
    m_request->set();
    m_awaitingReply = true;
}

} // namespace velnora
