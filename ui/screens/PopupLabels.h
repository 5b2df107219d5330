// What a popup text reads of the labels overlay: its records, each the place of a page's text,
// a width taken off the page's wrap and a kind, and the drawing of a record's picture behind the
// page. The world hands its labels to the popups through this, so that ui/ needs nothing above it.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"

// A record of this kind wraps its page to the width between the menu dialog's navigation buttons.
inline constexpr int32_t LABEL_KIND_DIALOG_WIDTH = 2;

class IPopupLabels {
public:
    virtual ~IPopupLabels() = default;

    // Records 0 to count - 1; the other calls are made only with one of them.
    virtual int32_t GetLabelCount() = 0;
    virtual CVector3 GetLabelPosition(int32_t record) = 0;
    virtual uint16_t GetLabelWidth(int32_t record) = 0;
    virtual int32_t GetLabelKind(int32_t record) = 0;
    virtual void ShowLabel(int32_t record) = 0;
};
