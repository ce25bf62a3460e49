#pragma once
// A small JSON writer for the debugger's bodies, fast enough to answer on
// the frame's own thread: texts are escaped, bytes that are not UTF-8 become
// U+FFFD, numbers that are not finite become null. Commas are its business;
// the caller opens and closes what it writes in order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class CJsonWriter {
public:
    CJsonWriter& beginObject() { return open('{'); }
    CJsonWriter& endObject() { return close('}'); }
    CJsonWriter& beginArray() { return open('['); }
    CJsonWriter& endArray() { return close(']'); }
    // A member's name; its value follows.
    CJsonWriter& key(std::string_view name);
    CJsonWriter& value(std::string_view text);
    CJsonWriter& value(const char* text) { return value(std::string_view(text)); }
    CJsonWriter& value(int64_t number);
    CJsonWriter& value(int32_t number) { return value(static_cast<int64_t>(number)); }
    CJsonWriter& value(uint64_t number);
    CJsonWriter& value(double number);
    // The shortest text that reads back as the same float.
    CJsonWriter& value(float number);
    CJsonWriter& value(bool flag);
    CJsonWriter& null();

    void reserve(size_t bytes) { m_text.reserve(bytes); }
    const std::string& text() const { return m_text; }
    std::string take() { return std::move(m_text); }

    // `text` as a JSON string with its quotes.
    static void appendString(std::string& out, std::string_view text);

private:
    CJsonWriter& open(char bracket);
    CJsonWriter& close(char bracket);
    void separate();
    template <class T>
    CJsonWriter& number(T value);

    std::string m_text;
    // Whether the open container already holds a member.
    std::vector<bool> m_filled;
    bool m_afterKey = false;
};

} // namespace velnora
