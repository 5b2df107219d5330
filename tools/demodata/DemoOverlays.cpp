#include "tools/demodata/DemoOverlays.h"

#include <algorithm>
#include <cmath>

#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/OverlayWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/demodata/DemoHud.h"
#include "tools/demodata/DemoLevels.h"
#include "tools/demodata/DemoPictures.h"

namespace {

constexpr const char* APP_NAME = "Tarvimond";
constexpr const char* RAW = "_raw.full.Win32/";

constexpr int32_t TYPE_XO = 0, TYPE_BG = 11;
constexpr uint32_t SHOWN = 0x01, ACTIVE = 0x02;
constexpr int32_t STATE_HIDDEN = 1;
// Taken off the popups' wrap width (the screen less 200): a page's lines fit the label's panel.
constexpr uint16_t LABEL_MARGIN = 290;

// A rounded panel of one colour with a lighter border, transparent outside.
Picture Panel(uint32_t width, uint32_t height, float radius, const Rgb& fill, const Rgb& border)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return Picture::Make(width, height, 4, [=](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const float fx = x + 0.5f, fy = y + 0.5f;
        const float cx = std::clamp(fx, radius, w - radius), cy = std::clamp(fy, radius, h - radius);
        const float outside = std::hypot(fx - cx, fy - cy) - radius;
        const float alpha = std::clamp(0.5f - outside, 0.0f, 1.0f);
        const Rgb& color = outside > -6.0f ? border : fill;
        return c == 3 ? static_cast<uint8_t>(std::lround(alpha * 255)) : color[c];
    });
}

// A gem of the colour, a diamond on transparent black.
Picture Gem(uint32_t side, const Rgb& color)
{
    const float half = side / 2.0f;
    return Picture::Make(side, side, 4, [=](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const float d = std::fabs(x + 0.5f - half) + std::fabs(y + 0.5f - half);
        const float alpha = std::clamp(half * 0.9f - d + 0.5f, 0.0f, 1.0f);
        const Rgb lit = Mix(color, {255, 255, 255}, std::clamp(1.0f - d / half, 0.0f, 1.0f) * 0.5f);
        return c == 3 ? static_cast<uint8_t>(std::lround(alpha * 255)) : lit[c];
    });
}

bool AddMesh(PakWriter& pak, const std::string& name, const Mesh& mesh, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!Mesh3dxWriter::Build(mesh, 16, bytes, error))
        return false;
    pak.Add(name, std::move(bytes));
    return true;
}

SceneElement Element(int32_t type, uint32_t flags, float x, float y)
{
    SceneElement e;
    e.type = type;
    e.flags = flags;
    e.centre = {x, y, 0.0f};
    return e;
}

// The timer: its frame around the text, which sits an eighth of the size below and right of the
// anchor; left of the corner, where the timer's close button stands.
constexpr float TEXT_X = 880.0f, TEXT_Y = 40.0f, TEXT_SIZE = 32.0f;
constexpr float FRAME_X = TEXT_X + TEXT_SIZE / 8, FRAME_Y = TEXT_Y + TEXT_SIZE / 8;

LayeredDefinition TimerDefinition()
{
    LayeredDefinition timer;
    timer.elements = {Element(TYPE_BG, SHOWN, FRAME_X, FRAME_Y)};
    return timer;
}

} // namespace

void AppendDemoTimerStartState(std::vector<uint8_t>& worldParts)
{
    OverlayWriter::AppendTimerState(worldParts,
                                    {OverlayWriter::InitialState(TimerDefinition()), 0.0f, STATE_HIDDEN, 0.0f});
}

bool AddOverlays(PakWriter& pak, std::string& error)
{
    const LayeredDefinition timer = TimerDefinition();
    std::vector<uint8_t> raw;
    if (!AddPng(pak, "textures/timer_frame.png", Panel(192, 64, 20, {40, 28, 20}, {200, 160, 90}), error) ||
        !AddMesh(pak, std::string(RAW) + "_timer_0.obj.3dx",
                 BuildQuadMesh({{"textures/timer_frame.png", FRAME_X, FRAME_Y, 180.0f, 60.0f}}), error) ||
        !OverlayWriter::BuildTimer(APP_NAME, timer, {TEXT_X, TEXT_Y, 0.0f, TEXT_SIZE}, raw, error))
        return false;
    pak.Add(std::string(RAW) + "_timer_0.raw", std::move(raw));

    // The labels: one dark panel, drawn over the scene of a level, where the bars move and scale
    // it; the page's white text lies in its middle, wrapped to its width. A text's place is an
    // offset from the middle of the screen. Label 1 serves the hidden-object levels, label 2 the
    // mini-games, whose scenes fill the height without a toolbar.
    LayeredDefinition labels;
    labels.elements = {Element(TYPE_BG, SHOWN, 512.0f, 384.0f)};
    const auto onPanel = [](float toolbar) {
        const float menubar = DEMO_MENUBAR_WIDTH;
        const float fit = std::max((1024.0f - menubar) / 1024.0f, (768.0f - toolbar) / 768.0f);
        return LabelRecordSpec{0, LABEL_MARGIN, menubar + fit * 512.0f - 512.0f, fit * 384.0f - 384.0f, 0.0f, 0};
    };
    LabelsFile records;
    records.records = {onPanel(static_cast<float>(DEMO_TOOLBAR_HEIGHT)), onPanel(0.0f)};
    std::vector<uint8_t> labelsRaw;
    if (!AddPng(pak, "textures/label_panel.png", Panel(512, 256, 28, {58, 42, 34}, {200, 160, 90}), error) ||
        !AddMesh(pak, std::string(RAW) + "_labels_0.obj.3dx",
                 BuildQuadMesh({{"textures/label_panel.png", 512.0f, 384.0f, 640.0f, 320.0f}}), error) ||
        !OverlayWriter::BuildLabels(APP_NAME, labels, records, labelsRaw, error))
        return false;
    pak.Add(std::string(RAW) + "_labels_0.raw", std::move(labelsRaw));
    return true;
}

bool AddDemoTooltip(PakWriter& pak, const DemoTooltipTexts& texts, uint16_t clickSound, uint16_t doneSound,
                    std::vector<uint8_t>& state, std::string& error)
{
    // The tab at the left edge (click it to open the panel), the panel beyond the screen's edge,
    // and the two gems on it, hidden until found.
    constexpr float SLIDE = 220.0f;
    const std::vector<QuadSpec> quads = {
        {"textures/tooltip_panel.png", -110.0f, 384.0f, 220.0f, 300.0f},
        {"textures/tooltip_tab.png", 20.0f, 384.0f, 40.0f, 120.0f},
        {"textures/tooltip_gem_a.png", -150.0f, 384.0f, 64.0f, 64.0f},
        {"textures/tooltip_gem_b.png", -70.0f, 384.0f, 64.0f, 64.0f},
    };
    LayeredDefinition definition;
    definition.elements = {
        Element(TYPE_BG, SHOWN, quads[0].x, quads[0].y),
        Element(TYPE_XO, SHOWN | ACTIVE, quads[1].x, quads[1].y),
        Element(TYPE_XO, 0, quads[2].x, quads[2].y),
        Element(TYPE_XO, 0, quads[3].x, quads[3].y),
    };
    TooltipFile tooltip;
    tooltip.state = STATE_HIDDEN;
    tooltip.slide = SLIDE;
    tooltip.triggers = {{2, 0, STUDY_GEM_A, texts.gemA}, {3, 0, STUDY_GEM_B, texts.gemB}};
    tooltip.finalText = texts.done;
    tooltip.show = {static_cast<uint16_t>(STUDY_DECORATION)}; // an element of level 0
    tooltip.doneSound = doneSound;
    tooltip.clickSound = clickSound;
    std::vector<uint8_t> raw;
    if (!AddPng(pak, "textures/tooltip_panel.png", Panel(128, 256, 16, {60, 40, 30}, {200, 160, 90}), error) ||
        !AddPng(pak, "textures/tooltip_tab.png", Panel(32, 128, 12, {200, 160, 90}, {250, 220, 150}), error) ||
        !AddPng(pak, "textures/tooltip_gem_a.png", Gem(64, {40, 180, 90}), error) ||
        !AddPng(pak, "textures/tooltip_gem_b.png", Gem(64, {60, 90, 220}), error) ||
        !AddMesh(pak, std::string(RAW) + "_tooltip_0.obj.3dx", BuildQuadMesh(quads), error) ||
        !AddMesh(pak, std::string(RAW) + "_tooltip_0.col.3dx", BuildCollisionQuadMesh(quads), error) ||
        !OverlayWriter::BuildTooltip(APP_NAME, definition, tooltip, raw, error))
        return false;
    pak.Add(std::string(RAW) + "_tooltip_0.raw", std::move(raw));
    OverlayWriter::AppendTooltipState(
        state, {OverlayWriter::InitialState(definition), 0, tooltip.closed, 0.0f, STATE_HIDDEN, tooltip.finalText});
    return true;
}
