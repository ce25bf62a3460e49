#pragma once
// [X] UTF-8 output to standard output  [ ] a console window of its own
#include "host/console.h"

namespace velnora::os {

class CConsole : public host::IConsole {
public:
    void write(std::string_view utf8) override;
};

} // namespace velnora::os
