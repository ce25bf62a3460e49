#pragma once
// What a tag handler of this subsystem receives until the engine's script
// blocks exist: the block's parameters after "$" expansion, and a way to
// report a scenario error at the block.
#include <map>
#include <string>
#include <string_view>

namespace velnora {

class CTagParameters {
public:
    CTagParameters() = default;
    CTagParameters(std::initializer_list<std::pair<const std::string, std::string>> values) : m_values(values) {}

    void set(std::string_view key, std::string_view value) { m_values.insert_or_assign(std::string(key), std::string(value)); }
    bool has(std::string_view key) const { return m_values.find(key) != m_values.end(); }
    // "" when the parameter is absent.
    const std::string& get(std::string_view key) const;
    // Present and not exactly "0": the boolean rule of system tags.
    bool flag(std::string_view key) const { return has(key) && get(key) != "0"; }
    const std::map<std::string, std::string, std::less<>>& values() const { return m_values; }

private:
    std::map<std::string, std::string, std::less<>> m_values;
};

// The engine's reportAt for the block being run. Messages are UTF-8 as they
// stand in the sources; the log converts them to its encoding.
class ITagReporter {
public:
    enum LEVEL : int { LEVEL_ERROR = 1, LEVEL_WARNING = 2, LEVEL_TRACE = 3 };
    virtual ~ITagReporter() = default;
    virtual void report(LEVEL level, std::string_view message) = 0;
};

} // namespace velnora
