/*
 * Writes keyed, nested values into a CBinaryStream and reads them back by key. While writing, each
 * key records its value's offset in the innermost open scope, objects open and close scopes, and
 * finish appends an index of all scopes followed by the index's own offset. Reading takes either
 * that keyed form, whose index openKeyed loads once, or a sequential form where each object
 * carries its size and key table in front and scopes form a stack. In both, key() finds a key in
 * the current scope's sorted table and moves the position to its value.
 */
#include "bytes/serializer/serializer.h"

#include <algorithm>
#include <unordered_map>

namespace velnora {

namespace {

uint32_t decodeU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Sorts a key table for lookup; of repeated keys the last one wins.
void sortKeys(std::vector<std::pair<uint32_t, uint32_t>>& keys)
{
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The stable sort keeps equal keys in input order; unique over the reversed range keeps the
    // last of each run, and the erase drops the leftover front, so (3,40),(1,8),(3,12) becomes
    // (1,8),(3,12).
    auto last = std::unique(keys.rbegin(), keys.rend(), [](const auto& a, const auto& b) { return a.first == b.first; });
    keys.erase(keys.begin(), last.base());
}

} // namespace

CSerializer::CSerializer(size_t capacityHint)
    : m_stream(capacityHint)
{
    m_open.push_back(SScope {});
}

// ---- writing ---------------------------------------------------------------

void CSerializer::writeRaw(const void* bytes, size_t length)
{
    if (m_reading || m_finished)
        return;
    m_stream.write(bytes, length);
}

void CSerializer::writeU32(uint32_t value)
{
    uint8_t bytes[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    writeRaw(bytes, 4);
}

bool CSerializer::key(uint32_t k)
{
    if (m_reading) {
        if (k == 0)
            return true;
        uint32_t offset;
        if (!lookup(k, offset))
            return false;
        moveTo(offset);
        return true;
    }
    // Key 0 is not recorded; any other key is recorded with the stream size, the offset where the
    // value about to be written begins.
    if (k != 0 && !m_finished && !m_open.empty())
        m_open.back().keys.emplace_back(k, static_cast<uint32_t>(m_stream.size()));
    return true;
}

bool CSerializer::beginObject(uint32_t k)
{
    if (!m_reading) {
        key(k);
        if (!m_finished)
            m_open.push_back(SScope { static_cast<uint32_t>(m_stream.size()), 0, {} });
        return true;
    }
    if (!key(k))
        return false;
    if (m_form == FORM_KEYED) {
        // Keyed reading hands out scopes by ascending base, and each beginObject while writing
        // records a base no lower than the one before, so objects must be read in the order they
        // were begun; the root is scope 0, which is why open sets m_next to 1.
        if (m_next >= m_scopes.size())
            return false;
        m_stack.push_back(m_next);
        moveTo(std::min<size_t>(m_scopes[m_next].base, m_end));
        ++m_next;
        return true;
    }
    // Sequential form: size, key count and key table in front of the values.
    size_t start = m_stream.tell();
    uint32_t size, count;
    // The size covers at least the key count that follows it.
    if (!readU32(size) || size < 4 || size > remaining() || !readU32(count)) {
        moveTo(start);
        return false;
    }
    // Example: with the size field at 100 and size 20, the body starts at 104 and the object ends
    // at 124; the count is read at 104, so at most (124 - 108) / 8 = 2 keys fit.
    uint32_t body = static_cast<uint32_t>(start + 4);
    uint32_t end = body + size;
    SScope scope { end, end, {} };
    // Table offsets are relative to the body and must point before the end; the position is left
    // after the table, at the first value.
    if (count > (end - m_stream.tell()) / 8 || readKeyTable(count, body, end, scope.keys)) {
        moveTo(start);
        return false;
    }
    m_scopes.push_back(std::move(scope));
    return true;
}

void CSerializer::closeScope()
{
    SScope scope = std::move(m_open.back());
    m_open.pop_back();
    if (scope.keys.size() > 1) {
        // A key written twice keeps its last offset and its first place.
        std::unordered_map<uint32_t, size_t> seen;
        KEYS unique;
        // For (5,10),(7,20),(5,30) the result is (5,30),(7,20).
        for (const auto& [k, offset] : scope.keys) {
            auto [it, fresh] = seen.emplace(k, unique.size());
            if (fresh)
                unique.emplace_back(k, offset);
            else
                unique[it->second].second = offset;
        }
        scope.keys = std::move(unique);
    }
    // Scopes close innermost first, so a child lands in m_closed before its parent, and the root,
    // closed by finish, comes last.
    m_closed.push_back(std::move(scope));
}

void CSerializer::endObject()
{
    if (!m_reading) {
        if (m_open.size() > 1 && !m_finished)
            closeScope();
        return;
    }
    if (m_form == FORM_KEYED) {
        if (m_stack.size() > 1)
            m_stack.pop_back();
        return;
    }
    if (m_scopes.size() > 1) {
        // Moving to the scope's end skips whatever inside the object was not read.
        moveTo(std::min<size_t>(m_scopes.back().end, m_end));
        m_scopes.pop_back();
    }
}

CMemory CSerializer::finish()
{
    if (m_reading || m_finished)
        return CMemory();
    while (!m_open.empty())
        closeScope();
    // After the values come the scope count, then each scope's base, key count and (key, offset)
    // pairs, then the index's start offset as the last four bytes, which openKeyed reads first.
    uint32_t indexOffset = static_cast<uint32_t>(m_stream.size());
    writeU32(static_cast<uint32_t>(m_closed.size()));
    for (const SScope& scope : m_closed) {
        writeU32(scope.base);
        writeU32(static_cast<uint32_t>(scope.keys.size()));
        for (const auto& [k, offset] : scope.keys) {
            writeU32(k);
            writeU32(offset);
        }
    }
    writeU32(indexOffset);
    m_finished = true;
    return m_stream.toMemory();
}

// ---- reading ---------------------------------------------------------------

bool CSerializer::readRaw(void* bytes, size_t length)
{
    if (!m_reading || m_stream.tell() > m_end || length > remaining())
        return false;
    return !m_stream.readExact(bytes, length);
}

bool CSerializer::readView(uint32_t k, std::string_view& text)
{
    size_t start = m_stream.tell();
    uint32_t length;
    if (!key(k) || !readU32(length))
        return false;
    // peek also gives null when the bytes span two stream blocks; on either failure the position
    // goes back to where it was before the key lookup. The view points into the stream's bytes
    // rather than a copy.
    const uint8_t* bytes = length <= remaining() ? m_stream.peek(length) : nullptr;
    if (!bytes) {
        moveTo(start);
        return false;
    }
    moveTo(m_stream.tell() + length);
    text = std::string_view(reinterpret_cast<const char*>(bytes), length);
    return true;
}

bool CSerializer::readU32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!readRaw(bytes, 4))
        return false;
    value = decodeU32(bytes);
    return true;
}

bool CSerializer::open(FORM form, CMemory data)
{
    m_reading = true;
    m_form = form;
    m_stream = CBinaryStream(std::move(data));
    m_open.clear();
    m_closed.clear();
    m_scopes.clear();
    m_stack.clear();
    m_next = 1;
    m_end = m_stream.size();
    bool failed = form == FORM_KEYED ? openKeyed() : openSequential();
    if (failed) {
        // A failed open leaves one empty root scope and m_end 0, so every later lookup and read
        // fails instead of touching the data.
        m_scopes.assign(1, SScope {});
        m_stack.assign(1, 0);
        m_end = 0;
    }
    if (failed || form == FORM_KEYED)
        moveTo(0);
    return failed;
}

bool CSerializer::readKeyTable(uint32_t count, uint32_t shift, uint32_t limit, KEYS& keys)
{
    // Capping the reservation by what is left keeps a bogus count from allocating more than the
    // data can hold.
    keys.reserve(std::min<size_t>(count, remaining() / 8));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t k, offset;
        if (!readU32(k) || !readU32(offset))
            return true;
        // The sum is taken in 64 bits so a large offset plus shift cannot wrap around below the
        // limit.
        uint64_t at = uint64_t(offset) + shift;
        if (at < limit) // keys that point outside the data are dropped
            keys.emplace_back(k, static_cast<uint32_t>(at));
    }
    sortKeys(keys);
    return false;
}

bool CSerializer::openKeyed()
{
    size_t size = m_stream.size();
    if (size < 8)
        return true;
    uint8_t tail[4];
    moveTo(size - 4);
    (void)m_stream.readExact(tail, 4); // size >= 8 was checked
    uint32_t indexOffset = decodeU32(tail);
    if (indexOffset > size - 8)
        return true;
    // The index is read with the whole data in range, then values stop at it.
    m_end = size - 4;
    moveTo(indexOffset);
    uint32_t count;
    // Zero scopes is rejected because scope 0 must be the root; each scope takes at least 8 bytes,
    // which bounds count.
    if (!readU32(count) || count == 0 || count > remaining() / 8)
        return true;
    m_scopes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        SScope scope;
        uint32_t keys;
        if (!readU32(scope.base) || !readU32(keys) || keys > remaining() / 8)
            return true;
        if (readKeyTable(keys, 0, indexOffset, scope.keys))
            return true;
        scope.end = scope.base;
        m_scopes.push_back(std::move(scope));
    }
    // One scope per base offset, the first in the index winning.
    auto byBase = [](const SScope& a, const SScope& b) { return a.base < b.base; };
    // Written data lists the root last, after scopes in ascending order.
    if (m_scopes.size() > 1 && std::is_sorted(m_scopes.begin(), m_scopes.end() - 1, byBase)
        && m_scopes.back().base < m_scopes.front().base)
        std::rotate(m_scopes.begin(), m_scopes.end() - 1, m_scopes.end());
    else if (!std::is_sorted(m_scopes.begin(), m_scopes.end(), byBase))
        std::stable_sort(m_scopes.begin(), m_scopes.end(), byBase);
    // After the ordering above, bases 4, 20, 0 have become 0, 4, 20 without a full sort; unique
    // then keeps the first scope of each base.
    auto last = std::unique(m_scopes.begin(), m_scopes.end(),
                            [](const SScope& a, const SScope& b) { return a.base == b.base; });
    m_scopes.erase(last, m_scopes.end());
    m_stack.assign(1, 0);
    m_end = indexOffset;
    return false;
}

bool CSerializer::openSequential()
{
    uint32_t count;
    if (!readU32(count) || count > remaining() / 8)
        return true;
    SScope root;
    if (readKeyTable(count, 0, static_cast<uint32_t>(m_end), root.keys))
        return true;
    root.end = static_cast<uint32_t>(m_end);
    m_scopes.push_back(std::move(root));
    return false;
}

const CSerializer::SScope& CSerializer::current() const
{
    if (m_form == FORM_KEYED)
        return m_scopes[m_stack.back()];
    return m_scopes.back();
}

bool CSerializer::lookup(uint32_t k, uint32_t& offset) const
{
    if (m_scopes.empty())
        return false;
    const KEYS& keys = current().keys;
    // Binary search relies on readKeyTable's sortKeys having left one entry per key in ascending
    // order.
    auto it = std::lower_bound(keys.begin(), keys.end(), k, [](const auto& entry, uint32_t v) { return entry.first < v; });
    if (it == keys.end() || it->first != k)
        return false;
    offset = it->second;
    return true;
}

// ---- extensions ------------------------------------------------------------

void CSerializer::addExtension(std::shared_ptr<ISerializerExtension> extension)
{
    if (extension)
        m_extensions.push_back(std::move(extension));
}

bool CSerializer::saveAny(const std::any& value)
{
    // Extensions are asked in the order they were added; the first to return true handles the
    // value, and false means none did.
    for (const auto& extension : m_extensions)
        if (extension->save(*this, value))
            return true;
    return false;
}

bool CSerializer::loadAny(std::any& value)
{
    for (const auto& extension : m_extensions)
        if (extension->load(*this, value))
            return true;
    return false;
}

} // namespace velnora
