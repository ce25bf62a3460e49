#pragma once
// A script value: a 32-bit integer or a byte string, each converted to the
// other on demand and cached.
#include <cstdint>
#include <string>
#include <string_view>

namespace velnora {

class CVariant {
public:
    CVariant() = default;
    explicit CVariant(int32_t value) : m_int(value) {}
    explicit CVariant(std::string_view text) : m_isString(true), m_string(text) {}
    CVariant(const CVariant&) = default;
    CVariant(CVariant&&) noexcept = default;
    CVariant& operator=(const CVariant&) = default;
    CVariant& operator=(CVariant&&) noexcept = default;

    virtual ~CVariant();
    virtual const std::string& getString() const;
    virtual int32_t getInt() const;
    virtual void setString(std::string_view text);
    virtual void setInt(int32_t value);
    virtual bool isString() const;
    virtual bool isNumeric() const;
    virtual bool equalsInt(int32_t value) const;

    // Appends to the text form, turning an integer into its decimal text first.
    void appendString(std::string_view tail);
    // Back to the integer 0 for reuse; a text buffer above keepCapacity is freed.
    void recycle(size_t keepCapacity);

private:
    bool m_isString = false;
    mutable bool m_cached = false;
    mutable std::string m_string;
    mutable int32_t m_int = 0;
};

// The text-to-number rule of getInt: "0x"/"0X" first means base 16, else base
// 10 after white space and one sign; overflow gives 0xFFFFFFFF, "-" negates.
int32_t parseVariantInt(std::string_view text);
// Whether getInt of the text reads the whole text as a number.
bool isNumericText(std::string_view text);

} // namespace velnora
