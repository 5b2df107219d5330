// Reads each input as the hint's and then the toolbar's profile part, as a continued game does,
// then plays what was read: frames of the bar's animation, items taken away and highlighted, the
// texts drawn, the charge, a click on the button and hints added, and both parts written back.
// The first byte gives the frames run, the second the time factor and the removals' animation.
#include <cstddef>
#include <cstdint>

#include "game/levels/Hint.h"
#include "game/levels/Toolbar.h"
#include "tests/fuzz/FuzzScreenWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FuzzScreenWorld world;
    WorldData* wd = world.Data();
    wd->m_wRealWidth = wd->m_wVirtualWidth = 1024;
    wd->m_wRealHeight = wd->m_wVirtualHeight = 768;
    wd->m_dTimeFactor = 0.25 * (data[1] & 15);
    CHint hint(wd);
    CToolbar toolbar(wd);
    // The compiled-in layout and speeds.
    toolbar.m_fTextStartX = 85.0f;
    toolbar.m_fTextSeparatorX = 42.0f;
    toolbar.m_fTextWidthMaxX = 977.0f;
    toolbar.m_fFadeInSpeed = toolbar.m_fRenderSpeed = toolbar.m_fFadeOutSpeed = 0.075f;
    toolbar.m_fHighlightSpeed = 0.025f;
    hint.m_nHintMax = 9;
    hint.m_fChargeTotal = 60.0f;
    hint.m_fTimerHalfWidth = 32.0f;
    CMemoryStream stream(STREAM_READ, data + 2, size - 2);
    if (hint.LoadState(&stream, 63) >= 0 && toolbar.LoadState(&stream, 63) >= 0) {
        const bool animate = data[1] & 16;
        for (int frame = 0; frame < (data[0] & 63); ++frame) {
            toolbar.Update();
            hint.UpdateCharge();
            if (frame % 7 == 3 && !toolbar.m_listItems.empty())
                toolbar.RemoveItem(toolbar.m_listItems.front()->m_nStringId, animate);
            if (frame % 11 == 5 && !toolbar.m_listItems.empty())
                toolbar.HighlightItem(toolbar.m_listItems.back()->m_nStringId);
        }
        toolbar.RenderItems();
        toolbar.IsItemShown(0);
        wd->m_vMouse = wd->m_vMouseDown = CVector2(0.0f, 0.0f);
        hint.OnClick(0.0f, 0.0f);
        hint.AddHints(data[0] >> 6);
        SinkStream sink;
        hint.SaveState(&sink);
        toolbar.SaveState(&sink);
    }
    toolbar.Unload();
    hint.Unload();
    world.Forget();
    return 0;
}
