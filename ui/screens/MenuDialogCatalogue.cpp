// The menu dialog's catalogue, which rows each dialog shows for the state of the game, and the
// layout of a dialog: the two frames sized for its widest texts, then a column of framed rows
// with their icons and small buttons, the language rows in pairs, and the dialog's own buttons.
#include <algorithm>

#include "core/GameData.h"
#include "core/WideString.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTextContainer.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/NinePatchFrame.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
// Quads of the button mesh.
constexpr int32_t QUAD_SLIDER = 1;
// Slots and modes share quads 4 and 5; the texture passed to AddQuad decides the picture, the
// profile atlas for a slot and the mode atlas for timed or story.
constexpr int32_t QUAD_SLOT_1 = 4;
constexpr int32_t QUAD_TIMED = 4;
constexpr int32_t QUAD_STORY = 5;
constexpr int32_t QUAD_RENAME = 7;
constexpr int32_t QUAD_CLOSE = 24;
constexpr int32_t QUAD_NEXT = 25;
constexpr int32_t QUAD_PREVIOUS = 26;
constexpr int32_t QUAD_BADGE = 27;
constexpr int32_t QUAD_SMALL = 28;
// A language's flag: quad 8 for the first.
constexpr int32_t FlagQuad(int32_t item) { return item - 60; }

// Icons stand this share of the screen width beyond their row's frame.
constexpr float ICON_GAP = 0.0488f;
// The two columns of paired rows, as shares of the screen width from its middle.
constexpr float COLUMN_OFFSET = 0.2f;

// On these three platform numbers the main menu leaves its quit row out.
bool IsPlatformWithoutQuit(int32_t platform) { return platform == 3 || platform == 4 || platform == 5; }

// A null record counts as neither, so callers can pass what GetProfileRecord gives without a check
// of their own.
bool StartedOrCompleted(const ProgressRecord* record) { return record && (record->m_bStarted || record->m_bDateValid); }

// Line-break symbols of a string become line feeds.
void BreakLines(char16_t* text, const GameData* gd)
{
    // The exchange is one unit for one in place, so the text keeps its length and needs no spare
    // room. ShowDialog does it before measuring and BuildRow before drawing, so that both see the
    // same lines.
    const char16_t lineBreak = gd->m_aSymbols[SYMBOL_LINE_BREAK];
    for (char16_t* c = text; *c; ++c)
        if (*c == lineBreak)
            *c = u'\n';
}

} // namespace

// The list is the member array m_aItems, filled from the item templates and then adjusted to the
// game's state. AddDialogButtons reads the same array and count later, so no other call may come
// between the two while a dialog is being built. An unknown id leaves the count at 0.
const CDialogItem* CMenuDialog::GetDialogItems(int32_t dialog, int32_t* count, const WorldData* worldData)
{
    const GameData* gd = worldData->m_pGameData;
    const int32_t slot = gd->m_nProfile;
    m_nItemCount = 0;
    // The template overwrites the whole row, so no state, badge or small button of the previous
    // dialog stays behind. The reference may be kept while further rows are added, as the array
    // does not move. A dialog may add at most DIALOG_MAX_ITEMS rows.
    const auto add = [this](int32_t item) -> CDialogItem& {
        CDialogItem& row = m_aItems[m_nItemCount++];
        row = DialogItemTemplate(item);
        return row;
    };
    // The yes row also tells AddDialogButtons that the dialog is a question, which then gets no
    // close button.
    const auto question = [&](int32_t asked, int32_t yes, int32_t no) {
        add(asked);
        add(yes);
        add(no);
    };
    // A mode's row in the modes dialog: new, continue, or, once finished, start again.
    const auto modeRow = [&](const ProgressRecord* record, int32_t newItem, int32_t again) {
        // The continue item must directly follow its new item in the numbering. A started,
        // unfinished story gives ITEM_NEW_STORY + 1 with the restart button; a finished one shows
        // ITEM_NEW_STORY with a badge, but its click id becomes ITEM_REPLAY_STORY. A null or
        // unstarted record gives the plain new row.
        const bool started = record && record->m_bStarted;
        CDialogItem& row = add(started && !record->m_bFinished ? newItem + 1 : newItem);
        if (started && record->m_bFinished) {
            row.m_nClickId = again;
            row.m_nBadge = 1;
        }
        if (started)
            row.m_nExtraKind = SMALL_RESTART;
    };

    switch (dialog) {
    case DIALOG_MAIN:
        add(ITEM_PLAY);
        if (gd->m_bWebScoring)
            add(ITEM_ACCOUNT).m_nBadge = gd->m_bAccountRegistered ? 1 : 0;
        add(ITEM_PROFILES);
        add(ITEM_OPTIONS);
        if (gd->m_bMoreGames)
            add(ITEM_MORE_GAMES);
        if (!IsPlatformWithoutQuit(gd->m_nPlatform))
            add(ITEM_QUIT);
        break;
    case DIALOG_MODES: {
        // The current slot's row is reused as a heading: it keeps the slot's item number, and so
        // its name, but its click id leads to the profiles dialog. The clamp keeps the item within
        // the slots.
        CDialogItem& profile = add(ITEM_SLOT_1 + std::clamp(slot, 0, PROFILE_SLOTS - 1));
        profile.m_nClickId = ITEM_PROFILES;
        profile.m_nState = DIALOG_STATE_NORMAL;
        const ProgressRecord* story = m_pMenuWorld->GetProfileRecord(MODE_NORMAL, slot);
        const ProgressRecord* timed = m_pMenuWorld->GetProfileRecord(MODE_TIMED, slot);
        modeRow(story, ITEM_NEW_STORY, ITEM_REPLAY_STORY);
        if (gd->m_bTimeAttack)
            modeRow(timed, ITEM_NEW_TIMED, ITEM_REPLAY_TIMED);
        // The valid date decides, not m_bFinished, so a new game in progress does not close the
        // ending again. The timed record counts even when its row is switched off above. While
        // translucent, the row gets no extents in BuildRow and so cannot be clicked.
        const bool completed = (story && story->m_bDateValid) || (timed && timed->m_bDateValid);
        add(ITEM_ENDING).m_nState = completed ? DIALOG_STATE_NORMAL : DIALOG_STATE_TRANSLUCENT;
        break;
    }
    case DIALOG_LEAVE_GAME:
        question(ITEM_LEAVE_GAME, ITEM_YES, ITEM_NO);
        break;
    case DIALOG_OPTIONS:
        add(ITEM_MUSIC);
        add(ITEM_SOUND);
        // The row names the display mode that a click would switch to, not the present one.
        add(worldData->m_bFullscreen ? ITEM_WINDOWED : ITEM_FULLSCREEN);
        if (gd->m_nLanguagesAvailable > 1 && !gd->m_bLanguageLocked)
            add(ITEM_LANGUAGES);
        add(ITEM_CREDITS);
        if (gd->m_bLegals)
            add(ITEM_LEGALS);
        break;
    case DIALOG_PROFILES:
        for (int32_t s = 0; s < PROFILE_SLOTS; ++s) {
            CDialogItem& row = add(ITEM_SLOT_1 + s);
            // A slot gets its delete button as soon as either mode has a started or completed
            // game; an unused slot has nothing to delete.
            if (StartedOrCompleted(m_pMenuWorld->GetProfileRecord(MODE_NORMAL, s)) ||
                StartedOrCompleted(m_pMenuWorld->GetProfileRecord(MODE_TIMED, s)))
                row.m_nExtraKind = SMALL_DELETE_PROFILE;
            if (s == slot)
                row.m_nState = DIALOG_STATE_NORMAL;
        }
        break;
    case DIALOG_DELETE_PROFILE:
    case DIALOG_RESTART_STORY:
    case DIALOG_RESTART_TIMED:
    case DIALOG_REPLAY_STORY:
    case DIALOG_REPLAY_TIMED:
        // The question items follow the order of the dialog ids 5 to 9: DIALOG_REPLAY_TIMED, 9,
        // gives ITEM_DELETE_PROFILE + 4. Both lists must be changed together.
        question(ITEM_DELETE_PROFILE + dialog - DIALOG_DELETE_PROFILE, ITEM_YES, ITEM_NO);
        break;
    case DIALOG_NAME:
    case DIALOG_LOGIN:
    case DIALOG_PASSWORD:
    case DIALOG_EMAIL:
        // Login, password and e-mail are consecutive in both numberings, so dialog 14 gives
        // ITEM_LOGIN + 2; the name is chosen separately.
        add(dialog == DIALOG_NAME ? ITEM_NAME : ITEM_LOGIN + dialog - DIALOG_LOGIN);
        add(ITEM_INPUT);
        break;
    case DIALOG_SET_UP_ACCOUNT:
    case DIALOG_SEND_SCORES:
        // These questions have their own yes and no items, so their answers carry other ids than
        // ITEM_YES and ITEM_NO.
        question(ITEM_ASK_ACCOUNT + dialog - DIALOG_SET_UP_ACCOUNT, ITEM_ACCOUNT_YES, ITEM_ACCOUNT_NO);
        break;
    case DIALOG_LOG_OUT:
        question(ITEM_ASK_LOG_OUT, ITEM_YES, ITEM_NO);
        break;
    case DIALOG_ACCOUNT: {
        CDialogItem& account = add(ITEM_ACCOUNT_TEXT);
        if (gd->m_bAccountRegistered) {
            account.m_nBadge = 1;
            account.m_nExtraKind = SMALL_LOG_OUT;
        }
        if (gd->m_bWebLinks)
            add(ITEM_WEB_SITE);
        // The tests run in this order so that the score client is asked about unsent scores when
        // there is a network engine and a client, and not before.
        const bool network = worldData->m_pWorld && worldData->m_pWorld->m_pNetworkEngine;
        const bool unsent = network && m_pMenuWorld->HasScoreClient() && m_pMenuWorld->HasUnsentScores();
        add(ITEM_SEND_SCORES).m_nState = unsent ? DIALOG_STATE_NORMAL : DIALOG_STATE_TRANSLUCENT;
        break;
    }
    case DIALOG_SENDING_SCORES:
    case DIALOG_SENDING_ACCOUNT:
        add(ITEM_SENDING);
        break;
    case DIALOG_SCORES_SENT:
        add(ITEM_SCORES_SENT);
        break;
    case DIALOG_SCORES_REFUSED:
        add(ITEM_SCORES_REFUSED);
        break;
    // Two dialog ids share these rows; m_nDialog still tells them apart.
    case DIALOG_ACCOUNT_ACCEPTED:
    case DIALOG_ACCOUNT_ACCEPTED + 1:
        add(ITEM_ACCOUNT_ACCEPTED);
        add(ITEM_ACCOUNT_ACCEPTED + 1);
        break;
    case DIALOG_LOGIN_REFUSED:
        add(ITEM_LOGIN_REFUSED);
        break;
    case DIALOG_EMAIL_REFUSED:
        add(ITEM_EMAIL_REFUSED);
        break;
    case DIALOG_CONNECTION_ERROR:
        add(ITEM_CONNECTION_ERROR);
        break;
    case DIALOG_LANGUAGES: {
        // Counts the languages shown, not the slots passed, so that a missing language leaves no
        // hole. With slots 0, 2 and 5 available, 0 has its flag on the left, 2 on the right, and 5
        // on the left of the next line. This must agree with the pairing in ShowDialog, which puts
        // the first of a pair in the left column.
        int32_t shown = 0;
        for (int32_t language = 0; language < LANGUAGE_SLOTS; ++language) {
            if (!gd->m_abLanguageAvailable[language])
                continue;
            CDialogItem& row = add(ITEM_LANGUAGE_1 + language);
            if (shown++ % 2 == 0)
                row.m_nLeftIcon = ICON_FLAG;
            else
                row.m_nRightIcon = ICON_RIGHT_FLAG;
            if (language != gd->m_nLanguage)
                row.m_nState = DIALOG_STATE_GREY;
        }
        break;
    }
    default:
        break;
    }
    *count = m_nItemCount;
    return m_aItems;
}

// Once attached, the node belongs to its parent; if attaching fails it is destroyed here, so the
// caller has nothing to free in either case. The mesh is shared by all these nodes and the group
// selects the one quad drawn.
C3DContainer* CMenuDialog::AddQuad(C3DContainer* parent, uint32_t id, int32_t quad, C3DTexture* texture, float x,
                                   float y, const CVector2& half)
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    C3DObjectContainer* node = engine ? engine->CreateObjectContainer(id, false) : nullptr;
    if (!node)
        return nullptr;
    node->SetObject(m_pButtonMesh);
    node->SetGroup(quad);
    node->SetTexture(texture);
    const CVector3 at(x, y, 0.0f);
    node->SetPosition(&at);
    // With both halves zero no extents are set, which makes the quad a mere picture that clicks do
    // not pick.
    if (half.x != 0.0f || half.y != 0.0f) {
        const float extents[4] = {half.x, half.y, half.x, half.y};
        node->SetExtents(extents);
    }
    if (parent->AttachChild(node, true) < 0) {
        engine->DestroyContainer(node);
        return nullptr;
    }
    return node;
}

// The dialog's id, rows and times are settled first and the containers built after, as BuildRow
// and AddDialogButtons read m_nDialog and the item list. Without a renderer or the frames, the
// state is still set and the containers are left as they were.
void CMenuDialog::ShowDialog(int32_t dialog)
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    C3DEngine* engine = WorldRenderer(wd);
    m_nDialog = dialog;
    m_nResult = DIALOG_ITEM_COUNT;
    // Cleared before the old containers are destroyed below, since it points to a text container
    // among them. BuildRow sets it again if the new dialog has an input field.
    m_pInputElement = nullptr;
    // Whatever was typed last, a password among it, goes whole: a shorter text would leave its tail.
    WipeText(m_wszInput);
    int32_t count = 0;
    const CDialogItem* items = GetDialogItems(dialog, &count, wd);
    // The times are written before the texts are measured, because the labels of the mode rows
    // include them and the frames must be wide enough.
    if (dialog == DIALOG_MODES) {
        FormatBestTime(m_pMenuWorld->GetProfileRecord(MODE_NORMAL, gd->m_nProfile));
        FormatBestTime(m_pMenuWorld->GetProfileRecord(MODE_TIMED, gd->m_nProfile));
    }
    if (!engine || !m_pFrameText || !m_pFrameButton)
        return;

    // The frames take the widest and tallest texts of the dialog.
    CVorelFont* font = gd->m_pFont;
    const CVector2 fontSize = gd->m_vMenuFontSize;
    float widestText = 0.0f, tallestText = 0.0f, widestButton = 0.0f, widestSliderLabel = 0.0f;
    bool values = false;
    for (int32_t k = 0; k < count; ++k) {
        const CDialogItem& item = items[k];
        char16_t text[DIALOG_TEXT_CHARS];
        // Measuring takes the input field's placeholder instead of its stored text, so the frame
        // has room for what may still be typed.
        GetItemText(item.m_nItem, dialog, text, true);
        BreakLines(text, gd);
        CVector3 extent(0.0f, 0.0f, 0.0f);
        if (font)
            font->MeasureText(&extent, text, fontSize.x, fontSize.y);
        // Buttons contribute their width alone, as their frame's height comes from the font size;
        // text and value rows contribute both.
        if (item.m_nKind == DIALOG_KIND_BUTTON) {
            widestButton = std::max(widestButton, extent.x);
        } else {
            widestText = std::max(widestText, extent.x);
            tallestText = std::max(tallestText, extent.y);
            values = values || item.m_nKind == DIALOG_KIND_VALUE;
        }
        // Both sliders are placed by the wider of the two labels, so that their cells start at the
        // same x.
        if (dialog == DIALOG_OPTIONS && (item.m_nItem == ITEM_MUSIC || item.m_nItem == ITEM_SOUND))
            widestSliderLabel = std::max(widestSliderLabel, extent.x);
    }
    if (dialog == DIALOG_OPTIONS) {
        // The 44 half widths are eleven cell steps of four half widths, and must match the span in
        // AddSlider. The height is replaced, not enlarged: three half heights of a cell, or one
        // line of text if that is taller.
        widestText += 44.0f * m_vSliderHalf.x;
        tallestText = std::max(3.0f * m_vSliderHalf.y, fontSize.y);
    }
    const float pad = fontSize.x * m_fButtonWidthRatio;
    float textWidth = widestText + pad, buttonWidth = widestButton + pad;
    // With a value row in the dialog both frames take the same width, so that value rows and
    // buttons line up.
    if (values)
        textWidth = buttonWidth = std::max(widestText, widestButton) + pad;
    // One frame object serves every row of its kind, so its size has to be final before the rows
    // are built: BuildRow and the column below read their widths and heights from it.
    m_pFrameText->SetSize(textWidth, tallestText + 0.5f * fontSize.y * m_fButtonHeightRatio, m_fFrameTextBorder, WHITE);
    m_pFrameButton->SetSize(buttonWidth, fontSize.y * m_fButtonHeightRatio, m_fFrameButtonBorder, WHITE);

    // The root container is made once and kept; later dialogs replace its children.
    if (m_pDialogContainer)
        engine->DestroyContainerChildren(m_pDialogContainer);
    else if (!(m_pDialogContainer = engine->CreateContainer(0, true)))
        return;
    m_bCollectionAllowed = 1;
    // The rows hang in a container of their own, so that the finished column can be moved as a
    // whole without moving the dialog's buttons.
    C3DContainer* rows = engine->CreateContainer(0, false);
    if (!rows || m_pDialogContainer->AttachChild(rows, true) < 0) {
        if (rows)
            engine->DestroyContainer(rows);
        return;
    }

    // The column: each row below the one before by their half heights and the spacing; paired
    // rows side by side.
    const float realWidth = wd->m_wRealWidth, realHeight = wd->m_wRealHeight;
    // y is the centre of the current row, 0 for the first. With heights of 60 and 40 and a spacing
    // of 10, the second centre lies 30 + 20 + 10 = 60 further down.
    float y = 0.0f, previousHalf = 0.0f;
    int32_t paired = 0;
    for (int32_t k = 0; k < count; ++k) {
        const CDialogItem& item = items[k];
        const float half = (item.m_nKind == DIALOG_KIND_BUTTON ? m_pFrameButton : m_pFrameText)->m_fHeight / 2.0f;
        // The second row of a pair keeps the y of the first. A single row resets the count, so the
        // next pair starts on the left again.
        const bool second = item.m_bTwoColumns && paired % 2 == 1;
        if (k > 0 && !second)
            y += previousHalf + half + realHeight * m_fSpacing;
        // At a width of 1000 the pair stands at 300 and 700. The last of an odd number of paired
        // rows stays in the left column.
        const float column = item.m_bTwoColumns ? (second ? COLUMN_OFFSET : -COLUMN_OFFSET) * realWidth : 0.0f;
        paired = item.m_bTwoColumns ? paired + 1 : 0;
        previousHalf = half;
        BuildRow(rows, item, k, widestSliderLabel, CVector3(realWidth / 2.0f + column, y, 0.0f));
    }
    AddDialogButtons();
    // By now y is the last row's centre, so half of it centres the column on the chosen share of
    // the height. At a height of 600 with y at 180, the rows run from 210 to 390; in the main
    // menu, which sits lower, from 270 to 450.
    const float share = dialog == DIALOG_MAIN ? 0.6f : 0.5f;
    const CVector3 at(0.0f, share * realHeight - y / 2.0f, 0.0f);
    rows->SetPosition(&at);
    m_pDialogContainer->Update();
}

void CMenuDialog::BuildRow(C3DContainer* rows, const CDialogItem& item, int32_t row, float sliderLabel,
                           const CVector3& position)
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    C3DEngine* engine = WorldRenderer(wd);
    CNinePatchFrame* frame = item.m_nKind == DIALOG_KIND_BUTTON ? m_pFrameButton : m_pFrameText;
    C3DObjectContainer* node = engine->CreateObjectContainer(static_cast<uint32_t>(item.ElementId()), false);
    if (!node)
        return;
    // A row that cannot be made or attached is left out; ShowDialog has already reserved its place
    // in the column.
    if (rows->AttachChild(node, true) < 0) {
        engine->DestroyContainer(node);
        return;
    }
    node->SetObject(frame);
    node->SetPosition(&position);
    const float halfWidth = frame->m_fWidth / 2.0f, halfHeight = frame->m_fHeight / 2.0f;
    // Without extents a translucent row cannot be clicked. A grey row keeps them, so that another
    // language can still be chosen.
    if (item.m_nState != DIALOG_STATE_TRANSLUCENT) {
        const float extents[4] = {halfWidth, halfHeight, halfWidth, halfHeight};
        node->SetExtents(extents);
    }

    if (C3DTextContainer* text = engine->CreateTextContainer(0, false)) {
        text->SetCallback(&DrawTextCallback);
        text->SetUserValue(reinterpret_cast<uintptr_t>(wd));
        text->SetScale(gd->m_vMenuFontSize.x, gd->m_vMenuFontSize.y);
        text->SetFlags(FONT_CENTER_X | FONT_CENTER_Y);
        char16_t label[DIALOG_TEXT_CHARS];
        // A result of 0 marks the input field. Its stored text becomes the typed text, from which
        // RefreshField composes m_wszField, so this order matters. The field is shown from that
        // member buffer, while other labels are local to this call and go through SetTextCopy.
        if (GetItemText(item.m_nItem, m_nDialog, label, false) == 0) {
            StrCopyW(m_wszInput, DIALOG_TEXT_CHARS, label);
            m_pInputElement = text;
            RefreshField();
            text->SetText(m_wszField);
        } else {
            BreakLines(label, gd);
            text->SetTextCopy(label);
        }
        // The slider comes after the text is attached, because AddSlider moves the label aside to
        // make room for the cells.
        if (node->AttachChild(text, true) < 0)
            engine->DestroyContainer(text);
        else if (m_nDialog == DIALOG_OPTIONS && (item.m_nItem == ITEM_MUSIC || item.m_nItem == ITEM_SOUND))
            AddSlider(node, text, item.m_nItem, sliderLabel);
    }

    // Icons, beside the frame.
    const float iconX = halfWidth + ICON_GAP * wd->m_wRealWidth;
    // Clamped because it selects a quad: slot 2 gives quad 6, and a higher number would run on
    // into the rename picture and the flags.
    const int32_t slot = std::clamp<int32_t>(gd->m_nProfile, 0, PROFILE_SLOTS - 1);
    const CVector2 none(0.0f, 0.0f);
    switch (item.m_nLeftIcon) {
    case ICON_STORY:
    case ICON_TIMED:
        AddQuad(node, 0, item.m_nLeftIcon == ICON_STORY ? QUAD_STORY : QUAD_TIMED, m_pTexModes, -iconX, 0, none);
        break;
    case ICON_CURRENT_SLOT:
        AddQuad(node, 0, QUAD_SLOT_1 + slot, m_pTexProfiles, -iconX, 0, none);
        break;
    case ICON_SLOT_1:
    case ICON_SLOT_1 + 1:
    case ICON_SLOT_1 + 2:
        AddQuad(node, 0, QUAD_SLOT_1 + item.m_nLeftIcon - ICON_SLOT_1, m_pTexProfiles, -iconX, 0, none);
        break;
    case ICON_FLAG:
        AddQuad(node, 0, FlagQuad(item.m_nItem), m_pTexLangs, -iconX, 0, none);
        break;
    default:
        break;
    }
    // The rename icon appears on the current slot alone and has extents, so it can be clicked
    // apart from its row. The right-hand flag carries the same id but no extents, so it does not
    // act as a rename button.
    if (item.m_nRightIcon == ICON_RENAME && item.m_nItem == ITEM_SLOT_1 + gd->m_nProfile)
        AddQuad(node, ITEM_NAME, QUAD_RENAME, m_pTexProfiles, iconX, 0, CVector2(m_fNormalHalf, m_fNormalHalf));
    else if (item.m_nRightIcon == ICON_RIGHT_FLAG)
        AddQuad(node, ITEM_NAME, FlagQuad(item.m_nItem), m_pTexLangs, iconX, 0, none);

    // The grey states reach the row, its text and its icons; the marks below keep their colour.
    if (item.m_nState == DIALOG_STATE_GREY)
        node->SetColor(DIALOG_GREY, true, WHITE);
    else if (item.m_nState == DIALOG_STATE_TRANSLUCENT)
        node->SetColor(DIALOG_GREY_TRANSLUCENT, true, WHITE);

    // These marks must be attached after SetColor, which passes its colour on to the children
    // present at that moment. The inset uses the button frame's border for both kinds of row, so
    // the marks sit alike on them.
    const float cornerX = m_vSmallBorderRatio.x * m_fFrameButtonBorder;
    // Measured from the row's centre, negative being upwards: a half height of 30 and a ratio of
    // 0.2 give -24, which is 6 below the top edge.
    const float cornerY = (m_vSmallBorderRatio.y - 1.0f) * halfHeight;
    if (item.m_nBadge)
        AddQuad(node, static_cast<uint32_t>(item.m_nExtraKind + 108), QUAD_BADGE, m_pTexNav, cornerX - halfWidth,
                cornerY, none);
    // The id holds both the row and the kind: kind 3 on row 2 gives 3002 + DIALOG_ITEM_COUNT. The
    // row is the index in m_aItems, so ids stay distinct when several rows have the same button.
    if (item.m_nExtraKind)
        AddQuad(node, static_cast<uint32_t>(row + item.m_nExtraKind * 1000 + DIALOG_ITEM_COUNT), QUAD_SMALL, m_pTexNav,
                halfWidth - cornerX, cornerY, CVector2(m_fSmallHalf, m_fSmallHalf));
}

// Label and cells are laid out as one group centred in the row. With a frame of 400, a cell half
// width of 4 and a label of 104, the span is 176 and the margin 18: the label's centre is at -106,
// its right edge at -54 and the first cell at -18, a gap of two margins. The frame must have its
// final size before this.
void CMenuDialog::AddSlider(C3DContainer* row, C3DTextContainer* label, int32_t item, float sliderLabel)
{
    const GameData* gd = m_pWorldData->m_pGameData;
    const bool audio = m_pWorldData->m_pWorld && m_pWorldData->m_pWorld->m_pAudioEngine;
    const float volume = item == ITEM_MUSIC ? gd->m_fMusicVolume : gd->m_fSoundVolume;
    const float span = 44.0f * m_vSliderHalf.x;
    const float margin = 0.15f * (m_pFrameText->m_fWidth - span - sliderLabel);
    const CVector3 labelAt(-(span / 2.0f + margin), 0.0f, 0.0f);
    label->SetPosition(&labelAt);
    const CVector2 none(0.0f, 0.0f);
    // The cells stand on one base line and grow to the right.
    for (int32_t k = 0; k < SLIDER_CELLS; ++k) {
        // Heights start at a quarter and grow with k. A cell's centre at 0.85 - scale plus its
        // half height of scale gives 0.85 for each of them, in half heights, which is the common
        // base line.
        const float scale = 0.25f + 0.75f * static_cast<float>(k) / SLIDER_CELLS;
        C3DContainer* cell = AddQuad(row, SliderCellId(item, k), QUAD_SLIDER, m_pTexSlider,
                                     4.0f * k * m_vSliderHalf.x - span / 2.0f + sliderLabel / 2.0f + margin,
                                     (0.85f - scale) * m_vSliderHalf.y, none);
        if (!cell)
            continue;
        cell->ScaleXYZ(1.0f, scale, 1.0f);
        // The first cell stays lit even at volume 0. At 0.5 cells 0 to 5 are lit, as cell 6 would
        // need more than 0.5. Without an audio engine all of them are grey.
        const bool lit = k == 0 || static_cast<float>(k - 1) * 0.1f < volume;
        cell->SetColor(audio && lit ? WHITE : DIALOG_GREY, false, 0);
    }
}

// The buttons hang on the dialog's root, not on the column, so the navigation positions hold
// however many rows there are.
void CMenuDialog::AddDialogButtons()
{
    const int32_t dialog = m_nDialog;
    const CVector2 normal(m_fNormalHalf, m_fNormalHalf);
    const auto button = [&](int32_t id, int32_t quad, const CVector3& at) {
        AddQuad(m_pDialogContainer, static_cast<uint32_t>(id), quad, m_pTexNav, at.x, at.y, normal);
    };
    // The id is 1000 plus the dialog before this one: the password's button gives 1012 for the
    // login, the e-mail's 1013 for the password. The collection flag is cleared here after
    // ShowDialog has set it, so the order of the two matters.
    if (dialog == DIALOG_PASSWORD || dialog == DIALOG_EMAIL) {
        button(1000 + dialog - 1, QUAD_PREVIOUS, m_vNavPrev);
        m_bCollectionAllowed = 0;
    }
    // Takes the place of the close button, which the last condition below withholds from this
    // dialog.
    if (dialog == DIALOG_PROFILES)
        button(ITEM_PLAY, QUAD_NEXT, m_vNavClose);
    // Indexed by the dialog from DIALOG_NAME on, so the order must follow the dialog ids: the name
    // leads to the profiles, the other three carry the item of the text being entered.
    constexpr int32_t NEXT_IDS[] = {ITEM_PROFILES, ITEM_LOGIN, ITEM_PASSWORD, ITEM_EMAIL};
    // Uses the position beside the close button, because these dialogs get that one as well.
    if (dialog >= DIALOG_NAME && dialog <= DIALOG_EMAIL)
        button(NEXT_IDS[dialog - DIALOG_NAME], QUAD_NEXT, m_vNavNextEx);
    bool question = false;
    for (int32_t k = 0; k < m_nItemCount; ++k)
        question = question || m_aItems[k].m_nItem == ITEM_YES || m_aItems[k].m_nItem == ITEM_ACCOUNT_YES;
    // Questions are left through their own rows. The two refusals show the next picture instead of
    // the cross, but the button answers with ITEM_NO all the same.
    if (dialog != DIALOG_MAIN && dialog != DIALOG_PROFILES && !question)
        button(ITEM_NO, dialog == DIALOG_LOGIN_REFUSED || dialog == DIALOG_EMAIL_REFUSED ? QUAD_NEXT : QUAD_CLOSE,
               m_vNavClose);
}
