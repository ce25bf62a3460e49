/*
 * Looks up one parameter and, when it is absent, returns a function-local static empty string, so
 * the returned reference stays valid after the call.
 */
#include "vars/tag_parameters.h"

namespace velnora {

const std::string& CTagParameters::get(std::string_view key) const
{
    static const std::string kEmpty;
    auto it = m_values.find(key);
    return it == m_values.end() ? kEmpty : it->second;
}

} // namespace velnora
