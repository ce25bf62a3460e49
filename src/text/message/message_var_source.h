#pragma once
// What the var tag reads of the message layers: the current layer's text
// size, and the tags of a layer's page or of a backlog page (through the
// page sink the backlog plugs in; none until it does).
#include "vars/var_sources.h"

namespace velnora {

class CMessageFlow;

class CMessageVarSource : public IVarMessages {
public:
    // `flow` must outlive this.
    explicit CMessageVarSource(CMessageFlow& flow) : m_flow(flow) { }

    std::optional<CLayerSize> currentLayerSize() override;
    std::optional<std::vector<std::string>> messageTags(std::string_view id, bool allFont) override;
    int32_t backlogSize() override;
    std::vector<std::string> backlogTags(int32_t page, bool allFont) override;

private:
    CMessageFlow& m_flow;
};

} // namespace velnora
