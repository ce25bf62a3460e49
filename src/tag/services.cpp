/*
 * Fills each empty service member with a freshly made null implementation and leaves members
 * already set untouched, so after completeWithNulls every member points to an object.
 */
#include "tag/services.h"

#include "tag/null_services.h"

namespace velnora {

namespace {

// TNull must derive from TInterface, so that the shared_ptr from make_shared converts to the
// member's pointer type.
template <class TNull, class TInterface> void fill(std::shared_ptr<TInterface>& member)
{
    if (!member)
        member = std::make_shared<TNull>();
}

} // namespace

void CEngineServices::completeWithNulls()
{
    fill<CNullLua>(lua);
    fill<CNullSave>(save);
    fill<CNullMessages>(messages);
    fill<CNullStage>(stage);
    fill<CNullSound>(sound);
    fill<CNullBacklog>(backlog);
    fill<CNullVideo>(video);
    fill<CNullHttp>(http);
    fill<CNullDebugger>(debugger);
}

} // namespace velnora
