#pragma once
// Registers the text tags and the link tags with the engine. Both must
// outlive the engine's use of them.
namespace velnora {

class CVelnora;
class CMessageFlow;

void registerMessageTags(CVelnora& engine, CMessageFlow& flow);

} // namespace velnora
