#pragma once
// Draw order of child names: two numeric names ("-"? digits, or empty)
// compare as integers, two other names bytewise with the shorter name first on
// a tie. So "-5" < "2" < "10", and "10" < "2a". A numeric name comes before
// any other: comparing mixed pairs bytewise would not be transitive ("2" <
// "10" < "1a" < "2") and would corrupt the ordered maps of the tree.
#include <string>
#include <string_view>

namespace velnora {

bool isNumericName(std::string_view name);
bool childNameLess(std::string_view a, std::string_view b);

struct CChildNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return childNameLess(a, b); }
};

} // namespace velnora
