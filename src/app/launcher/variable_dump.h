#pragma once
// Every variable of the store in the debug server's GET /var form.
#include <string>

namespace velnora {

class CVariables;

std::string formatVariableDump(const CVariables& variables);

} // namespace velnora
