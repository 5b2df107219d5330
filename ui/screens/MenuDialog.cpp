// The menu dialog's life and frame: its file, its Load and Unload, the per-frame Render with the
// dispatch of a click and the steps of the score server's exchange, and the texts of its rows.
#include "ui/screens/MenuDialog.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/ParameterReader.h"
#include "core/PlatformTables.h"
#include "core/StreamFields.h"
#include "core/WideString.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WinMessage.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/NinePatchFrame.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;

// Recorded by LoadFromRaw as the last error when the count at the head of the file is not
// DIALOG_ITEM_COUNT.
constexpr const char16_t* COMMONS_COUNT_ERROR = u"The commons line count changed,\na new construction must be made";

// The nine frame pictures, in part order.
constexpr struct {
    // The parameter name looked up in the MENU_DIALOG section; def is the file name passed along
    // as its default.
    const char16_t* key;
    const char16_t* def;
} FRAME_PICTURES[9] = {
    {u"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", u"dlg_up_left.png"},
    {u"DLG_UPPER_TEXTURE_FILE_NAME", u"dlg_up.png"},
    {u"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", u"dlg_up_right.png"},
    {u"DLG_LEFT_TEXTURE_FILE_NAME", u"dlg_left.png"},
    {u"DLG_BODY_TEXTURE_FILE_NAME", u"dlg_body.png"},
    {u"DLG_RIGHT_TEXTURE_FILE_NAME", u"dlg_right.png"},
    {u"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", u"dlg_bottom_left.png"},
    {u"DLG_LOWER_TEXTURE_FILE_NAME", u"dlg_bottom.png"},
    {u"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", u"dlg_bottom_right.png"},
};

C3DTexture* LoadPicture(WorldData* wd, const char16_t* section, const char16_t* key, const char16_t* def)
{
    return AutoLoadTextureFromParamEx(eLoadTextureFromPacker, RESOURCE_SHARED, TEXTURE_LINEAR_ALPHA, wd->m_pGameParams,
                                      section, key, def, wd);
}

} // namespace

CMenuDialog::CMenuDialog(WorldData* worldData, IMenuWorld* world) : CWorldModule(worldData), m_pMenuWorld(world) {}

// The typed text is wiped because it may be a password. After Unload both frame pointers are null
// and the deletes do nothing; they matter when the object dies without one.
CMenuDialog::~CMenuDialog()
{
    WipeText(m_wszInput);
    delete m_pFrameText;
    delete m_pFrameButton;
}

// Reads, in this order, the item count, one string line per item, the click sound and the two
// frame borders. Everything goes into locals first, so a short or mismatched file leaves the
// members as they were. Only a bad count also records a message in the world data.
RESULT CMenuDialog::LoadFromRaw(CStream* stream)
{
    int32_t count = 0;
    if (!stream || !ReadField(stream, count) || count != DIALOG_ITEM_COUNT) {
        m_pWorldData->m_nLastError = ERR_FAILED;
        StrCopyW(m_pWorldData->m_szLastError, MAX_PATH_CHARS, COMMONS_COUNT_ERROR);
        return ERR_FAILED;
    }
    std::unique_ptr<int32_t[]> lines(new (std::nothrow) int32_t[DIALOG_ITEM_COUNT]);
    if (!lines)
        return ERR_OUT_OF_MEMORY;
    for (int32_t i = 0; i < DIALOG_ITEM_COUNT; ++i)
        if (!ReadField(stream, lines[static_cast<size_t>(i)]))
            return ERR_FAILED;
    int16_t clickSound = -1;
    float textBorder = 0.0f, buttonBorder = 0.0f;
    if (!ReadField(stream, clickSound) || !ReadField(stream, textBorder) || !ReadField(stream, buttonBorder))
        return ERR_FAILED;
    // Nothing can fail from here on, so the members change together.
    m_pItemLines = std::move(lines);
    m_nClickSound = clickSound;
    m_fFrameTextBorder = textBorder;
    m_fFrameButtonBorder = buttonBorder;
    return 0;
}

// Reads the layout parameters, then makes the frames, the button mesh, the atlases and the
// navigation. The order matters: the mesh is built from the sizes read here, and the frames from
// the nine pictures. On failure it returns at once and leaves what it has made in the members,
// where Unload finds it.
RESULT CMenuDialog::Load()
{
    WorldData* wd = m_pWorldData;
    const CParameterReader* params = wd->m_pGameParams;
    const GameData* gd = wd->m_pGameData;
    C3DEngine* engine = WorldRenderer(wd);
    if (!params || !gd || !engine)
        return ERR_FAILED;

    // The two ratio keys are read under these names, which the compiled-in text does not hold,
    // so their defaults apply.
    const auto dialogFloat = [params](const char16_t* key, float def) {
        return params->GetFloat(u"MENU_DIALOG", key, def);
    };
    // Sizes are kept as halves because the quads are centred on the origin: a width of 0.2 becomes
    // 0.1, and the vertices run from -0.1 to 0.1.
    const auto half = [&](const char16_t* key) { return dialogFloat(key, 1.0f) / 2.0f; };
    const auto position = [&](const char16_t* x, const char16_t* y) {
        return CVector3(dialogFloat(x, 1.0f), dialogFloat(y, 1.0f), 0.0f);
    };
    m_fButtonWidthRatio = dialogFloat(u"BT_WIDTH_EXTRA_BORDER_RATIO", 3.0f);
    m_fButtonHeightRatio = dialogFloat(u"BT_HEIGHT_EXTRA_FONT_RATIO", 1.35f);
    m_fNormalHalf = half(u"NORMAL_BUTTON_WIDTH");
    m_vSliderHalf = CVector2(half(u"BUTTONS_SLIDER_WIDTH"), half(u"BUTTONS_SLIDER_HEIGHT"));
    m_vCollectionHalf = CVector2(half(u"COLLECTION_BUTTON_SIZE_WIDTH"), half(u"COLLECTION_BUTTON_SIZE_HEIGHT"));
    m_fSmallHalf = half(u"SMALL_BUTTON_WIDTH");
    m_vSmallBorderRatio = CVector2(dialogFloat(u"SMALL_BUTTON_BORDER_RATIO_X", 0.25f),
                                   dialogFloat(u"SMALL_BUTTON_BORDER_RATIO_Y", 0.15f));
    m_fSpacing = dialogFloat(u"SPACING_BUTTONS", 0.04f);
    m_vNavClose = position(u"NAV_CLOSE_BUTTON_SIZE_POS_X", u"NAV_CLOSE_BUTTON_SIZE_POS_Y");
    m_vNavNextEx = position(u"NAV_NEXT_EX_BUTTON_SIZE_POS_X", u"NAV_NEXT_EX_BUTTON_SIZE_POS_Y");
    m_vNavNext = position(u"NAV_NEXT_BUTTON_SIZE_POS_X", u"NAV_NEXT_BUTTON_SIZE_POS_Y");
    m_vNavPrev = position(u"NAV_PREV_BUTTON_SIZE_POS_X", u"NAV_PREV_BUTTON_SIZE_POS_Y");
    m_vCreditsHalf = CVector2(params->GetFloat(u"LOGOS_CREDITS", u"CREDITS_BUTTON_SIZE_WIDTH", 1.0f) / 2.0f,
                              params->GetFloat(u"LOGOS_CREDITS", u"CREDITS_BUTTON_SIZE_HEIGHT", 1.0f) / 2.0f);

    for (int g = 0; g < CNinePatchFrame::kParts; ++g) {
        m_apFrameTextures[g] = LoadPicture(wd, u"MENU_DIALOG", FRAME_PICTURES[g].key, FRAME_PICTURES[g].def);
        if (!m_apFrameTextures[g])
            return ERR_FAILED;
    }
    // Both frames share the nine pictures loaded just above and do not own them, which is why
    // Unload has an order to keep.
    for (CNinePatchFrame** frame : {&m_pFrameText, &m_pFrameButton}) {
        *frame = new (std::nothrow) CNinePatchFrame(wd);
        if (!*frame || (*frame)->Create(m_apFrameTextures) < 0)
            return ERR_FAILED;
    }

    if (BuildButtonMesh() < 0)
        return ERR_FAILED;
    struct Atlas {
        C3DTexture** texture;
        const char16_t* key;
        const char16_t* def;
    };
    const Atlas atlases[] = {
        {&m_pTexNav, u"BUTTONS_NAV_TEXTURE_FILE_NAME", u"buttons.2.png"},
        {&m_pTexSlider, u"BUTTONS_SLIDER_TEXTURE_FILE_NAME", u"buttons.slider.png"},
        {&m_pTexCollection, u"COLLECTION_BUTTON_TEXTURE_FILE_NAME", u"buttons.tpx.png"},
        {&m_pTexProfiles, u"BUTTONS_PROFILES_TEXTURE_FILE_NAME", u"buttons.profiles.png"},
        {&m_pTexModes, u"BUTTONS_MODES_TEXTURE_FILE_NAME", u"buttons.modes.png"},
        {&m_pTexLangs, u"BUTTONS_LANGS_TEXTURE_FILE_NAME", u"buttons.langs.png"},
    };
    for (const Atlas& atlas : atlases)
        if (!(*atlas.texture = LoadPicture(wd, u"MENU_DIALOG", atlas.key, atlas.def)))
            return ERR_FAILED;
    // The social atlas is required only when one of the two networks is enabled; otherwise it is
    // not loaded and its absence is no error.
    if ((gd->m_bFacebook || gd->m_bTwitter) &&
        !(m_pTexSocial = LoadPicture(wd, u"MENU_DIALOG", u"BUTTONS_SOCIAL_TEXTURE_FILE_NAME", u"buttons.social.png")))
        return ERR_FAILED;
    return BuildNavigation();
}

// Makes one mesh of 30 quads, each its own group, so a button is chosen by its group number.
// Groups 0 to 3 show a whole texture, 4 to 7 and 24 to 26 cells of a 2 x 2 atlas, 8 to 23 the
// flags of a 4 x 4 atlas, 27 and 28 small cells and 29 the platform logo. Changing the order
// changes these numbers for whatever draws the groups. Load must have read the half sizes before.
RESULT CMenuDialog::BuildButtonMesh()
{
    WorldData* wd = m_pWorldData;
    C3DEngine* engine = WorldRenderer(wd);
    m_pButtonMesh = engine->CreateObject(OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR,
                                         RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK |
                                             RENDER_TEXTURE0 | RENDER_OBJECT_COLOR);
    if (!m_pButtonMesh)
        return ERR_FAILED;
    constexpr int32_t QUADS = 30;
    // Each quad takes 4 vertices and 4 indices, 120 of each in total; another quad needs QUADS
    // raised as well.
    m_pButtonMesh->Create(QUADS, 4 * QUADS, 4 * QUADS);
    m_pButtonMesh->Lock();
    m_pButtonMesh->ResetIndices();

    // A quad centred on the origin showing cell (c, r) of an n x n atlas.
    const auto quad = [this](int32_t q, CVector2 half, int32_t n, int32_t c, int32_t r) {
        const auto v = static_cast<uint32_t>(4 * q);
        // Cell (2, 2) of a 4 x 4 atlas spans 0.5 to 0.75 in both directions.
        const float u0 = float(c) / float(n), u1 = float(c + 1) / float(n);
        const float v0 = float(r) / float(n), v1 = float(r + 1) / float(n);
        // The corners go upper pair first, then lower pair, each from -x to +x, the zigzag order a
        // two-triangle strip needs.
        m_pButtonMesh->SetVertex(v, -half.x, -half.y, 0, WHITE, u0, v0, 0, 0, 0, 0);
        m_pButtonMesh->SetVertex(v + 1, half.x, -half.y, 0, WHITE, u1, v0, 0, 0, 0, 0);
        m_pButtonMesh->SetVertex(v + 2, -half.x, half.y, 0, WHITE, u0, v1, 0, 0, 0, 0);
        m_pButtonMesh->SetVertex(v + 3, half.x, half.y, 0, WHITE, u1, v1, 0, 0, 0, 0);
        m_pButtonMesh->SetGroup(q, 4 * q, 4, 4 * q, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, q);
        m_pButtonMesh->SetIndexRange(v, 4);
    };
    const CVector2 normal(m_fNormalHalf, m_fNormalHalf), small(m_fSmallHalf, m_fSmallHalf);
    // With n = 1 the single cell is the whole texture, so these four differ only in size.
    quad(0, normal, 1, 0, 0);
    quad(1, m_vSliderHalf, 1, 0, 0);
    quad(2, m_vCollectionHalf, 1, 0, 0);
    quad(3, m_vCreditsHalf, 1, 0, 0);
    // The column is k % 2 and the row k / 2, so k = 2 is column 0, row 1. The flags below do the
    // same in each half: k = 9 is column 2 + 1 = 3, row (9 - 8) / 2 = 0, in group 17.
    for (int32_t k = 0; k < 4; ++k)
        quad(4 + k, normal, 2, k % 2, k / 2);
    // The flags: the left half of the atlas row by row, then its right half.
    for (int32_t k = 0; k < 16; ++k)
        quad(8 + k, normal, 4, k < 8 ? k % 2 : 2 + k % 2, k < 8 ? k / 2 : (k - 8) / 2);
    for (int32_t k = 0; k < 3; ++k)
        quad(24 + k, normal, 2, k % 2, k / 2);
    quad(27, small, 4, 2, 2);
    quad(28, small, 4, 3, 3);

    const GameData* gd = wd->m_pGameData;
    const PlatformInfo* platform = GetPlatformInfo(gd->m_nPlatform);
    char16_t key[64];
    // The key ends in the platform's upper-case name, or WIN32 when the platform is unknown.
    FormatString(key, u"PLATFORM_TEXTURE_FILE_NAME_%s", platform ? platform->m_szUpperName : u"WIN32");
    char16_t name[AUTOLOAD_NAME_CHARS];
    // The file name is read separately because the logo's size is worked out from the name, not
    // from the texture. Key and default must match those given to LoadPicture, or the size would
    // belong to another picture.
    wd->m_pGameParams->GetString(u"MORE_GAMES", key, u"logo_platform.png", name, AUTOLOAD_NAME_CHARS);
    m_pTexPlatform = LoadPicture(wd, u"MORE_GAMES", key, u"logo_platform.png");
    if (!m_pTexPlatform)
        return ERR_FAILED;
    int32_t width = 0, height = 0;
    GetTextureSizeFromName(name, &width, &height);
    // A negative size counts as 0, which gives an empty quad instead of a mirrored one.
    m_vPlatformHalf =
        CVector2(static_cast<float>(std::max(width, 0)) / 2.0f, static_cast<float>(std::max(height, 0)) / 2.0f);
    quad(29, m_vPlatformHalf, 1, 0, 0);
    // Must follow the last quad, since the logo's could only be written once its size was known.
    m_pButtonMesh->Finalize(true);
    return 0;
}

// Takes the pointer by reference and clears it even when there is no engine, so a second call on
// the same member does nothing.
void CMenuDialog::DestroyTexture(C3DTexture*& texture)
{
    if (C3DEngine* engine = WorldRenderer(m_pWorldData); engine && texture)
        engine->DestroyTexture(texture);
    texture = nullptr;
}

// Releases what Load and the dialogs made, and clears each pointer as it goes. Null members are
// skipped, so it also works after a Load that stopped half way, or when called twice.
RESULT CMenuDialog::Unload()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    for (C3DContainer** container : {&m_pDialogContainer, &m_pNavContainer, &m_pCreditsContainer}) {
        if (engine && *container)
            engine->DestroyContainer(*container);
        *container = nullptr;
    }
    // Only cleared, not destroyed here; Render tests this pointer to decide whether text is being
    // typed.
    m_pInputElement = nullptr;
    // The frames first: they borrow the nine pictures, which go once each after them.
    for (CNinePatchFrame** frame : {&m_pFrameText, &m_pFrameButton}) {
        if (*frame)
            (*frame)->Release();
        delete *frame;
        *frame = nullptr;
    }
    for (C3DTexture*& texture : m_apFrameTextures)
        DestroyTexture(texture);
    if (engine && m_pButtonMesh)
        engine->DestroyObject(m_pButtonMesh);
    m_pButtonMesh = nullptr;
    for (C3DTexture** texture :
         {&m_pTexNav, &m_pTexSlider, &m_pTexCollection, &m_pTexProfiles, &m_pTexModes, &m_pTexLangs, &m_pTexLogoEditor,
          &m_pTexLogoGraph, &m_pTexLogoDev, &m_pTexPlatform, &m_pTexSocial})
        DestroyTexture(*texture);
    // Load does not bring these back: until LoadFromRaw runs again, ItemString looks up line -1
    // for every item.
    m_pItemLines.reset();
    return 0;
}

void CMenuDialog::Update()
{
    if (m_pDialogContainer)
        m_pDialogContainer->Update();
}

// Returns the element under the pointer only if the press began on the same one. Pressing a button
// and sliding off it before letting go therefore cancels the click, as does a press that hit
// nothing.
C3DContainer* CMenuDialog::PickClicked(C3DContainer* root) const
{
    if (!root)
        return nullptr;
    const WorldData* wd = m_pWorldData;
    const float press[2] = {wd->m_vMouseDown.x, wd->m_vMouseDown.y};
    const float at[2] = {wd->m_vMouse.x, wd->m_vMouse.y};
    C3DContainer* pressed = root->Pick(press);
    return pressed && pressed == root->Pick(at) ? pressed : nullptr;
}

// Runs one frame: draws the dialog, handles a held slider or a released click, takes typed text,
// advances the server exchange and plays at most one click sound. Without a dialog container it
// only resets the result, and the exchange stands still too.
void CMenuDialog::Render()
{
    WorldData* wd = m_pWorldData;
    // The result lasts until the next call, so the owner has to read it after each Render.
    m_nResult = DIALOG_ITEM_COUNT;
    if (!m_pDialogContainer)
        return;
    m_pDialogContainer->Render(0);

    bool handled = false;
    const float press[2] = {wd->m_vMouseDown.x, wd->m_vMouseDown.y};
    const float at[2] = {wd->m_vMouse.x, wd->m_vMouse.y};
    // A quick click can come and go inside one frame: its press counts as held for the sliders.
    const bool held = wd->m_abMouseDown[0] || wd->m_abMousePressed[0];
    // Sliders react while the button is held, and only in the options dialog; elsewhere nothing is
    // picked here and the release is what counts.
    C3DContainer* pressed = m_nDialog == DIALOG_OPTIONS && held ? m_pDialogContainer->Pick(press) : nullptr;
    const uint32_t slider = pressed ? pressed->GetId() : 0;
    // The pointer must still be over the slider where the press began. This branch comes before
    // the release, so a quick click on a slider sets it instead of being dispatched; handled stays
    // false and no click sound is requested.
    if ((slider == ITEM_MUSIC || slider == ITEM_SOUND) && pressed == m_pDialogContainer->Pick(at)) {
        UpdateSlider(static_cast<int32_t>(slider));
    } else if (wd->m_abMouseReleased[0]) {
        if (C3DContainer* clicked = PickClicked(m_pDialogContainer))
            handled = Dispatch(static_cast<int32_t>(clicked->GetId()));
    }

    if (m_pInputElement) {
        int32_t maxLength = 0;
        const char16_t* allowed = u"";
        TextFieldLimits(&maxLength, &allowed);
        // A return of 0 is taken as a finished entry, which is then committed according to the
        // dialog shown. Other values leave the text being edited.
        if (OnTextInput(maxLength, allowed) == 0) {
            char16_t typed[DIALOG_TEXT_CHARS];
            // The commit gets a copy, which is wiped afterwards because it may hold a password.
            StrCopyW(typed, DIALOG_TEXT_CHARS, m_wszInput);
            switch (m_nDialog) {
            case DIALOG_NAME:
                CommitProfileName(typed);
                break;
            case DIALOG_LOGIN:
                CommitLogin(typed);
                break;
            case DIALOG_PASSWORD:
                CommitPassword(typed);
                break;
            default:
                CommitEmail(typed);
                break;
            }
            WipeText(typed);
            handled = true;
        }
    }

    // Comes after the input, so an exchange begun by this frame's click can take its first step at
    // once.
    StepWebState();
    if (handled)
        PlayClickSound();
}

// Acts on the id of the clicked element and returns true when the click sound should play. Ids
// below 107 are items; the small buttons use row + kind x 1000 + 107, so their cases depend on
// which row of the dialog carries them. Moving a row in its dialog means changing its case here.
bool CMenuDialog::Dispatch(int32_t id)
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    switch (id) {
    case ITEM_PLAY:
        ShowDialog(DIALOG_MODES);
        return true;
    case ITEM_ACCOUNT:
        ShowDialog(gd->m_bAccountRegistered ? DIALOG_ACCOUNT : DIALOG_SET_UP_ACCOUNT);
        return true;
    case ITEM_PROFILES:
        if (m_nDialog == DIALOG_NAME)
            CommitProfileName(m_wszInput); // which shows the profiles
        else
            ShowDialog(DIALOG_PROFILES);
        return true;
    case ITEM_OPTIONS:
        ShowDialog(DIALOG_OPTIONS);
        return true;
    case ITEM_MORE_GAMES:
    case ITEM_NEW_STORY:
    case ITEM_CONTINUE_STORY:
    case ITEM_NEW_TIMED:
    case ITEM_CONTINUE_TIMED:
    case ITEM_ENDING:
    case ITEM_CREDITS:
    case ITEM_LEGALS:
        // These choices leave the dialog, so they are only reported: a click on the credits sets
        // the result to 43 and the owner acts on it.
        m_nResult = id;
        return true;
    case ITEM_QUIT:
        ShowDialog(DIALOG_LEAVE_GAME);
        return true;
    case ITEM_WEB_SITE:
        m_pMenuWorld->OpenURL(gd->m_wszMainWebSiteUrl);
        return true;
    case ITEM_SEND_SCORES:
        ShowDialog(DIALOG_SEND_SCORES);
        return true;
    case ITEM_LOGIN:
        CommitLogin(m_wszInput);
        return true;
    case ITEM_PASSWORD:
        CommitPassword(m_wszInput);
        return true;
    case ITEM_EMAIL:
        CommitEmail(m_wszInput);
        return true;
    case ITEM_INPUT:
        return true;
    case ITEM_LANGUAGES:
        ShowDialog(DIALOG_LANGUAGES);
        return true;
    case ITEM_WINDOWED:
    case ITEM_FULLSCREEN:
        // A failed switch asks the program to quit. The same dialog is shown again in both cases,
        // so its rows are made anew for the current mode.
        if (m_pMenuWorld->SetFullscreen(id == ITEM_FULLSCREEN) < 0)
            PostQuitMessage(0);
        ShowDialog(m_nDialog);
        return true;
    case ITEM_SLOT_1:
    case ITEM_SLOT_1 + 1:
    case ITEM_SLOT_1 + 2:
        // Item 49 is slot 49 - 47 = 2. Clicking the slot already in use changes nothing but still
        // counts as handled.
        if (id - ITEM_SLOT_1 != gd->m_nProfile) {
            m_pMenuWorld->SetProfileSlot(static_cast<uint8_t>(id - ITEM_SLOT_1));
            ShowDialog(m_nDialog);
        }
        return true;
    case ITEM_NAME:
        ShowDialog(DIALOG_NAME);
        return true;
    case ITEM_RESTART_STORY:
    // The restart button on row 1: 2 x 1000 + 107 + 1 = 2108. The timed game's button is on row 2
    // and has id 2109.
    case 2000 + 1 + DIALOG_ITEM_COUNT:
        ShowDialog(DIALOG_RESTART_STORY);
        return true;
    case ITEM_RESTART_TIMED:
    case 2000 + 2 + DIALOG_ITEM_COUNT:
        ShowDialog(DIALOG_RESTART_TIMED);
        return true;
    case ITEM_REPLAY_STORY:
        ShowDialog(DIALOG_REPLAY_STORY);
        return true;
    case ITEM_REPLAY_TIMED:
        ShowDialog(DIALOG_REPLAY_TIMED);
        return true;
    case ITEM_YES:
        return DispatchYes();
    case ITEM_NO:
    case ITEM_ACCOUNT_NO:
        GoBack(false);
        return true;
    case ITEM_ACCOUNT_YES:
        if (m_nDialog == DIALOG_SET_UP_ACCOUNT) {
            // Forgotten for the new account's entry; what the save folder keeps changes only when
            // a new password is set.
            WipeText(gd->m_wszPassword);
            StrCopyW(m_wszInput, DIALOG_TEXT_CHARS, gd->m_wszLogin);
            ShowDialog(DIALOG_LOGIN);
        } else if (m_nDialog == DIALOG_SEND_SCORES) {
            SendScores();
        }
        return true;
    // Ids that name a dialog directly: 1012 shows dialog 12.
    case 1012:
    case 1013:
        ShowDialog(id - 1000);
        return true;
    // Delete buttons on rows 0 to 2, which must be the three slots in order: 1108 is slot 1. The
    // slot is selected before the question is asked because DispatchYes resets the current
    // profile, not the row that was clicked.
    case 1000 + DIALOG_ITEM_COUNT:
    case 1001 + DIALOG_ITEM_COUNT:
    case 1002 + DIALOG_ITEM_COUNT:
        m_pMenuWorld->SetProfileSlot(static_cast<uint8_t>(id - 1000 - DIALOG_ITEM_COUNT));
        ShowDialog(DIALOG_DELETE_PROFILE);
        return true;
    case 3000 + DIALOG_ITEM_COUNT:
        ShowDialog(DIALOG_LOG_OUT);
        return true;
    default:
        // Items 68 to 79 are languages 0 to 11. Choosing the current language skips the change but
        // still goes back.
        if (id >= ITEM_LANGUAGE_1 && id < ITEM_LANGUAGE_1 + 12) {
            if (id - ITEM_LANGUAGE_1 != gd->m_nLanguage)
                m_pMenuWorld->ChangeLanguage(id - ITEM_LANGUAGE_1);
            GoBack(false);
            return true;
        }
        return false;
    }
}

// One Yes item serves all the questions, so the dialog on screen decides what is confirmed. The
// result is true even for a dialog without a case here.
bool CMenuDialog::DispatchYes()
{
    GameData* gd = m_pWorldData->m_pGameData;
    const int32_t slot = gd->m_nProfile;
    switch (m_nDialog) {
    case DIALOG_LEAVE_GAME:
        m_pMenuWorld->QuitAndOpenURL();
        break;
    case DIALOG_DELETE_PROFILE:
        // Deleting a profile resets both modes; a restart below resets just one, and passes false
        // as the last argument.
        m_pMenuWorld->ResetProfile(MODE_NORMAL, slot, true);
        m_pMenuWorld->ResetProfile(MODE_TIMED, slot, true);
        ShowDialog(DIALOG_PROFILES);
        break;
    case DIALOG_RESTART_STORY:
    case DIALOG_RESTART_TIMED:
        m_pMenuWorld->ResetProfile(m_nDialog == DIALOG_RESTART_STORY ? MODE_NORMAL : MODE_TIMED, slot, false);
        ShowDialog(DIALOG_MODES);
        break;
    case DIALOG_REPLAY_STORY:
    case DIALOG_REPLAY_TIMED: {
        const bool story = m_nDialog == DIALOG_REPLAY_STORY;
        // A replay does not reset the profile: it marks the record as started and unfinished and
        // leaves its other fields alone. It then reports the same result as a click on the new
        // game item, even when there is no record.
        if (ProgressRecord* record = m_pMenuWorld->GetProfileRecord(story ? MODE_NORMAL : MODE_TIMED, slot)) {
            record->m_bStarted = 1;
            record->m_bFinished = 0;
        }
        m_nResult = story ? ITEM_NEW_STORY : ITEM_NEW_TIMED;
        break;
    }
    // The account is forgotten before the main dialog is shown. With the registered flag at 0, the
    // next click on the account item opens the set-up dialog instead of the account.
    case DIALOG_LOG_OUT:
        gd->m_bAccountRegistered = 0;
        gd->m_wszLogin[0] = 0;
        m_pMenuWorld->SetScorePassword(nullptr);
        gd->m_wszEmail[0] = 0;
        ShowDialog(DIALOG_MAIN);
        break;
    default:
        break;
    }
    return true;
}

void CMenuDialog::ResetScoreClient()
{
    if (m_pWorldData->m_pWorld && m_pWorldData->m_pWorld->m_pNetworkEngine)
        m_pMenuWorld->ResetScoreState();
}

// Advances the exchange by at most one step per frame. State 0 is idle; 1, 2 and 3 send the user,
// and 4, 5 and 6 send a score. States 1 and 4 only move on, so the request leaves on a later frame
// than the one that set them. States 3 and 6 wait, and this method does not leave them unless the
// network engine is gone.
void CMenuDialog::StepWebState()
{
    if (m_nWebState == 0 || !m_pMenuWorld->IsFadeOver())
        return;
    const auto fail = [this] {
        // Back to idle first, so that the next frame does not retry or report the error again.
        m_nWebState = 0;
        ShowDialog(DIALOG_CONNECTION_ERROR);
    };
    if (!m_pWorldData->m_pWorld || !m_pWorldData->m_pWorld->m_pNetworkEngine) {
        fail();
        return;
    }
    // A busy client keeps the state as it is, and the same step is tried again next frame.
    if (m_pMenuWorld->IsScoreClientBusy())
        return;
    switch (m_nWebState) {
    case 1:
        m_nWebState = 2;
        break;
    case 2:
        // The state is set before sending: the other way round, it would overwrite the 0 that
        // fail() stores.
        m_nWebState = 3;
        if (m_pMenuWorld->SendUser() < 0)
            fail();
        break;
    case 4:
        m_nWebState = 5;
        break;
    case 5:
        m_nWebState = 6;
        // With nothing queued no request is made: the score state is reset and the account dialog
        // is shown.
        if (m_pMenuWorld->HasQueuedScores()) {
            if (m_pMenuWorld->SendNextScore() < 0)
                fail();
        } else {
            m_pMenuWorld->ResetScoreState();
            ShowDialog(DIALOG_ACCOUNT);
        }
        break;
    default:
        break; // waiting for the server's answer
    }
}

// Converts the text in place for charset fonts and leaves it alone for other font types; Unmap is
// its counterpart. Data that must stay as typed has to be copied first.
void CMenuDialog::Remap(char16_t* text) const
{
    if (m_pWorldData->m_pGameData->m_nFontType == FONT_TYPE_CHARSET)
        RemapTextSymbols(text, m_pWorldData);
}

void CMenuDialog::Unmap(char16_t* text) const
{
    if (m_pWorldData->m_pGameData->m_nFontType == FONT_TYPE_CHARSET)
        UnmapSymbols(text, m_pWorldData);
}

// Goes from item to line number to the string in the current language. An item out of range, or a
// line table not yet read, looks up line -1. The buffer must hold DIALOG_TEXT_CHARS units.
void CMenuDialog::ItemString(int32_t item, char16_t* out) const
{
    const int32_t index =
        m_pItemLines && item >= 0 && item < DIALOG_ITEM_COUNT ? m_pItemLines[static_cast<size_t>(item)] : -1;
    StrCopyW(out, DIALOG_TEXT_CHARS, GetStringFromTable(index, STRING_TABLE_MAIN, m_pWorldData));
}

// Writes an item's full text to out, which must hold DIALOG_TEXT_CHARS units. The return value
// does not tell success from failure: it is 0 for the input field and ERR_FAILED for the others,
// although their text is written too. With measure set, the input field yields a placeholder to
// size the row by, not its content.
RESULT CMenuDialog::GetItemText(int32_t item, int32_t dialog, char16_t* out, bool measure)
{
    const GameData* gd = m_pWorldData->m_pGameData;
    const int32_t slot = gd->m_nProfile;
    char16_t label[DIALOG_TEXT_CHARS];
    ItemString(item, label);
    switch (item) {
    case ITEM_NEW_STORY:
    case ITEM_CONTINUE_STORY:
    case ITEM_NEW_TIMED:
    case ITEM_CONTINUE_TIMED: {
        // Items 12 and 13 are the story and 14 and 15 the timed game. The time is the text
        // FormatBestTime last stored in the record, so that has to run first; without a record it
        // is left empty.
        const ProgressRecord* record =
            m_pMenuWorld->GetProfileRecord(item <= ITEM_CONTINUE_STORY ? MODE_NORMAL : MODE_TIMED, slot);
        FormatString(out, DIALOG_TEXT_CHARS, u"%s%c%s", label, gd->m_aSymbols[SYMBOL_BREAK],
                     record ? record->m_wszTimeText : u"");
        return ERR_FAILED;
    }
    case ITEM_ACCOUNT_TEXT: {
        char16_t login[LOGIN_CHARS], email[EMAIL_CHARS];
        // Copies, because Remap works in place and the stored login and email must keep their
        // plain characters.
        StrCopyW(login, LOGIN_CHARS, gd->m_wszLogin);
        StrCopyW(email, EMAIL_CHARS, gd->m_wszEmail);
        Remap(login);
        Remap(email);
        FormatString(out, DIALOG_TEXT_CHARS, u"%s%c%s\n%s", label, gd->m_aSymbols[SYMBOL_BREAK], login, email);
        return ERR_FAILED;
    }
    case ITEM_INPUT:
        out[0] = 0;
        if (measure) {
            int32_t maxLength = 0;
            const char16_t* allowed = u"";
            TextFieldLimits(&maxLength, &allowed);
            // Sized for 31 characters in the email dialog and 13 in the others; the maximum length
            // from TextFieldLimits is not used here.
            MakeInputPlaceholder(out, dialog == DIALOG_EMAIL ? 31 : 13, allowed);
        } else if (dialog == DIALOG_LOGIN || dialog == DIALOG_EMAIL) {
            // The password is never shown.
            StrCopyW(out, DIALOG_TEXT_CHARS, dialog == DIALOG_LOGIN ? gd->m_wszLogin : gd->m_wszEmail);
            Remap(out);
        }
        return 0;
    case ITEM_SLOT_1:
    case ITEM_SLOT_1 + 1:
    case ITEM_SLOT_1 + 2: {
        // Names come from the options file: at most 31 units of one are shown.
        const char16_t* name = gd->m_aProfileNames[item - ITEM_SLOT_1];
        // A slot without a name shows its label instead.
        if (!name[0]) {
            StrCopyW(out, DIALOG_TEXT_CHARS, label);
            return ERR_FAILED;
        }
        size_t length = 0;
        // The bound is tested before the character, so a name without a terminator is cut rather
        // than read past its end.
        for (; length < PROFILE_NAME_CHARS - 2 && name[length]; ++length)
            out[length] = name[length];
        out[length] = 0;
        Remap(out);
        return ERR_FAILED;
    }
    default:
        StrCopyW(out, DIALOG_TEXT_CHARS, label);
        return ERR_FAILED;
    }
}

// Stores the time shown behind a game's label in the record, for GetItemText to append. A null
// record is ignored.
void CMenuDialog::FormatBestTime(ProgressRecord* record)
{
    if (!record)
        return;
    int32_t hours = 0, minutes = 0, seconds = 0;
    // A started game shows the time played so far, any other the best time.
    const PlayTime& time = record->m_bStarted ? record->m_Total : record->m_Best;
    // "Never" shows as zero, a started game's too.
    const bool never = time.m_nHours == 255 || time.m_nMinutes == 255 || time.m_fTicks == PLAY_TIME_NEVER.m_fTicks;
    if (!never) {
        hours = time.m_nHours;
        minutes = time.m_nMinutes;
        // Whole seconds of the ticks; a started game shows one more.
        const float ticks = std::isfinite(time.m_fTicks) ? std::clamp(time.m_fTicks, 0.0f, 1.0e6f) : 0.0f;
        // Ticks count 30 to the second, and they are limited first because casting a huge or
        // non-finite float to an integer is undefined. In a started game 1799 ticks give 59 + 1 =
        // 60 seconds.
        seconds = static_cast<int32_t>(ticks / 30.0f) + (record->m_bStarted ? 1 : 0);
    }
    // The added second can reach 60, so it is carried: 0 hours, 59 minutes and 60 seconds become
    // (01:00:00). One carry each is enough while the ticks stay under a minute and the minutes
    // under 60.
    if (seconds >= 60) {
        seconds -= 60;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes -= 60;
        ++hours;
    }
    FormatString(record->m_wszTimeText, TIME_TEXT_CHARS, u"(%02d:%02d:%02d)", hours, minutes, seconds);
    // Converted here because GetItemText appends this text without remapping it.
    Remap(record->m_wszTimeText);
}
