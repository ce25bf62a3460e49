#pragma once
// Registers the text tags and the link tags with the engine. Both must
// outlive the engine's use of them.
namespace velnora {

class ITagContext;
class CMessageFlow;

void registerMessageTags(ITagContext& engine, CMessageFlow& flow);

} // namespace velnora
