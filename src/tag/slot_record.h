#pragma once
// A subsystem's part of a save slot, as plain values: taken from the running
// game, or read completely from a file before anything is applied, so that a
// damaged slot changes nothing. The save manager stores a record without
// knowing its fields; the subsystem that made it applies it.
//
// A slot file keeps its keys in one scope and in a fixed order that
// interleaves the parts, and nested objects must be read in the order they
// were written. A part whose keys lie in several places of that order
// writes and reads them section by section; the save manager calls the
// sections in the file's order. Every part's keys come from one key space.
#include "bytes/serializer/serializer.h"
#include "script/script_block.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace velnora {

class ISlotRecord {
public:
    // Asked of every block a slot may carry that could run, with the place
    // it is kept in ("a queued block"); true drops the block.
    using BLOCK_FILTER = std::function<bool(const CScriptBlock& block, const char* where)>;

    virtual ~ISlotRecord() = default;
    // Writes the keys of `section` into the writer's open scope.
    virtual void write(CSerializer& writer, int32_t section) const = 0;
    // Reads them; a missing key keeps what the record's owner gives it when
    // the record is applied, a damaged one marks the record damaged.
    virtual void read(CSerializer& reader, int32_t section) = 0;
    // A value was present but did not read.
    virtual bool damaged() const = 0;
    // Drops the blocks `drop` refuses (a slot from a file is outside data).
    virtual void dropBlocks(const BLOCK_FILTER& drop) { (void)drop; }
};

// The visitors a part's one key-listing function runs with: a writer, a
// reader that notes absent and damaged keys, and a pair that copies the
// values of one state into the keys another's file did not hold.
class CSlotWriter {
public:
    explicit CSlotWriter(CSerializer& serializer)
        : m_serializer(serializer)
    {
    }
    template <class T> void value(uint32_t k, const T& v) { m_serializer.write(k, v); }

private:
    CSerializer& m_serializer;
};

class CSlotReader {
public:
    explicit CSlotReader(CSerializer& serializer)
        : m_serializer(serializer)
    {
    }
    template <class T> void value(uint32_t k, T& v)
    {
        if (!m_serializer.key(k))
            m_absent.push_back(k);
        else if (!m_serializer.read(k, v))
            m_damaged = true;
    }
    bool damaged() const { return m_damaged; }
    // The keys the data did not hold, in the order asked.
    const std::vector<uint32_t>& absent() const { return m_absent; }

private:
    CSerializer& m_serializer;
    bool m_damaged = false;
    std::vector<uint32_t> m_absent;
};

class CSlotCollector {
public:
    template <class T> void value(uint32_t k, const T& v) { m_values[k] = v; }
    const std::map<uint32_t, std::any>& values() const { return m_values; }

private:
    std::map<uint32_t, std::any> m_values;
};

class CSlotFiller {
public:
    CSlotFiller(const std::map<uint32_t, std::any>& values, const std::vector<uint32_t>& absent)
        : m_values(values)
        , m_absent(absent.begin(), absent.end())
    {
    }
    template <class T> void value(uint32_t k, T& v)
    {
        if (!m_absent.count(k))
            return;
        if (auto it = m_values.find(k); it != m_values.end())
            if (const T* reset = std::any_cast<T>(&it->second))
                v = *reset;
    }

private:
    const std::map<uint32_t, std::any>& m_values;
    std::set<uint32_t> m_absent;
};

// Gives each key in `absent` the value it has in `reset`; `visit(io, state)`
// lists the keys of a state of that kind.
template <class STATE, class VISIT>
void keepAbsentKeys(STATE& state, const STATE& reset, const std::vector<uint32_t>& absent, VISIT visit)
{
    if (absent.empty())
        return;
    CSlotCollector collector;
    visit(collector, reset);
    CSlotFiller filler(collector.values(), absent);
    visit(filler, state);
}

// An object's saved form read into another of its kind (for objects that
// load into a live instance rather than being assigned).
template <class T> void copyBySerializing(const T& from, T& to)
{
    CSerializer writer(4096);
    // The root needs a value of its own before a nested object begins.
    writer.write(1, true);
    writer.write(2, from);
    CSerializer reader;
    if (!reader.open(CSerializer::FORM_KEYED, writer.finish()))
        reader.read(2, to);
}

} // namespace velnora
