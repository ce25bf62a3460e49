#pragma once
// Keyed binary serializer for saves and archive indexes.
//
// Writing: every value goes under a key (0 = no key) in the innermost open
// scope; nested objects open their own scope. finish() appends an index of all
// scopes with their keys and offsets, then the index offset.
// Reading: the keyed form (what finish() writes) and the older sequential form,
// where each object carries its key table in front of its values. A reader
// looks each value up by key; a missing key or a read past the end leaves the
// destination unchanged. Every read operation returns true when it read.
#include "bytes/buffer/binary_stream.h"
#include "bytes/buffer/memory.h"
#include "bytes/serializer/serializable.h"
#include "bytes/serializer/serializer_extension.h"

#include <any>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velnora {

class CSerializer {
public:
    enum FORM : int32_t {
        FORM_KEYED = 0,
        FORM_SEQUENTIAL = 1,
    };

    // A writer whose first block holds `capacityHint` bytes.
    explicit CSerializer(size_t capacityHint = 1024);
    CSerializer(const CSerializer&) = delete;
    CSerializer& operator=(const CSerializer&) = delete;

    // Starts reading `data` in `form`; true on failure (the data then reads as
    // empty: every key is missing).
    [[nodiscard]] bool open(FORM form, CMemory data);
    bool reading() const { return m_reading; }
    FORM form() const { return m_form; }
    size_t position() const { return m_stream.tell(); }

    // Writing: records k (when not 0) at the current offset; returns true.
    // Reading: moves to the value of k (k 0: stays); false when k is absent.
    bool key(uint32_t k);
    // Opens a nested object under k; reading returns false when it is absent.
    bool beginObject(uint32_t k);
    void endObject();
    // Writing: closes the root scope, appends the index and hands back the bytes.
    CMemory finish();

    void writeRaw(const void* bytes, size_t length);
    [[nodiscard]] bool readRaw(void* bytes, size_t length);

    template <class T> void write(uint32_t k, const T& value);
    template <class T> bool read(uint32_t k, T& value);
    // A text read as a view into the data, valid while that data lives.
    bool readView(uint32_t k, std::string_view& text);

    // Values of foreign types go through the registered extensions; each
    // returns true when one of them handled the value.
    void addExtension(std::shared_ptr<ISerializerExtension> extension);
    bool saveAny(const std::any& value);
    bool loadAny(std::any& value);

private:
    using KEYS = std::vector<std::pair<uint32_t, uint32_t>>; // key -> offset
    struct SScope {
        uint32_t base = 0;
        uint32_t end = 0; // sequential form: the object's end
        KEYS keys;        // reading: sorted by key
    };

    [[nodiscard]] bool openKeyed();
    [[nodiscard]] bool openSequential();
    [[nodiscard]] bool readKeyTable(uint32_t count, uint32_t shift, uint32_t limit, KEYS& keys);
    [[nodiscard]] bool readU32(uint32_t& value);
    const SScope& current() const;
    bool lookup(uint32_t k, uint32_t& offset) const;
    void writeU32(uint32_t value);
    void closeScope();

    template <class T> void put(const T& value);
    template <class T> bool take(T& value);
    template <class T> static constexpr size_t minimumSize();
    size_t remaining() const { return m_end - m_stream.tell(); }
    // To a position this reader computed inside the data, which cannot fail.
    void moveTo(size_t position) { (void)m_stream.seek(position); }

    CBinaryStream m_stream;
    bool m_reading = false;
    bool m_finished = false;
    FORM m_form = FORM_KEYED;
    size_t m_end = 0; // reading: end of the value bytes
    std::vector<SScope> m_open;     // writing: open scopes, root first
    std::vector<SScope> m_closed;   // writing: in closing order
    std::vector<SScope> m_scopes;   // reading: keyed form by base offset; sequential form the open stack
    std::vector<size_t> m_stack;    // reading, keyed form: indexes into m_scopes
    size_t m_next = 1;              // reading, keyed form: next scope to hand out
    std::vector<std::shared_ptr<ISerializerExtension>> m_extensions;
};

namespace detail {
template <class T> struct is_vector : std::false_type { };
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type { };
template <class T> struct is_set : std::false_type { };
template <class T, class C, class A> struct is_set<std::set<T, C, A>> : std::true_type { };
template <class T> struct is_map : std::false_type { };
template <class K, class V, class C, class A> struct is_map<std::map<K, V, C, A>> : std::true_type { };
template <class T> inline constexpr bool dependent_false = false;
} // namespace detail

template <class T> void CSerializer::write(uint32_t k, const T& value)
{
    if constexpr (std::is_base_of_v<ISerializable, T>) {
        beginObject(k);
        value.save(*this);
        endObject();
    } else {
        key(k);
        put(value);
    }
}

template <class T> bool CSerializer::read(uint32_t k, T& value)
{
    if constexpr (std::is_base_of_v<ISerializable, T>) {
        if (!beginObject(k))
            return false;
        value.load(*this);
        endObject();
        return true;
    } else {
        return key(k) && take(value);
    }
}

template <class T> void CSerializer::put(const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        uint8_t byte = value ? 1 : 0;
        writeRaw(&byte, 1);
    } else if constexpr (std::is_enum_v<T>) {
        writeU32(static_cast<uint32_t>(static_cast<int32_t>(value)));
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
        writeRaw(&value, 1);
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 4) {
        writeU32(static_cast<uint32_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        writeU32(bits);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        std::string_view text(value);
        writeU32(static_cast<uint32_t>(text.size()));
        writeRaw(text.data(), text.size());
    } else if constexpr (detail::is_vector<T>::value || detail::is_set<T>::value) {
        writeU32(static_cast<uint32_t>(value.size()));
        for (const auto& element : value)
            write(0, element);
    } else if constexpr (detail::is_map<T>::value) {
        writeU32(static_cast<uint32_t>(value.size()));
        for (const auto& [k, v] : value) {
            write(0, k);
            write(0, v);
        }
    } else {
        static_assert(detail::dependent_false<T>, "no serialized form for this type");
    }
}

template <class T> constexpr size_t CSerializer::minimumSize()
{
    if constexpr (std::is_same_v<T, bool> || (std::is_integral_v<T> && sizeof(T) == 1))
        return 1;
    else if constexpr (detail::is_map<T>::value)
        return 4;
    else if constexpr (std::is_base_of_v<ISerializable, T>)
        return 1;
    else
        return 4;
}

template <class T> bool CSerializer::take(T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        uint8_t byte;
        if (!readRaw(&byte, 1))
            return false;
        value = byte != 0;
    } else if constexpr (std::is_enum_v<T>) {
        uint32_t bits;
        if (!readU32(bits))
            return false;
        value = static_cast<T>(static_cast<int32_t>(bits));
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
        return readRaw(&value, 1);
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 4) {
        uint32_t bits;
        if (!readU32(bits))
            return false;
        value = static_cast<T>(bits);
    } else if constexpr (std::is_same_v<T, float>) {
        uint32_t bits;
        if (!readU32(bits))
            return false;
        std::memcpy(&value, &bits, 4);
    } else if constexpr (std::is_same_v<T, std::string>) {
        uint32_t length;
        size_t start = m_stream.tell();
        if (!readU32(length))
            return false;
        if (length > remaining()) {
            moveTo(start);
            return false;
        }
        std::string text(length, '\0');
        (void)readRaw(text.data(), length); // length <= remaining() was checked
        value = std::move(text);
    } else if constexpr (detail::is_vector<T>::value || detail::is_set<T>::value
                         || detail::is_map<T>::value) {
        uint32_t count;
        if (!readU32(count))
            return false;
        if constexpr (detail::is_map<T>::value) {
            constexpr size_t each = minimumSize<typename T::key_type>() + minimumSize<typename T::mapped_type>();
            if (count > remaining() / each)
                return false;
        } else if (count > remaining() / minimumSize<typename T::value_type>()) {
            return false;
        }
        T result;
        if constexpr (detail::is_vector<T>::value)
            result.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            if constexpr (detail::is_map<T>::value) {
                typename T::key_type k {};
                typename T::mapped_type v {};
                if (!read(0, k) || !read(0, v))
                    return false;
                result.insert_or_assign(std::move(k), std::move(v));
            } else {
                typename T::value_type element {};
                if (!read(0, element))
                    return false;
                if constexpr (detail::is_vector<T>::value)
                    result.push_back(std::move(element));
                else
                    result.insert(std::move(element));
            }
        }
        value = std::move(result);
    } else {
        static_assert(detail::dependent_false<T>, "no serialized form for this type");
    }
    return true;
}

} // namespace velnora
