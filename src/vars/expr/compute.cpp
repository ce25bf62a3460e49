/*
 * Evaluates an expression in one left-to-right pass. evaluateLevel reads tokens onto the shared
 * m_tokens stack above a base index, recursing for parentheses and for computed parts of names,
 * and reduce then folds the operators level by level in precedence order, each level left to
 * right. Values are variables of the inherited store or temporaries from a deque that is reused
 * across calls, and compute copies the result text before releasing them. An unknown name is read
 * as 0.
 */
#include "vars/expr/compute.h"

#include "base/atoi.h"

#include <algorithm>
#include <climits>

namespace velnora {

namespace {

constexpr size_t kKeptTemporaryCapacity = 4096;

bool isSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Wrapping 32-bit arithmetic: overflow is defined as two's complement.
int32_t wrap(uint32_t value)
{
    return static_cast<int32_t>(value);
}

} // namespace

CCompute::CCompute(ENCODING encoding) : m_encoding(encoding) {}

CCompute::~CCompute() = default;

void CCompute::addQuote(char quote)
{
    m_quotes.insert(quote);
    // The table mirrors the set so isQuote is one lookup per byte.
    m_isQuote[static_cast<uint8_t>(quote)] = true;
}

void CCompute::setQuotes(const std::set<char>& quotes)
{
    m_quotes.clear();
    // The table is cleared too, so characters dropped from the set stop acting as quotes.
    std::fill(std::begin(m_isQuote), std::end(m_isQuote), false);
    for (char quote : quotes)
        addQuote(quote);
}

std::string CCompute::compute(std::string_view expression)
{
    expression = expression.substr(0, expression.find('\0'));
    const CVariant* value = evaluate(expression);
    std::string result = value ? value->getString() : std::string();
    // The text is copied out first because the result may point at a temporary that the release
    // recycles.
    releaseTemporaries();
    return result;
}

const CVariant* CCompute::evaluate(std::string_view& cursor)
{
    CCursor at{cursor.data(), cursor.data() + cursor.size()};
    CToken result;
    bool ok = evaluateLevel(at, 0, result);
    // Advances the caller's view by what was consumed, including a closing ')' that ended the top
    // level.
    cursor.remove_prefix(static_cast<size_t>(at.pos - cursor.data()));
    return ok ? result.value : nullptr;
}

void CCompute::releaseTemporaries()
{
    // Only the slots used since the last release are recycled; the deque itself never shrinks.
    for (size_t i = 0; i < m_temporariesUsed; ++i)
        m_temporaries[i].recycle(kKeptTemporaryCapacity);
    m_temporariesUsed = 0;
    m_tokens.clear();
}

CVariant* CCompute::newTemporary()
{
    // Slots from earlier evaluations are handed out again before the deque grows.
    if (m_temporariesUsed < m_temporaries.size())
        return &m_temporaries[m_temporariesUsed++];
    ++m_temporariesUsed;
    // A deque keeps earlier elements in place when it grows, so pointers already held by tokens
    // stay valid.
    return &m_temporaries.emplace_back();
}

bool CCompute::lastIsValue(size_t base) const
{
    // Only tokens above base belong to the current level; a value there means another value would
    // stand beside it, which is an error.
    return m_tokens.size() > base && m_tokens.back().op == OP_NONE;
}

CCompute::OPERATOR CCompute::matchOperator(const CCursor& cursor, size_t& length) const
{
    char c = *cursor.pos;
    char next = cursor.pos + 1 < cursor.end ? cursor.pos[1] : '\0';
    // Two-character operators are tried first, so "<=" is never read as "<" followed by "=".
    length = 2;
    if (next == '=') {
        switch (c) {
        case '<': return OP_LE;
        case '>': return OP_GE;
        case '=': return OP_EQ;
        case '!': return OP_NE;
        default: break;
        }
    }
    if (c == '&' && next == '&')
        return OP_AND;
    if (c == '|' && next == '|')
        return OP_OR;
    // A lone '=', '!', '&' or '|' is no operator and ends up as part of a name.
    length = 1;
    switch (c) {
    case '*': return OP_MUL;
    case '/': return OP_DIV;
    case '%': return OP_MOD;
    case '+': return OP_ADD;
    case '-': return OP_SUB;
    case '<': return OP_LT;
    case '>': return OP_GT;
    default: return OP_NONE;
    }
}

bool CCompute::evaluateLevel(CCursor& cursor, int depth, CToken& result)
{
    if (depth > kMaxDepth)
        return false;
    // This level's tokens sit from base up; resize(base) at the end pops them, so the caller sees
    // only `result`.
    const size_t base = m_tokens.size();
    bool ok = true;
    while (ok && !cursor.atEnd()) {
        char c = *cursor.pos;
        size_t length = 0;
        if (isSpace(c)) {
            ++cursor.pos;
        } else if (isDigit(c)) {
            ok = readNumber(cursor, base);
        } else if (isQuote(c)) {
            ok = readString(cursor, base);
        } else if (OPERATOR op = matchOperator(cursor, length); op != OP_NONE) {
            m_tokens.push_back({nullptr, nullptr, op});
            cursor.pos += length;
        } else if (c == '(') {
            if (lastIsValue(base)) {
                ok = false;
                break;
            }
            ++cursor.pos;
            CToken sub;
            if (!evaluateLevel(cursor, depth + 1, sub))
                sub = CToken{}; // reduction rejects the missing value
            m_tokens.push_back(sub);
        } else if (c == ')') {
            ++cursor.pos;
            // The ')' is consumed and ends this level; at the top level it ends the whole
            // expression.
            break;
        } else {
            ok = readName(cursor, base, depth);
        }
    }
    ok = ok && reduce(base, result);
    m_tokens.resize(base);
    return ok;
}

bool CCompute::readNumber(CCursor& cursor, size_t base)
{
    const bool hex = cursor.pos[0] == '0' && cursor.pos + 1 < cursor.end
        && (cursor.pos[1] == 'x' || cursor.pos[1] == 'X');
    const int radix = hex ? 16 : 10;
    if (hex)
        cursor.pos += 2;
    int64_t value = 0;
    for (; !cursor.atEnd(); ++cursor.pos) {
        int digit = hexDigitValue(*cursor.pos);
        if (digit < 0 || digit >= radix)
            break;
        // Clamped while reading, so long digit strings saturate rather than overflow: 99999999999
        // becomes 2147483647, and with a sign -2147483647.
        value = std::min<int64_t>(value * radix + digit, INT32_MAX);
    }
    if (m_tokens.size() > base) {
        const CToken& last = m_tokens.back();
        if (last.op == OP_NONE)
            return false;
        // A '+' or '-' is a sign, folded into the number, when it opens the level or follows
        // another operator: in "2*-3" the '-' follows '*' and makes -3, while in "2-3" it stays
        // binary. Any other operator in that place fails.
        const bool sign = m_tokens.size() - 1 == base || m_tokens[m_tokens.size() - 2].op != OP_NONE;
        if (sign) {
            if (last.op == OP_SUB)
                value = -value;
            else if (last.op != OP_ADD)
                return false;
            m_tokens.pop_back();
        }
    }
    CVariant* number = newTemporary();
    number->setInt(static_cast<int32_t>(value));
    m_tokens.push_back({number, number, OP_NONE});
    return true;
}

bool CCompute::readString(CCursor& cursor, size_t base)
{
    CVariant* text = newTemporary();
    // Starts empty so a literal with no characters still gives a string value. Any registered
    // quote character closes it, not only the one that opened it.
    text->setString({});
    ++cursor.pos;
    const char* run = cursor.pos;
    auto flush = [&] {
        text->appendString(std::string_view(run, static_cast<size_t>(cursor.pos - run)));
    };
    while (!cursor.atEnd()) {
        char c = *cursor.pos;
        if (isQuote(c)) {
            flush();
            ++cursor.pos;
            if (lastIsValue(base))
                return false;
            m_tokens.push_back({text, text, OP_NONE});
            return true;
        }
        // A backslash is dropped and the byte after it is kept as text, so it can hold a quote; a
        // backslash as the last byte leaves the literal unterminated.
        if (c == '\\') {
            flush();
            if (++cursor.pos >= cursor.end)
                break;
            run = cursor.pos++;
            continue;
        }
        // Trailing bytes of a multibyte character are skipped so none of them is taken for a quote
        // or backslash; the skip never passes the end of the input.
        int trailing = 0;
        if (isLeadByte(static_cast<uint8_t>(c), m_encoding, trailing))
            cursor.pos += std::min<ptrdiff_t>(trailing, cursor.end - cursor.pos - 1);
        ++cursor.pos;
    }
    return true; // an unterminated literal gives no token
}

bool CCompute::readName(CCursor& cursor, size_t base, int depth)
{
    std::string composed;
    bool isComposed = false;
    const char* segment = cursor.pos;
    while (!cursor.atEnd()) {
        char c = *cursor.pos;
        size_t length = 0;
        // A name runs up to white space, ')' or an operator. A '(' inside it starts a nested
        // expression whose text is spliced in, so with i equal to 2 the name "a(i)" is looked up
        // as "a2".
        if (isSpace(c) || c == ')' || matchOperator(cursor, length) != OP_NONE)
            break;
        if (isQuote(c))
            return false;
        if (c == '(') {
            composed.append(segment, cursor.pos);
            isComposed = true;
            ++cursor.pos;
            CToken part;
            if (!evaluateLevel(cursor, depth + 1, part))
                return false;
            composed += part.value->getString();
            segment = cursor.pos;
            continue;
        }
        ++cursor.pos;
    }
    std::string_view name(segment, static_cast<size_t>(cursor.pos - segment));
    if (isComposed) {
        composed.append(name);
        name = composed;
    }
    if (lastIsValue(base))
        return false;
    const CVariant* value = find(name);
    if (!value) {
        // An unknown name is set to 0 through the store and looked up again.
        setInt(name, 0);
        value = find(name);
    }
    if (!value) { // a store that refuses the name still reads it as 0
        CVariant* zero = newTemporary();
        zero->setInt(0);
        value = zero;
    }
    // owned stays null so that apply never writes an operator result into a variable; it takes a
    // fresh temporary instead.
    m_tokens.push_back({value, nullptr, OP_NONE});
    return true;
}

namespace {

int operatorLevel(int op)
{
    // Indexed by OPERATOR: 1 is * / %, 2 is + -, 3 the four ordering comparisons, 4 == and !=, 5
    // && and 6 ||; lower levels bind tighter.
    static constexpr int kLevels[] = {0, 1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6};
    return kLevels[op];
}

} // namespace

bool CCompute::reduce(size_t base, CToken& result)
{
    const size_t end = m_tokens.size();
    // An empty level, such as "()" or an empty expression, fails.
    if (end == base)
        return false;
    // A null value comes from a parenthesised part that failed.
    for (size_t i = base; i < end; ++i)
        if (m_tokens[i].op == OP_NONE && !m_tokens[i].value)
            return false;
    // Each pass folds one precedence level left to right, compacting survivors in place from base:
    // "2+3*4" becomes 2+12 and then 14, and "8-2-1" gives 6 and then 5.
    for (int level = 1; level <= 6; ++level) {
        size_t out = base;
        for (size_t i = base; i < m_tokens.size();) {
            CToken token = m_tokens[i];
            const bool skipLeading = level == 2 && i == base;
            if (token.op == OP_NONE || operatorLevel(token.op) != level || skipLeading) {
                m_tokens[out++] = token;
                ++i;
                continue;
            }
            // Both neighbours must be values, so an operator at the end or two operators in a row
            // fail, as in "x+" or "x<<y".
            if (out == base || m_tokens[out - 1].op != OP_NONE)
                return false;
            if (i + 1 >= m_tokens.size() || m_tokens[i + 1].op != OP_NONE)
                return false;
            // The result replaces the left operand in its output slot, and the right operand is
            // skipped.
            if (!apply(token.op, m_tokens[out - 1], m_tokens[i + 1]))
                return false;
            i += 2;
        }
        m_tokens.resize(out);
    }
    if (m_tokens[base].op != OP_NONE)
        return false;
    result = m_tokens[base];
    return true;
}

bool CCompute::apply(OPERATOR op, CToken& left, const CToken& right)
{
    const CVariant& a = *left.value;
    const CVariant& b = *right.value;
    // The left operand's own temporary is reused when it has one, so "1+2+3" rewrites one slot
    // instead of taking a new temporary per step.
    CVariant* dest = left.owned ? left.owned : newTemporary();
    int32_t value = 0;
    switch (op) {
    case OP_MUL:
        value = wrap(static_cast<uint32_t>(a.getInt()) * static_cast<uint32_t>(b.getInt()));
        break;
    case OP_DIV:
    case OP_MOD: {
        const int32_t x = a.getInt();
        const int32_t y = b.getInt();
        if (y == 0)
            return false;
        if (x == INT32_MIN && y == -1) // the one quotient that does not fit: wrap it
            value = op == OP_DIV ? INT32_MIN : 0;
        else
            value = op == OP_DIV ? x / y : x % y;
        break;
    }
    case OP_ADD:
        if (!a.isNumeric() || !b.isNumeric()) {
            // If either side is not numeric, + joins the two texts; when dest already is the left
            // value its text is in place and is not copied onto itself.
            if (dest != &a)
                dest->setString(a.getString());
            dest->appendString(b.getString());
            left = {dest, dest, OP_NONE};
            return true;
        }
        value = wrap(static_cast<uint32_t>(a.getInt()) + static_cast<uint32_t>(b.getInt()));
        break;
    case OP_SUB:
        value = wrap(static_cast<uint32_t>(a.getInt()) - static_cast<uint32_t>(b.getInt()));
        break;
    case OP_LT: value = a.getInt() < b.getInt(); break;
    case OP_GT: value = a.getInt() > b.getInt(); break;
    case OP_LE: value = a.getInt() <= b.getInt(); break;
    case OP_GE: value = a.getInt() >= b.getInt(); break;
    case OP_EQ:
    case OP_NE: {
        // Equality compares texts when either side is a string, integers otherwise.
        const bool equal = !a.isString() && !b.isString() ? a.getInt() == b.getInt() : a.getString() == b.getString();
        value = equal == (op == OP_EQ);
        break;
    }
    // Both sides are evaluated before this point, so && and || never skip the right side.
    case OP_AND: value = a.getInt() != 0 && b.getInt() != 0; break;
    case OP_OR: value = a.getInt() != 0 || b.getInt() != 0; break;
    case OP_NONE: return false;
    }
    // Comparisons and logic store 1 or 0 as integers.
    dest->setInt(value);
    left = {dest, dest, OP_NONE};
    return true;
}

std::string expandParameter(CCompute& compute, std::string_view value)
{
    size_t dollars = 0;
    // Each leading '$' adds one round: "$$x" evaluates x, then evaluates the text of that result.
    while (dollars < value.size() && value[dollars] == '$')
        ++dollars;
    std::string text(value.substr(dollars));
    for (size_t i = 0; i < dollars; ++i)
        text = compute.compute(text);
    return text;
}

} // namespace velnora
