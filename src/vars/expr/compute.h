#pragma once
// The expression language of scenario parameters: integers, quoted strings,
// variable names (with computed parts), parentheses and ten binary operators.
// Evaluation never reports; a failure is the empty result.
#include "base/encoding.h"
#include "vars/expr/variables.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class CCompute : public CVariables {
public:
    // `encoding` decides which bytes begin multibyte characters in texts.
    explicit CCompute(ENCODING encoding);
    CCompute(const CCompute&) = delete;
    CCompute& operator=(const CCompute&) = delete;
    ~CCompute() override;

    // The text of the result, or "" when evaluation fails. The text ends at
    // the first NUL byte, as a C string would.
    std::string compute(std::string_view expression);
    // Evaluates from the front of `cursor` up to its end or an unmatched ")",
    // advancing it. The result lives until the next compute or
    // releaseTemporaries; nullptr on failure.
    const CVariant* evaluate(std::string_view& cursor);
    void releaseTemporaries();

    void addQuote(char quote);
    const std::set<char>& quotes() const { return m_quotes; }
    ENCODING encoding() const { return m_encoding; }

    // Deeper nesting of parentheses fails instead of exhausting the stack.
    static constexpr int kMaxDepth = 200;

protected:
    void setQuotes(const std::set<char>& quotes);

private:
    enum OPERATOR : uint8_t { OP_NONE, OP_MUL, OP_DIV, OP_MOD, OP_ADD, OP_SUB, OP_LT, OP_GT, OP_LE, OP_GE, OP_EQ, OP_NE, OP_AND, OP_OR };
    // A value (op == OP_NONE; value may be null after a failed sub-expression)
    // or an operator. `owned` is set when the value is a temporary only this
    // token refers to, so a result may reuse it.
    struct CToken {
        const CVariant* value = nullptr;
        CVariant* owned = nullptr;
        OPERATOR op = OP_NONE;
    };
    struct CCursor {
        const char* pos;
        const char* end;
        bool atEnd() const { return pos >= end; }
    };

    bool evaluateLevel(CCursor& cursor, int depth, CToken& result);
    bool readNumber(CCursor& cursor, size_t base);
    bool readString(CCursor& cursor, size_t base);
    bool readName(CCursor& cursor, size_t base, int depth);
    bool reduce(size_t base, CToken& result);
    bool apply(OPERATOR op, CToken& left, const CToken& right);
    OPERATOR matchOperator(const CCursor& cursor, size_t& length) const;
    bool lastIsValue(size_t base) const;
    CVariant* newTemporary();
    bool isQuote(char c) const { return m_isQuote[static_cast<uint8_t>(c)]; }

    std::set<char> m_quotes;
    bool m_isQuote[256] = {};
    ENCODING m_encoding;
    std::deque<CVariant> m_temporaries;
    size_t m_temporariesUsed = 0;
    std::vector<CToken> m_tokens;
};

// A tag parameter's value: one or more leading "$" are stripped and the rest
// is evaluated once per "$", each result replacing the value. Other values
// come back unchanged.
std::string expandParameter(CCompute& compute, std::string_view value);

} // namespace velnora
