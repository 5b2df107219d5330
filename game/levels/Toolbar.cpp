/*
 * Runs two HUD bands: a bottom bar that lists names with their counts, and a menubar with buttons
 * that call the world. AddItem and RemoveItem change the list, Update steps the visible entries
 * through their states and sets visibility and offsets, and RenderItems draws from those results,
 * so Update has to run before it. Load makes the quads before the containers that show them, and
 * Unload takes them down in the opposite order. The saved state carries the entries, while their
 * text containers and widths are rebuilt on loading.
 */
#include "game/levels/Toolbar.h"

#include <algorithm>
#include <cstdint>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/Log.h"
#include "core/ParameterReader.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTextContainer.h"
#include "game/levels/HudDrawing.h"
#include "game/levels/HudWorld.h"
#include "game/levels/LevelConstants.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/StringTable.h"
#include "ui/text/VorelFont.h"

namespace {

// A bad picture name is a data mistake the log shows.
constexpr bool LOG_TOOLBAR = true;

constexpr uint32_t QUAD_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16;
constexpr uint32_t QUAD_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0;
static_assert(QUAD_CREATE_FLAGS == 0x8010 && QUAD_RENDER_FLAGS == 0xC29);
constexpr uint32_t TEXTURE_KIND = RESOURCE_SHARED;

constexpr size_t NAME_CHARS = AUTOLOAD_NAME_CHARS;
constexpr size_t ITEM_TEXT_CHARS = 32; // the count prefix

// Sets the placement from scratch on each draw. Identity drops the scale of the previous frame,
// which is why a scale of 1 needs no call.
void PlaceText(C3DTextContainer* text, float x, float y, float scale)
{
    text->ResetMatrixPointer();
    text->Identity();
    if (scale != 1.0f)
        text->Scale(scale);
    const CVector3 at(x, y, 0.0f);
    text->SetPosition(&at);
    text->Update();
}

} // namespace

// The renderer may be gone by now; it frees the texts' containers that are left itself.
CToolbar::~CToolbar() = default;

// The size comes from the picture's name, not from its pixels: 800x60 in the name gives 800 and
// 60. Both values start at -1, so a name that yields no size fails the test below.
bool CToolbar::BandSize(const char16_t* name, float* width, float* height) const
{
    int32_t w = -1, h = -1;
    GetTextureSizeFromName(name, &w, &h);
    if (w <= 0 || h <= 0) {
        Log(m_pWorldData->m_szLogPath, LOG_TOOLBAR,
            u"# CToolbar::Load \"%s\" invalid file format, must be \"name.WidthxHeight.ext\"\n", name);
        return false;
    }
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
    return true;
}

// Makes one quad as large as the size in the picture's name. The object is stored for the caller
// as soon as it exists, so Unload can free it after a later failure; width and height are set only
// on full success.
RESULT CToolbar::LoadBand(const char16_t* section, const char16_t* key, const char16_t* def, bool bottom,
                          C3DObject** object, float* width, float* height)
{
    WorldData* wd = m_pWorldData;
    const CParameterReader* params = wd->m_pGameParams;
    char16_t name[NAME_CHARS] = {};
    if (params)
        params->GetString(section, key, def, name, NAME_CHARS);
    else
        FormatString(name, NAME_CHARS, u"%s", def);
    float w = 0.0f, h = 0.0f;
    if (!BandSize(name, &w, &h))
        return ERR_FAILED;
    C3DEngine* engine = WorldRenderer(wd);
    C3DObject* obj = engine ? engine->CreateObject(QUAD_CREATE_FLAGS, QUAD_RENDER_FLAGS) : nullptr;
    *object = obj;
    if (!obj)
        return ERR_FAILED;
    // The bar stands on the bottom of the screen, the menubar hangs from its top.
    const float y1 = bottom ? static_cast<float>(wd->m_wRealHeight) : h;
    // On a screen 768 high, a bar 60 high spans y 708 to 768.
    const float y0 = bottom ? y1 - h : 0.0f;
    obj->Create(1, 4, 4);
    obj->Lock();
    SetQuad(obj, 0, {{{0, y0, 0, 0}, {w, y0, 1, 0}, {0, y1, 0, 1}, {w, y1, 1, 1}}});
    obj->Finalize(true);
    obj->ResetMatrixPointer();
    obj->Identity();
    if (AutoLoad3DObjectTextureFromParam(eLoadTextureFromPacker, obj, TEXTURE_KIND, TEXTURE_FLAGS, 0, params, section,
                                         key, def, wd) < 0)
        return ERR_FAILED;
    *width = w;
    *height = h;
    return 0;
}

// One object holds a quad per button. The group index is also the button's container id in
// MakeContainers, so the order of the atlas cells must follow the MENUBAR_BUTTON values.
RESULT CToolbar::LoadButtons(float half)
{
    WorldData* wd = m_pWorldData;
    C3DEngine* engine = WorldRenderer(wd);
    m_pButtonsObject = engine ? engine->CreateObject(QUAD_CREATE_FLAGS, QUAD_RENDER_FLAGS) : nullptr;
    if (!m_pButtonsObject)
        return ERR_FAILED;
    const float h = half;
    m_pButtonsObject->Create(MENUBAR_BUTTONS, 4 * MENUBAR_BUTTONS, 4 * MENUBAR_BUTTONS);
    m_pButtonsObject->Lock();
    // A 2 x 2 atlas: menu, zoom, locked zoom, tutorial.
    for (int32_t g = 0; g < MENUBAR_BUTTONS; ++g) {
        const float u0 = 0.5f * static_cast<float>(g % 2), v0 = 0.5f * static_cast<float>(g / 2);
        const float u1 = u0 + 0.5f, v1 = v0 + 0.5f;
        SetQuad(m_pButtonsObject, g, SquareCorners(h, u0, v0, u1, v1));
    }
    m_pButtonsObject->Finalize(true);
    m_pButtonsObject->ResetMatrixPointer();
    m_pButtonsObject->Identity();
    return AutoLoad3DObjectTextureFromParam(eLoadTextureFromPacker, m_pButtonsObject, TEXTURE_KIND, TEXTURE_FLAGS, 0,
                                            wd->m_pGameParams, u"MENUBAR", u"BUTTONS_MENU_TEXTURE_FILE_NAME",
                                            u"buttons.ingame.png", wd);
}

// Runs after the three objects are made, since it hands them to the containers. Each band has its
// own root, and OnClick picks in the menubar's tree.
RESULT CToolbar::MakeContainers(const CVector3 positions[MENUBAR_BUTTONS], float half)
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return ERR_FAILED;
    m_pMenubarContainer = engine->CreateContainer(MENUBAR_ROOT_ID, true);
    m_pBarContainer = engine->CreateContainer(TOOLBAR_ROOT_ID, true);
    C3DObjectContainer* menubarQuad = engine->CreateObjectContainer(MENUBAR_QUAD_ID, false);
    C3DObjectContainer* barQuad = engine->CreateObjectContainer(TOOLBAR_QUAD_ID, false);
    // Whatever was made is destroyed by Unload through its root, or here when it has none.
    if (!m_pMenubarContainer || !m_pBarContainer || !menubarQuad || !barQuad) {
        if (menubarQuad)
            engine->DestroyContainer(menubarQuad);
        if (barQuad)
            engine->DestroyContainer(barQuad);
        return ERR_FAILED;
    }
    menubarQuad->SetObject(m_pMenubarObject);
    barQuad->SetObject(m_pBarObject);
    m_pMenubarContainer->AttachChild(menubarQuad, true);
    m_pBarContainer->AttachChild(barQuad, true);
    const float extents[4] = {half, 1.1f * half, half, 1.1f * half};
    // The index serves as container id, quad group and position index at once. Both zoom buttons
    // get the same position, and UpdateMenubarButtons decides which of the two is visible.
    for (int32_t b = 0; b < MENUBAR_BUTTONS; ++b) {
        C3DObjectContainer* button = engine->CreateObjectContainer(static_cast<uint32_t>(b), false);
        if (!button)
            return ERR_FAILED;
        button->SetObject(m_pButtonsObject);
        button->SetGroup(b);
        button->SetPosition(&positions[b]);
        button->SetExtents(extents);
        m_pMenubarContainer->AttachChild(button, b != static_cast<int32_t>(MENUBAR_BUTTON_ZOOM_LOCKED));
        m_apButtons[b] = button;
    }
    m_pMenubarContainer->Update();
    m_pBarContainer->Update();
    return 0;
}

// A failure leaves what was made so far in the members, where Unload finds it. The bar's height
// and the menubar's width are kept for HitTest.
RESULT CToolbar::Load()
{
    WorldData* wd = m_pWorldData;
    const CParameterReader* params = wd->m_pGameParams;
    const auto getFloat = [params](const char16_t* section, const char16_t* key, float def) {
        return params ? params->GetFloat(section, key, def) : def;
    };
    m_fTextStartX = getFloat(u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_START_X", 1.0f);
    m_fTextSeparatorX = getFloat(u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_SEPARATOR_X", 1.0f);
    m_fTextWidthMaxX = getFloat(u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_WIDTH_MAX_X", 1.0f);
    // The byte cast has to come before the shifts: -1 becomes 255, whereas a negative value would
    // spread its sign bits over the other channels. The defaults give 0xFFFF0000, opaque red.
    const auto channel = [params](const char16_t* key, int8_t def) {
        return static_cast<uint8_t>(params ? params->GetChar(u"TOOLBAR", key, def) : def);
    };
    m_dwFadeColor = 0xFF000000u | static_cast<uint32_t>(channel(u"TOOLBAR_TEXT_FADE_COLOR_R", -1)) << 16 |
                    static_cast<uint32_t>(channel(u"TOOLBAR_TEXT_FADE_COLOR_G", 0)) << 8 |
                    channel(u"TOOLBAR_TEXT_FADE_COLOR_B", 0);
    m_fFadeInSpeed = getFloat(u"TOOLBAR", u"TOOLBAR_FADE_IN_SPEED", 0.1f);
    m_fRenderSpeed = getFloat(u"TOOLBAR", u"TOOLBAR_RENDER_SPEED", 0.1f);
    m_fHighlightSpeed = getFloat(u"TOOLBAR", u"TOOLBAR_HIGHLIGHT_SPEED", 0.1f);
    m_fFadeOutSpeed = getFloat(u"TOOLBAR", u"TOOLBAR_FADE_OUT_SPEED", 0.1f);

    float barWidth = 0.0f, barHeight = 0.0f, menubarWidth = 0.0f, menubarHeight = 0.0f;
    if (LoadBand(u"TOOLBAR", u"TOOLBAR_TEXTURE_FILE_NAME", u"toolbar.png", true, &m_pBarObject, &barWidth, &barHeight) <
        0)
        return ERR_FAILED;
    m_fBarHeight = barHeight;
    if (LoadBand(u"MENUBAR", u"MENUBAR_TEXTURE_FILE_NAME", u"menubar.png", false, &m_pMenubarObject, &menubarWidth,
                 &menubarHeight) < 0)
        return ERR_FAILED;
    m_fMenubarWidth = menubarWidth;

    const float half = getFloat(u"MENUBAR", u"BUTTON_WIDTH", 32.0f) / 2.0f;
    const auto position = [&](const char16_t* keyX, const char16_t* keyY) {
        return CVector3(getFloat(u"MENUBAR", keyX, 0.0f), getFloat(u"MENUBAR", keyY, 0.0f), 0.0f);
    };
    const CVector3 zoom = position(u"ZOOM_BUTTON_POS_X", u"ZOOM_BUTTON_POS_Y");
    const CVector3 positions[MENUBAR_BUTTONS] = {position(u"MENU_BUTTON_POS_X", u"MENU_BUTTON_POS_Y"), zoom, zoom,
                                                 position(u"TUTO_BUTTON_POS_X", u"TUTO_BUTTON_POS_Y")};
    if (LoadButtons(half) < 0)
        return ERR_FAILED;
    return MakeContainers(positions, half);
}

// The items go first, as their texts are destroyed through the renderer. Roots go before objects,
// so that no container is left pointing at a destroyed quad.
RESULT CToolbar::Unload()
{
    Clear();
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return 0;
    for (C3DContainer** root : {&m_pMenubarContainer, &m_pBarContainer}) {
        if (*root)
            engine->DestroyContainer(*root);
        *root = nullptr;
    }
    for (C3DContainer*& button : m_apButtons)
        button = nullptr;
    for (C3DObject** object : {&m_pBarObject, &m_pMenubarObject, &m_pButtonsObject}) {
        if (*object)
            engine->DestroyObject(*object);
        *object = nullptr;
    }
    return 0;
}

// A count of 3 puts "3 x " before the name; below 2 the name stands alone. MeasureItem and
// SetItemTexts both take their string from here.
std::u16string CToolbar::ItemText(const CToolbarItem& item) const
{
    const char16_t* name = GetStringFromTable(item.m_nStringId, STRING_TABLE_MAIN, m_pWorldData);
    if (item.m_nCount < 2)
        return name;
    char16_t prefix[ITEM_TEXT_CHARS];
    FormatString(prefix, ITEM_TEXT_CHARS, u"%d x ", item.m_nCount);
    const GameData* gd = m_pWorldData->m_pGameData;
    // The table's strings are already in the charset font's codes; the prefix is made here.
    if (gd && gd->m_nFontType == FONT_TYPE_CHARSET)
        RemapTextSymbols(prefix, m_pWorldData);
    return std::u16string(prefix) + name;
}

// AddItem relies on this search to raise an existing count instead of making a second entry. The
// pointer stays good until Update, RemoveItem or Clear erases the entry.
CToolbarItem* CToolbar::FindItem(int32_t stringId) const
{
    for (const auto& item : m_listItems)
        if (item->m_nStringId == stringId)
            return item.get();
    return nullptr;
}

// The two containers, in the normal and the fade colour, are drawn over each other for the
// cross-fade. One that cannot be made stays null, and RenderItems then skips the entry.
void CToolbar::MakeTexts(CToolbarItem& item)
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    const GameData* gd = m_pWorldData->m_pGameData;
    if (!engine)
        return;
    const CVector2 size = gd ? gd->m_vToolbarFontSize : CVector2(0.0f, 0.0f);
    const uint32_t colors[2] = {gd ? (gd->m_nTextColor | 0xFF000000u) : 0xFFFFFFFFu, m_dwFadeColor};
    C3DTextContainer** texts[2] = {&item.m_pNormalText, &item.m_pFadeText};
    for (int i = 0; i < 2; ++i) {
        C3DTextContainer* text = engine->CreateTextContainer(0, true);
        *texts[i] = text;
        if (!text)
            continue;
        text->SetCallback(&DrawTextCallback);
        text->SetUserValue(reinterpret_cast<uintptr_t>(m_pWorldData));
        text->SetScale(size.x, size.y);
        text->SetFlags(static_cast<uint16_t>(FONT_CENTER_X | FONT_CENTER_Y));
        text->SetColor(colors[i], false, 0);
    }
}

void CToolbar::SetItemTexts(CToolbarItem& item)
{
    const std::u16string text = ItemText(item);
    for (C3DTextContainer* container : {item.m_pNormalText, item.m_pFadeText})
        if (container)
            container->SetTextCopy(text.c_str());
}

// Refreshes the width from which Update and RenderItems lay out the row. RemoveItem alone asks for
// a slide; without it m_fValue and m_fSlide are left as they are.
void CToolbar::MeasureItem(CToolbarItem& item, bool slide)
{
    const GameData* gd = m_pWorldData->m_pGameData;
    CVorelFont* font = gd ? gd->m_pFont : nullptr;
    const float oldWidth = item.m_vExtent.x;
    CVector3 extent(0.0f, 0.0f, 0.0f);
    if (font)
        font->MeasureText(&extent, ItemText(item).c_str(), gd->m_vToolbarFontSize.x, gd->m_vToolbarFontSize.y);
    item.m_vExtent = extent;
    // The count prefix went: the items after this one slide back by what it took.
    if (slide && item.m_nCount < 2 && extent.x > 0.0f) {
        // Going from 120 wide to 90 gives a slide of 30. Update moves this name and those after it
        // right by 30 times m_fValue, so they start near their old places and settle as the value
        // falls to 0.
        item.m_fValue = 1.0f;
        item.m_fSlide = oldWidth - extent.x;
    }
}

void CToolbar::DestroyItem(CToolbarItem& item)
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    for (C3DTextContainer** text : {&item.m_pNormalText, &item.m_pFadeText}) {
        if (*text && engine)
            engine->DestroyContainer(*text);
        *text = nullptr;
    }
}

// A string already listed has its count raised, which stops at INT32_MAX instead of overflowing. A
// new entry goes to the end, so the list keeps the order of adding.
void CToolbar::AddItem(int32_t stringId, bool animate)
{
    if (CToolbarItem* item = FindItem(stringId)) {
        if (item->m_nCount < INT32_MAX)
            ++item->m_nCount;
        MeasureItem(*item, false);
        return;
    }
    auto item = std::make_unique<CToolbarItem>();
    item->m_nStringId = stringId;
    item->m_nItemState = animate ? TOOLBAR_ITEM_FADE_IN : TOOLBAR_ITEM_SHOWN;
    MeasureItem(*item, false);
    MakeTexts(*item);
    SetItemTexts(*item);
    m_listItems.push_back(std::move(item));
    ++m_nItemCount;
}

// Takes one from the entry's count. True means this call emptied the list; an unknown string, a
// count still above 0 and an entry that leaves by animation give false.
bool CToolbar::RemoveItem(int32_t stringId, bool animate)
{
    for (auto at = m_listItems.begin(); at != m_listItems.end(); ++at) {
        CToolbarItem& item = **at;
        if (item.m_nStringId != stringId)
            continue;
        // A count from a profile may be at the end of its range.
        if (item.m_nCount > INT32_MIN)
            --item.m_nCount;
        if (item.m_nCount <= 0) {
            // The last entry goes at once even with animate, so the caller learns of the empty
            // list from the return value; Update, which erases the animated ones, returns nothing.
            if (!animate || m_listItems.size() < 2) {
                DestroyItem(item);
                // From here on the item reference dangles and the iterator is invalid, so the
                // function must return without using them.
                m_listItems.erase(at);
                --m_nItemCount;
                return m_listItems.empty();
            }
            // Update now runs the value from 1 to 0 twice, first in LEAVING and then in FADE_OUT,
            // and erases the entry at the end.
            item.m_nItemState = TOOLBAR_ITEM_LEAVING;
            item.m_fValue = 1.0f;
        } else {
            SetItemTexts(item);
        }
        MeasureItem(item, true);
        return false;
    }
    return false;
}

void CToolbar::Clear()
{
    for (const auto& item : m_listItems)
        DestroyItem(*item);
    m_listItems.clear();
    m_nItemCount = 0;
}

// An entry that is animating out has no count left but is still in the list, so a non-empty list
// does not prove that names remain.
bool CToolbar::HasNamesToFind() const
{
    return std::any_of(m_listItems.begin(), m_listItems.end(), [](const auto& item) { return item->m_nCount > 0; });
}

bool CToolbar::IsItemShown(int32_t stringId) const
{
    const CToolbarItem* item = FindItem(stringId);
    return item && item->m_bVisible;
}

void CToolbar::HighlightItem(int32_t stringId)
{
    if (CToolbarItem* item = FindItem(stringId)) {
        item->m_nItemState = TOOLBAR_ITEM_HIGHLIGHT;
        item->m_fValue = 1.0f;
    }
}

void CToolbar::RefreshTexts()
{
    for (const auto& item : m_listItems)
        SetItemTexts(*item);
}

void CToolbar::MeasureAll()
{
    for (const auto& item : m_listItems)
        MeasureItem(*item, false);
}

// Advances one frame and lays out the row. x is where an entry stands at rest, and shift is the
// displacement handed on to the entries after it. RenderItems subtracts m_fOffsetX, so a positive
// shift moves names left and a negative one right. Hidden entries take no animation step; their
// state waits until they have room.
void CToolbar::Update()
{
    const float tick = static_cast<float>(m_pWorldData->m_dTimeFactor);
    const float k = tick * m_fSpeedFactor;
    const float separator = m_fTextSeparatorX;
    m_nVisibleItems = 0;
    float x = m_fTextStartX, shift = 0.0f, width = 0.0f;
    int32_t shown = 0;
    for (auto at = m_listItems.begin(); at != m_listItems.end();) {
        CToolbarItem& item = **at;
        const float itemWidth = item.m_vExtent.x;
        // An entry must end before the limit: from x = 700 with a limit of 900, a width of 199
        // fits and 200 does not. x moves on even past one that does not fit, so with a separator
        // of 0 or more no shorter name overtakes it.
        item.m_bVisible = shown < m_nMaxVisible && x + itemWidth < m_fTextWidthMaxX ? 1 : 0;
        x += itemWidth + separator;
        if (!item.m_bVisible) {
            ++at;
            continue;
        }
        item.m_fOffsetX = shift;
        switch (item.m_nItemState) {
        case TOOLBAR_ITEM_FADE_IN:
            item.m_fValue += k * m_fFadeInSpeed;
            if (item.m_fValue > 1.0f) {
                item.m_nItemState = TOOLBAR_ITEM_SHOWN;
                item.m_fValue = 1.0f;
            }
            ++m_nVisibleItems;
            break;
        case TOOLBAR_ITEM_SHOWN:
            item.m_fValue -= k * m_fRenderSpeed;
            if (item.m_fValue < 0.0f) {
                item.m_fValue = 0.0f;
                item.m_fSlide = 0.0f;
            }
            item.m_fOffsetX -= item.m_fSlide * item.m_fValue;
            shift -= item.m_fSlide * item.m_fValue;
            ++m_nVisibleItems;
            break;
        case TOOLBAR_ITEM_LEAVING:
            item.m_fValue -= k * m_fHighlightSpeed;
            if (item.m_fValue < 0.0f) {
                item.m_nItemState = TOOLBAR_ITEM_FADE_OUT;
                item.m_fValue = 1.0f;
            }
            break;
        case TOOLBAR_ITEM_FADE_OUT:
            item.m_fValue -= k * m_fFadeOutSpeed;
            if (item.m_fValue < 0.0f) {
                DestroyItem(item);
                // Erasing takes the entry's width and separator out of the row, which replaces the
                // shift it had built up, so the names after it do not jump. With a width of 80 and
                // a separator of 10, a value of 0.25 gives a shift of 67.5, close to 0 nearly 90.
                at = m_listItems.erase(at);
                --m_nItemCount;
                continue;
            }
            // The items after it close the gap as it goes, reaching its whole place at the end.
            // This departs from the plain (1 - value) x width + separator: that one moves them by
            // a whole separator on the first frame of the fade, a jump the player sees; scaling the
            // separator with the value starts the slide from where they stand.
            shift += (1.0f - item.m_fValue) * (itemWidth + separator);
            break;
        case TOOLBAR_ITEM_HIGHLIGHT:
            item.m_fValue -= tick * m_fHighlightSpeed;
            if (item.m_fValue < 0.0f) {
                item.m_nItemState = TOOLBAR_ITEM_SHOWN;
                item.m_fValue = 1.0f;
            }
            ++m_nVisibleItems;
            break;
        default:
            break;
        }
        width += itemWidth + separator;
        ++shown;
        ++at;
    }
    if (m_bCentre) {
        // width ends with one separator too many, hence the subtraction. Names 200 and 190 wide
        // with a separator of 10 add up to 410; between 100 and 900 that gives (800 - 400) / 2 =
        // 200. Taking it off the offsets moves the row right.
        const float centring = ((m_fTextWidthMaxX - m_fTextStartX) - (width - separator)) / 2.0f;
        for (const auto& item : m_listItems)
            if (item->m_bVisible)
                item->m_fOffsetX -= centring;
    }
}

// The top of the text line, chosen so that its middle meets the bar's middle. For a screen 768
// high, a font of 24 and a bar of 60 it is 768 - 12 - 30 = 726, and 726 + 12 = 738 is halfway down
// the bar.
float CToolbar::TextLineY() const
{
    const GameData* gd = m_pWorldData->m_pGameData;
    const float fontHeight = gd ? gd->m_vToolbarFontSize.y : 0.0f;
    return static_cast<float>(m_pWorldData->m_wRealHeight) - fontHeight / 2.0f - m_fBarHeight / 2.0f;
}

// Walks the list with the same start, widths and separator as Update, so that positions agree with
// the visibility found there. For the same reason hidden entries still advance x.
void CToolbar::RenderItems()
{
    const float y0 = TextLineY();
    float x = m_fTextStartX;
    for (const auto& entry : m_listItems) {
        CToolbarItem& item = *entry;
        const float w = item.m_vExtent.x, h = item.m_vExtent.y;
        const float cx = x + w / 2.0f - item.m_fOffsetX, cy = y0 + h / 2.0f;
        x += w + m_fTextSeparatorX;
        if (!item.m_bVisible || !item.m_pNormalText || !item.m_pFadeText)
            continue;
        switch (item.m_nItemState) {
        case TOOLBAR_ITEM_LEAVING:
        case TOOLBAR_ITEM_HIGHLIGHT:
            // A cross-fade towards the fade colour.
            PlaceText(item.m_pNormalText, cx, cy, 1.0f);
            // At a value of 0.75 the normal text gets 0.75 and the fade text 0.25. When LEAVING
            // ends only the fade colour is left, and FADE_OUT takes over from there at full size.
            item.m_pNormalText->SetAlpha(AlphaByte(item.m_fValue));
            item.m_pNormalText->Render(0);
            PlaceText(item.m_pFadeText, cx, cy, 1.0f);
            item.m_pFadeText->SetAlpha(AlphaByte(1.0f - item.m_fValue));
            item.m_pFadeText->Render(0);
            break;
        case TOOLBAR_ITEM_FADE_OUT:
            // The value is the scale here: the text shrinks and stays opaque.
            PlaceText(item.m_pFadeText, cx, cy, item.m_fValue);
            item.m_pFadeText->SetAlpha(255);
            item.m_pFadeText->Render(0);
            break;
        default:
            PlaceText(item.m_pNormalText, cx, cy, 1.0f);
            item.m_pNormalText->SetAlpha(255);
            item.m_pNormalText->Render(0);
            break;
        }
    }
}

// Gives 0 over the HUD and ERR_FAILED over the scene. The menubar's width counts for the full
// height of the screen: with a width of 64 and a bar of 60 on 768, (63, 300) is HUD, (64, 708)
// scene and (64, 709) HUD again.
RESULT CToolbar::HitTest()
{
    const WorldData* wd = m_pWorldData;
    const bool inScene = wd->m_vMouse.x >= m_fMenubarWidth && wd->m_vMouse.y <= wd->m_wRealHeight - m_fBarHeight;
    return inScene ? ERR_FAILED : 0;
}

// Acts only when the press and the current pointer pick the same container, so a press dragged off
// a button does nothing. ERR_FAILED tells the caller that no button took the click.
RESULT CToolbar::OnClick()
{
    if (!m_pMenubarContainer)
        return ERR_FAILED;
    const WorldData* wd = m_pWorldData;
    const float press[2] = {wd->m_vMouseDown.x, wd->m_vMouseDown.y};
    const float pointer[2] = {wd->m_vMouse.x, wd->m_vMouse.y};
    m_pMenubarContainer->Update();
    C3DContainer* pressed = m_pMenubarContainer->Pick(press);
    if (!pressed || pressed != m_pMenubarContainer->Pick(pointer))
        return ERR_FAILED;
    switch (pressed->GetId()) {
    case MENUBAR_BUTTON_MENU:
        if (m_pWorld)
            m_pWorld->BackToMenu();
        return 0;
    case MENUBAR_BUTTON_ZOOM:
        if (m_pWorld)
            m_pWorld->ToggleZoom();
        return 0;
    case MENUBAR_BUTTON_ZOOM_LOCKED:
        // The click counts as handled although nothing happens, because the zoom is locked.
        return 0;
    case MENUBAR_BUTTON_TUTORIAL:
        if (m_pWorld)
            m_pWorld->ShowTutorial(false);
        return 0;
    default:
        return ERR_FAILED;
    }
}

// The two zoom buttons share one place, so they are switched in opposite directions. Without a
// world the zoom counts as unlocked.
void CToolbar::UpdateMenubarButtons()
{
    const bool locked = m_pWorld && m_pWorld->IsZoomLocked();
    if (m_apButtons[MENUBAR_BUTTON_ZOOM])
        m_apButtons[MENUBAR_BUTTON_ZOOM]->SetVisible(!locked);
    if (m_apButtons[MENUBAR_BUTTON_ZOOM_LOCKED])
        m_apButtons[MENUBAR_BUTTON_ZOOM_LOCKED]->SetVisible(locked);
}

void CToolbar::RenderBar()
{
    if (!m_pBarContainer)
        return;
    m_pBarContainer->Update();
    m_pBarContainer->Render(0);
}

void CToolbar::RenderMenubar()
{
    if (!m_pMenubarContainer)
        return;
    m_pMenubarContainer->Update();
    m_pMenubarContainer->Render(0);
}

// Draws one button picture at a free position. The menubar's buttons share this object, so
// placement and colour are set afresh before the draw.
void CToolbar::RenderButton(int32_t button, float x, float y)
{
    if (!m_pButtonsObject || button < 0 || button >= MENUBAR_BUTTONS)
        return;
    m_pButtonsObject->ResetMatrixPointer();
    m_pButtonsObject->Identity();
    const CVector3 at(x, y, 0.0f);
    m_pButtonsObject->SetPosition(&at);
    m_pButtonsObject->SetColor(0xFFFFFFFFu);
    m_pButtonsObject->RenderGroup(button);
}

void CToolbar::RenderString(int32_t index)
{
    const GameData* gd = m_pWorldData->m_pGameData;
    CVorelFont* font = gd ? gd->m_pFont : nullptr;
    if (!font)
        return;
    // Strings and commons share one index range: with 200 and 50 of them, 249 is the last valid
    // index.
    const bool inTable = gd->m_pStringsText && index >= 0 && index < gd->m_nStringsCount + gd->m_nCommonsCount;
    const char16_t* text = inTable ? gd->m_pStringsText + gd->m_pStringsOffsets[index] : MISSING_STRING;
    const CVector3 at(0.0f, TextLineY(), 0.0f);
    CVector3 end;
    font->DrawText(&end, text, &at, FONT_CENTER_SCREEN_X, gd->m_nTextColor | 0xFF000000u, gd->m_vToolbarFontSize.x,
                   gd->m_vToolbarFontSize.y, nullptr, nullptr, 0);
}

// Writes four header fields, then six for each entry in list order, and LoadState must read them
// in the same order. m_nItemCount has to equal the list's length, as it tells how many entries
// follow.
RESULT CToolbar::SaveState(CStream* stream)
{
    if (!stream || !WriteField(stream, m_nItemCount) || !WriteField(stream, m_nMaxVisible) ||
        !WriteField(stream, m_bCentre) || !WriteField(stream, m_fSpeedFactor))
        return ERR_FAILED;
    for (const auto& item : m_listItems) {
        if (!WriteField(stream, item->m_nStringId) || !WriteField(stream, item->m_nCount) ||
            !WriteField(stream, item->m_nItemState) || !WriteField(stream, item->m_fValue) ||
            !WriteField(stream, item->m_fOffsetX) || !WriteField(stream, item->m_fSlide))
            return ERR_FAILED;
    }
    return 0;
}

// The current list is dropped before anything is read, so a failure does not bring it back.
// Entries read before the failure stay, and m_nItemCount matches them.
RESULT CToolbar::LoadState(CStream* stream, int32_t /*version*/)
{
    if (!stream)
        return ERR_FAILED;
    Clear();
    int32_t count = 0;
    if (!ReadField(stream, count) || !ReadField(stream, m_nMaxVisible) || !ReadField(stream, m_bCentre) ||
        !ReadField(stream, m_fSpeedFactor))
        return ERR_FAILED;
    // The count is held to what the rest of the part can carry.
    if (count < 0 || static_cast<uint64_t>(count) > stream->Remaining() / TOOLBAR_STATE_ITEM_BYTES)
        return ERR_FAILED;
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<CToolbarItem>();
        // All six fields are read before MakeTexts, so an entry given up here has no containers to
        // destroy.
        if (!ReadField(stream, item->m_nStringId) || !ReadField(stream, item->m_nCount) ||
            !ReadField(stream, item->m_nItemState) || !ReadField(stream, item->m_fValue) ||
            !ReadField(stream, item->m_fOffsetX) || !ReadField(stream, item->m_fSlide))
            return ERR_FAILED;
        MakeTexts(*item);
        SetItemTexts(*item);
        // No slide is asked for, which keeps the m_fValue and m_fSlide just read.
        MeasureItem(*item, false);
        m_listItems.push_back(std::move(item));
        ++m_nItemCount;
    }
    return 0;
}
