#pragma once
// Touch gestures as keys: one finger is the left button, two and three
// fingers are 139 and 140, a hold clicks 143 and flicks click 151-154.
#include "input/input_base.h"
#include "input/multi_touch.h"

namespace velnora {

class CVelnoraTouch : public CMultiTouch {
public:
    // `input` must outlive the touch state.
    explicit CVelnoraTouch(CInputBase& input)
        : m_input(input)
    {
    }

    // While disabled (a native dialog is open) gestures press no keys.
    void setDisabled(bool disabled) { m_disabled = disabled; }
    bool isDisabled() const { return m_disabled; }

protected:
    void touchDown(int32_t fingers) override;
    void touchMove(CTouchPoint point) override;
    void touchUp(int32_t fingers) override;
    void touchHold() override;
    void touchFlick(FLICK direction) override;

private:
    CInputBase& m_input;
    bool m_disabled = false;
};

} // namespace velnora
