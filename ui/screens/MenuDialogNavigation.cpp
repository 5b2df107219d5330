// The menu dialog's navigation buttons, which the world and the screens over it show frame by
// frame; the way back from each dialog; the click sound; and the credits' logos with the version
// line.
#include "core/Format.h"
#include "core/GameData.h"
#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/audio/Sound.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTextContainer.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WinLocale.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"

namespace {

// Quad numbers handed to AddQuad together with a texture. Two nodes may share one quad: the two
// next buttons both use QUAD_NEXT, and the two collection buttons both use QUAD_COLLECTION, each
// pair differing in id and place.
constexpr int32_t QUAD_COLLECTION = 2;
constexpr int32_t QUAD_CREDITS_LOGO = 3;
constexpr int32_t QUAD_FACEBOOK = 4;
constexpr int32_t QUAD_TWITTER = 5;
constexpr int32_t QUAD_CLOSE = 24;
constexpr int32_t QUAD_NEXT = 25;
constexpr int32_t QUAD_PREVIOUS = 26;
constexpr int32_t QUAD_TIMER = 28;
constexpr int32_t QUAD_PLATFORM = 29;

constexpr size_t VERSION_CHARS = 128;

// Some profile's game is finished and its score not yet accepted.
bool HasFinishedUnsent(const GameData* gd)
{
    // Walks the slots of each mode and stops at the first match. GoBack uses the answer to choose
    // where an accepted account leads.
    for (const auto& mode : gd->m_aProfiles)
        for (const ProgressRecord& record : mode)
            if (record.m_bFinished && !record.m_bScoreSent)
                return true;
    return false;
}

} // namespace

// Builds the buttons once, all hidden; afterwards a frame only switches their visibility. The
// positions and half sizes it reads (m_vNavClose, m_fNormalHalf and the like) must be set before
// it runs, since the quads are placed from them here.
RESULT CMenuDialog::BuildNavigation()
{
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    C3DEngine* engine = WorldRenderer(wd);
    m_pNavContainer = engine->CreateContainer(0, true);
    if (!m_pNavContainer)
        return ERR_FAILED;
    const float realWidth = wd->m_wRealWidth, realHeight = wd->m_wRealHeight;
    const float virtualWidth = wd->m_wVirtualWidth, virtualHeight = wd->m_wVirtualHeight;
    const CVector2 normal(m_fNormalHalf, m_fNormalHalf), none(0.0f, 0.0f);
    // Without web links the collection buttons are still created, with a half size of zero, so
    // lookups by id keep finding them. The social buttons are handled differently: their nodes are
    // not made at all.
    const CVector2 collection = gd->m_bWebLinks ? m_vCollectionHalf : none;
    const float corner = 3.0f * m_fFrameButtonBorder;
    const float socialX = 0.07f * virtualWidth;
    // With a virtual height of 1000 and a collection half height of 20 this gives 930 - 60 = 870.
    // If both social buttons exist and the normal half is 30, the upper one then sits at 870 - 90
    // = 780.
    const float twitterY = 0.93f * virtualHeight - 3.0f * m_vCollectionHalf.y;
    const bool twitter = gd->m_bWebLinks && gd->m_bTwitter, facebook = gd->m_bWebLinks && gd->m_bFacebook;
    struct Element {
        int32_t id, quad;
        C3DTexture* texture;
        float x, y;
        CVector2 half;
        bool exists;
    };
    const Element elements[] = {
        {NAV_CLOSE, QUAD_CLOSE, m_pTexNav, m_vNavClose.x, m_vNavClose.y, normal, true},
        {NAV_NEXT, QUAD_NEXT, m_pTexNav, m_vNavNext.x, m_vNavNext.y, normal, true},
        {NAV_NEXT_WITH_CLOSE, QUAD_NEXT, m_pTexNav, m_vNavNextEx.x, m_vNavNextEx.y, normal, true},
        {NAV_PREVIOUS, QUAD_PREVIOUS, m_pTexNav, m_vNavPrev.x, m_vNavPrev.y, normal, true},
        {NAV_TIMER, QUAD_TIMER, m_pTexNav, realWidth - m_vSmallBorderRatio.x * corner, m_vSmallBorderRatio.y * corner,
         normal, true},
        {NAV_PLATFORM, QUAD_PLATFORM, m_pTexPlatform, realWidth / 2.0f, realHeight - m_vPlatformHalf.y, m_vPlatformHalf,
         true},
        {NAV_COLLECTION, QUAD_COLLECTION, m_pTexCollection, socialX, 0.93f * virtualHeight, collection, true},
        {NAV_COLLECTION_CENTRED, QUAD_COLLECTION, m_pTexCollection, 0.5f * realWidth, 0.93f * realHeight, collection,
         true},
        {NAV_TWITTER, QUAD_TWITTER, m_pTexSocial, socialX, twitterY, normal, twitter},
        // Above the other social button when there is one.
        {NAV_FACEBOOK, QUAD_FACEBOOK, m_pTexSocial, socialX, twitter ? twitterY - 3.0f * m_fNormalHalf : twitterY,
         normal, facebook},
    };
    for (const Element& e : elements)
        if (e.exists && !AddQuad(m_pNavContainer, static_cast<uint32_t>(e.id), e.quad, e.texture, e.x, e.y, e.half))
            return ERR_FAILED;
    // Nothing may show until a screen asks for it, so the nodes start hidden and the Show methods
    // turn on what a frame needs.
    HideNavButtons();
    m_pNavContainer->Update();
    return 0;
}

// Clears the set from the frame before. Call it ahead of the Show methods, which only turn buttons
// on: without it a button once shown would stay.
void CMenuDialog::HideNavButtons()
{
    if (!m_pNavContainer)
        return;
    // The list keeps its child pointers as integers, hence the cast back.
    for (const PointerListNode* n = m_pNavContainer->m_listChildren.Head(); n; n = n->m_pNext)
        reinterpret_cast<C3DContainer*>(n->m_nValue)->SetVisible(false);
}

void CMenuDialog::ShowNav(int32_t id)
{
    C3DContainer* node = m_pNavContainer ? m_pNavContainer->FindById(static_cast<uint32_t>(id)) : nullptr;
    // The container itself has an id too, so a lookup that ends at the container rather than at a
    // button is ignored. A button that was not built is skipped the same way.
    if (node && node != m_pNavContainer)
        node->SetVisible(true);
}

void CMenuDialog::ShowNavButtons(bool previous, bool next, bool close)
{
    if (previous)
        ShowNav(NAV_PREVIOUS);
    if (close)
        ShowNav(NAV_CLOSE);
    // Next has two nodes in different places, and close decides which one shows. The caller must
    // therefore wait for the matching id: NAV_NEXT_WITH_CLOSE when it passed close as true,
    // NAV_NEXT otherwise.
    if (next)
        ShowNav(close ? NAV_NEXT_WITH_CLOSE : NAV_NEXT);
}

void CMenuDialog::ShowTimerButton(int32_t alpha)
{
    if (C3DContainer* node = m_pNavContainer ? m_pNavContainer->FindById(NAV_TIMER) : nullptr) {
        // The alpha stays on the node, so it is set again each time the button is shown.
        node->SetAlpha(alpha);
        node->SetVisible(true);
    }
}

void CMenuDialog::ShowPlatformButton() { ShowNav(NAV_PLATFORM); }

void CMenuDialog::ShowCollectionButton(bool centred)
{
    // m_bCollectionAllowed governs just the button at the side; the centred one shows whatever its
    // value.
    if (m_bCollectionAllowed || centred)
        ShowNav(centred ? NAV_COLLECTION_CENTRED : NAV_COLLECTION);
}

void CMenuDialog::ShowSocialButtons()
{
    const GameData* gd = m_pWorldData->m_pGameData;
    // The social buttons belong to the main dialog, and they give way while an input element is
    // set.
    if (m_nDialog != DIALOG_MAIN || m_pInputElement || !gd->m_bWebLinks)
        return;
    if (gd->m_bFacebook)
        ShowNav(NAV_FACEBOOK);
    if (gd->m_bTwitter)
        ShowNav(NAV_TWITTER);
}

// Call it after the frame's hiding and showing, so that the container is updated with the new
// visibility, and before RenderNavButtons.
void CMenuDialog::UpdateNavButtons()
{
    if (m_pNavContainer)
        m_pNavContainer->Update();
}

// Answers only in a frame where the left button was released, with the id of the button clicked or
// 0 for none. Read it before HideNavButtons, as the click is meant for the buttons still shown
// from the last frame.
int32_t CMenuDialog::GetNavInput()
{
    if (!m_pWorldData->m_abMouseReleased[0])
        return 0;
    C3DContainer* clicked = PickClicked(m_pNavContainer);
    return clicked ? static_cast<int32_t>(clicked->GetId()) : 0;
}

void CMenuDialog::RenderNavButtons()
{
    if (m_pNavContainer)
        m_pNavContainer->Render(0);
}

// Finds the parent of the current dialog and does the clean-up that leaving it needs. Dialogs
// without a case of their own return to the main one.
void CMenuDialog::GoBack(bool playSound)
{
    int32_t parent = DIALOG_MAIN;
    switch (m_nDialog) {
    case DIALOG_OPTIONS:
        // While the slider moves, UpdateSlider changes the stored volume and the test sound but
        // not the other sounds; they get the new volume here, on leaving. Music needs nothing, as
        // its slider applies it at once.
        m_pMenuWorld->ApplySoundVolume();
        break;
    case DIALOG_DELETE_PROFILE:
    case DIALOG_NAME:
        parent = DIALOG_PROFILES;
        break;
    case DIALOG_RESTART_STORY:
    case DIALOG_RESTART_TIMED:
    case DIALOG_REPLAY_STORY:
    case DIALOG_REPLAY_TIMED:
        parent = DIALOG_MODES;
        break;
    case DIALOG_SENDING_SCORES:
        ResetScoreClient();
        parent = DIALOG_ACCOUNT;
        break;
    case DIALOG_SENDING_ACCOUNT:
        ResetScoreClient();
        // CommitEmail set this to 1 when it started the sending, so leaving that dialog puts it
        // back to 0.
        m_nWebState = 0;
        break;
    case DIALOG_SCORES_SENT:
    case DIALOG_SCORES_REFUSED:
    case DIALOG_CONNECTION_ERROR:
        ResetScoreClient();
        break;
    case DIALOG_ACCOUNT_ACCEPTED:
    case DIALOG_ACCOUNT_ACCEPTED + 1:
        ResetScoreClient();
        // A new account is of use at once if a finished game still has a score to send, so the
        // player is led to the sending dialog instead of the main one.
        parent = HasFinishedUnsent(m_pWorldData->m_pGameData) ? DIALOG_SEND_SCORES : DIALOG_MAIN;
        break;
    case DIALOG_LOGIN_REFUSED:
        ResetScoreClient();
        // From the login field the commits lead on through password and email to sending again. A
        // refused email goes back to the email field alone, so the login and password already
        // given are kept.
        parent = DIALOG_LOGIN;
        break;
    case DIALOG_EMAIL_REFUSED:
        ResetScoreClient();
        parent = DIALOG_EMAIL;
        break;
    case DIALOG_LANGUAGES:
        parent = DIALOG_OPTIONS;
        break;
    default:
        break;
    }
    // Comes after the switch, which still needs the old m_nDialog and resets the score client
    // before the new dialog appears.
    ShowDialog(parent);
    if (playSound)
        PlayClickSound();
}

void CMenuDialog::PlayClickSound()
{
    const WorldData* wd = m_pWorldData;
    // A negative index means that no click sound is set. At volume zero the sound is not even
    // started.
    if (!wd->m_pWorld || !wd->m_pWorld->m_pAudioEngine || m_nClickSound < 0 || wd->m_pGameData->m_fSoundVolume == 0.0f)
        return;
    if (CSound* sound = m_pMenuWorld->GetTableSound(m_nClickSound))
        sound->Play();
}

void CMenuDialog::LoadSound()
{
    if (m_nClickSound >= 0)
        m_pMenuWorld->AddAudio(static_cast<uint32_t>(m_nClickSound), false);
}

void CMenuDialog::ReleaseCreditsLogos()
{
    DestroyTexture(m_pTexLogoEditor);
    DestroyTexture(m_pTexLogoGraph);
    DestroyTexture(m_pTexLogoDev);
}

// Loads the logos first and makes the container after them. A container already there means the
// credits are loaded, so a repeated call returns success without doing anything.
RESULT CMenuDialog::LoadCredits()
{
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    C3DEngine* engine = WorldRenderer(wd);
    if (m_pCreditsContainer)
        return 0;
    if (!engine || !wd->m_pGameParams)
        return ERR_FAILED;
    const float realWidth = wd->m_wRealWidth, realHeight = wd->m_wRealHeight;
    struct Logo {
        C3DTexture** texture;
        const char16_t* key;
        const char16_t* def;
        int32_t id;
        float y; // a share of the screen height
    };
    // The ids 6, 7 and 8 are what UpdateCredits returns for a click. On a screen 1000 high the
    // logos are centred at 175, 825 and 500.
    const Logo logos[] = {
        {&m_pTexLogoEditor, u"LOGO_EDITOR_TEXTURE_FILE_NAME", u"logo_editor.png", 6, 0.175f},
        {&m_pTexLogoGraph, u"LOGO_GRAPH_TEXTURE_FILE_NAME", u"logo_graph.png", 7, 0.825f},
        {&m_pTexLogoDev, u"LOGO_DEV_TEXTURE_FILE_NAME", u"logo_dev.png", 8, 0.5f},
    };
    for (const Logo& logo : logos) {
        *logo.texture = AutoLoadTextureFromParamEx(eLoadTextureFromPacker, RESOURCE_SHARED, TEXTURE_LINEAR_ALPHA,
                                                   wd->m_pGameParams, u"LOGOS_CREDITS", logo.key, logo.def, wd);
        // Those loaded go back, so that the next try reads them afresh.
        if (!*logo.texture) {
            ReleaseCreditsLogos();
            return ERR_FAILED;
        }
    }
    m_pCreditsContainer = engine->CreateContainer(0, true);
    if (!m_pCreditsContainer)
        return ERR_FAILED;
    const CVector2 half = gd->m_bWebLinks ? m_vCreditsHalf : CVector2(0.0f, 0.0f);
    for (const Logo& logo : logos)
        AddQuad(m_pCreditsContainer, static_cast<uint32_t>(logo.id), QUAD_CREDITS_LOGO, *logo.texture,
                0.15f * realWidth, logo.y * realHeight, half);

    char16_t line[VERSION_CHARS];
    const ModuleDescriptor* renderer = wd->m_aModules[MODULE_3D].m_pDescriptor;
    // With construct number 7 and system language 0x409 the line starts "v 1,203 [7] (0x409)",
    // followed by the short name of the 3D module, or by nothing if that module has no descriptor.
    FormatString(line, u"v %d,%03d [%d] (0x%x) %s%s", 1, 203, gd->m_nConstructNumber, GetSystemDefaultLangID(),
                 renderer ? renderer->m_szShortName : u"", u"");
    Remap(line);
    // The version line is optional: if its container cannot be made or attached, the credits still
    // load.
    if (C3DTextContainer* text = engine->CreateTextContainer(0, false)) {
        text->SetCallback(&DrawTextCallback);
        text->SetUserValue(reinterpret_cast<uintptr_t>(wd));
        text->SetScale(0.6f * gd->m_vMenuFontSize.x, 0.6f * gd->m_vMenuFontSize.y);
        text->SetFlags(0);
        // The array is local to this function while the container lives on, so the container needs
        // a copy of its own.
        text->SetTextCopy(line);
        const CVector3 at(0.5f * gd->m_vGameFontSize.x, realHeight - 0.75f * gd->m_vGameFontSize.y, 0.0f);
        text->SetPosition(&at);
        // A container that was not attached has no parent to take it down later, so it is
        // destroyed here.
        if (m_pCreditsContainer->AttachChild(text, true) < 0)
            engine->DestroyContainer(text);
    }
    m_pCreditsContainer->Update();
    return 0;
}

void CMenuDialog::UnloadCredits()
{
    ReleaseCreditsLogos();
    if (C3DEngine* engine = WorldRenderer(m_pWorldData); engine && m_pCreditsContainer)
        engine->DestroyContainer(m_pCreditsContainer);
    // Cleared so that the next LoadCredits builds everything again instead of taking the credits
    // as loaded.
    m_pCreditsContainer = nullptr;
}

// DIALOG_ITEM_COUNT stands for no click, so a caller can treat the result like a dialog item;
// otherwise it is the id of the logo clicked.
int32_t CMenuDialog::UpdateCredits()
{
    if (!m_pCreditsContainer)
        return DIALOG_ITEM_COUNT;
    m_pCreditsContainer->Update();
    if (!m_pWorldData->m_abMouseReleased[0])
        return DIALOG_ITEM_COUNT;
    C3DContainer* clicked = PickClicked(m_pCreditsContainer);
    return clicked ? static_cast<int32_t>(clicked->GetId()) : DIALOG_ITEM_COUNT;
}

void CMenuDialog::RenderCredits()
{
    if (m_pCreditsContainer)
        m_pCreditsContainer->Render(0);
}
