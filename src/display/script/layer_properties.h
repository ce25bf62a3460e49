#pragma once
// Reading layer tag parameters: integers as atoi reads them, the script
// boolean (false only for "0"), number lists, and the common property setter
// that every layer tag applies in one fixed order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velnora {

class IDisplayObject;

namespace layer_params {

using PARAMS = std::map<std::string, std::string>;

// atoi, saturated to 32 bits instead of overflowing.
int32_t toInt(const std::string& text);
// False only for exactly "0".
bool toBool(const std::string& text);
// The numbers of a comma-separated list, each read as a number parameter.
std::vector<double> toNumbers(const std::string& text);

const std::string* find(const PARAMS& params, const char* key);

// The layer property parameters present in `params`, applied to `object`.
void applyProperties(IDisplayObject& object, const PARAMS& params);

} // namespace layer_params

} // namespace velnora
