#pragma once
// The parts behind the engine object, for the engine's own system tags and for
// white-box tests and benchmarks of the engine. Other code sees the engine
// through its tag context, its save port and its script position.

#include "engine/velnora.h"

namespace velnora {

struct CEngineParts {
    static CInterpreter& interpreter(CVelnora& engine) { return engine.interpreter(); }
    static CEventBlocks& events(CVelnora& engine) { return engine.events(); }
    static CEngineState& state(CVelnora& engine) { return engine.state(); }
    static CEngineLog& log(CVelnora& engine) { return engine.log(); }
};

} // namespace velnora
