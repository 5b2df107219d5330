// The one modal dialog of the game: the main menu, the profile and mode choice, the options and
// languages, the confirmations, the name and score-account entry and the score server's answers
// are all dialogs of it, shown one at a time as a column of framed rows. It also owns the
// navigation buttons that the world, the popups and the more-games screen show (close, next,
// previous, timer, platform, collection and social), the credits' logos with the version line,
// and the click sound.
//
// A row is an object container holding one of the two nine-patch frames (text rows, button rows),
// with a text container drawn by the main font; its icons and small buttons are quads of one
// button mesh. Every ShowDialog builds the dialog's containers afresh. A click counts when the
// press and the release pick the same element. What the dialog asks of the game (a language, a
// slot, a reset, the display, a web page, the sound table, the score client) goes through the
// world's IMenuWorld, handed over at construction.
//
// The operations that read the player's input are virtual, so that tests can script them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"
#include "ui/screens/DialogItem.h"

class C3DContainer;
class C3DObject;
class C3DTextContainer;
class C3DTexture;
class CNinePatchFrame;
class IMenuWorld;
struct ProgressRecord;

// Ids of the navigation elements.
inline constexpr int32_t NAV_CLOSE = 24;
inline constexpr int32_t NAV_NEXT = 25;
inline constexpr int32_t NAV_NEXT_WITH_CLOSE = 55; // next, where close is shown too
inline constexpr int32_t NAV_PREVIOUS = 26;
inline constexpr int32_t NAV_TIMER = 28;
inline constexpr int32_t NAV_PLATFORM = 29;
inline constexpr int32_t NAV_COLLECTION = 2; // the main web site
inline constexpr int32_t NAV_COLLECTION_CENTRED = 1002;
inline constexpr int32_t NAV_FACEBOOK = 31;
inline constexpr int32_t NAV_TWITTER = 32;

// The dialogs of the catalogue.
inline constexpr int32_t DIALOG_MAIN = 0;
inline constexpr int32_t DIALOG_MODES = 1; // also the best times
inline constexpr int32_t DIALOG_LEAVE_GAME = 2;
inline constexpr int32_t DIALOG_OPTIONS = 3;
inline constexpr int32_t DIALOG_PROFILES = 4;
inline constexpr int32_t DIALOG_DELETE_PROFILE = 5;
inline constexpr int32_t DIALOG_RESTART_STORY = 6;
inline constexpr int32_t DIALOG_RESTART_TIMED = 7;
inline constexpr int32_t DIALOG_REPLAY_STORY = 8;
inline constexpr int32_t DIALOG_REPLAY_TIMED = 9;
inline constexpr int32_t DIALOG_NAME = 11;
inline constexpr int32_t DIALOG_LOGIN = 12;
inline constexpr int32_t DIALOG_PASSWORD = 13;
inline constexpr int32_t DIALOG_EMAIL = 14;
inline constexpr int32_t DIALOG_SET_UP_ACCOUNT = 15;
inline constexpr int32_t DIALOG_SEND_SCORES = 16;
inline constexpr int32_t DIALOG_LOG_OUT = 17;
inline constexpr int32_t DIALOG_ACCOUNT = 18;
inline constexpr int32_t DIALOG_SENDING_SCORES = 19;
inline constexpr int32_t DIALOG_SENDING_ACCOUNT = 20;
inline constexpr int32_t DIALOG_SCORES_SENT = 21;
inline constexpr int32_t DIALOG_SCORES_REFUSED = 22;
inline constexpr int32_t DIALOG_ACCOUNT_ACCEPTED = 23; // and 24
inline constexpr int32_t DIALOG_LOGIN_REFUSED = 25;
inline constexpr int32_t DIALOG_EMAIL_REFUSED = 26;
inline constexpr int32_t DIALOG_CONNECTION_ERROR = 27;
inline constexpr int32_t DIALOG_LANGUAGES = 32;

// Rows of one dialog, at most.
inline constexpr int32_t DIALOG_MAX_ITEMS = 12;
// Units of an item's text, of the typed text and of the cursor, with the terminator.
inline constexpr size_t DIALOG_TEXT_CHARS = 260;
inline constexpr size_t DIALOG_CURSOR_CHARS = 32;

// Row colours of the grey states.
inline constexpr uint32_t DIALOG_GREY = 0xFF7F7F7Fu;
inline constexpr uint32_t DIALOG_GREY_TRANSLUCENT = 0xAF7F7F7Fu;

class CMenuDialog : public CWorldModule {
public:
    // world is the game the dialog acts on; it outlives the dialog.
    CMenuDialog(WorldData* worldData, IMenuWorld* world);
    // Frees what Unload did not.
    ~CMenuDialog() override;
    CMenuDialog(const CMenuDialog&) = delete;
    CMenuDialog& operator=(const CMenuDialog&) = delete;

    // The settings, the nine frame pictures and the two frames, the button mesh, the atlases and
    // the navigation container: 0, or ERR_FAILED at the first that fails (a missing picture
    // leaves "Missing file: %s" as the last error).
    RESULT Load() override;
    // Releases everything Load and LoadFromRaw made, whatever part of them ran; always 0.
    RESULT Unload() override;
    // The dialog's transforms.
    void Update() override;
    // Draws the dialog and handles its input: a slider dragged, a click dispatched, a character
    // typed, a step of the score server's exchange; a handled click plays the click sound. Leaves
    // m_nResult for the world (DIALOG_ITEM_COUNT for none).
    void Render() override;
    // Registers the click sound for the screen.
    virtual void LoadSound();
    // The body of the dialog's file after its header: the item count, which must be
    // DIALOG_ITEM_COUNT (else the last error "The commons line count changed,\na new construction
    // must be made"), the string index of each item's text, the click sound and the two frame
    // borders. ERR_FAILED for a wrong count or a short body, with nothing kept.
    virtual RESULT LoadFromRaw(CStream* stream);

    // Builds and shows a dialog of the catalogue.
    void ShowDialog(int32_t dialog);
    // The rows of a dialog for the state of the game: at most DIALOG_MAX_ITEMS, in a list the
    // next call reuses; none for an id the catalogue does not have.
    const CDialogItem* GetDialogItems(int32_t dialog, int32_t* count, const WorldData* worldData);
    // An item's text into out (DIALOG_TEXT_CHARS units, cut there): the row's label with its time
    // or account, a slot's name, or for the input field (which answers 0; every other item
    // ERR_FAILED) the stored text, or with measure the placeholder its frame is measured with.
    RESULT GetItemText(int32_t item, int32_t dialog, char16_t* out, bool measure);
    // The record's time as the modes dialog shows it, "(%02d:%02d:%02d)", into its time text: the
    // current game's time when it is started (its seconds one past the whole seconds), else the
    // best time, or zero for none.
    void FormatBestTime(ProgressRecord* record);

    // Navigation, once per frame in this order: hide, show, update, read, render.
    void HideNavButtons();
    void ShowNavButtons(bool previous, bool next, bool close);
    void ShowTimerButton(int32_t alpha);
    void ShowPlatformButton();
    void ShowCollectionButton(bool centred);
    // In the main menu without an input field, the switched-on social links.
    void ShowSocialButtons();
    void UpdateNavButtons();
    // The element the left button was pressed and released on this frame, or 0.
    virtual int32_t GetNavInput();
    void RenderNavButtons();

    // The parent dialog of the current one, with the click sound when asked.
    void GoBack(bool playSound);
    // The characters typed this frame, in order, into m_wszInput: backspace and delete take the
    // last unit off, any other allowed one is appended up to maxLength units. 0 when Return was
    // typed (what came after it is dropped), ERR_FAILED otherwise.
    RESULT OnTextInput(int32_t maxLength, const char16_t* allowed);
    // count copies (fewer when they would not fit between the previous and next buttons) of the
    // widest allowed character, into out (DIALOG_TEXT_CHARS units).
    void MakeInputPlaceholder(char16_t* out, int32_t count, const char16_t* allowed);
    // What was typed, in the main font's codes: a name for the current slot, the score account's
    // login, password and e-mail. Each goes on to the next dialog when it is taken.
    void CommitProfileName(const char16_t* text);
    void CommitLogin(const char16_t* text);
    void CommitPassword(const char16_t* text);
    void CommitEmail(const char16_t* text);
    // The volume slider of the item (music or sound) under the pointer: its cells and its volume
    // 0 to 1, which it returns.
    float UpdateSlider(int32_t item);
    // Every finished game's score queued, and the sending shown.
    void SendScores();
    virtual void PlayClickSound();

    // The credits' three logos with the version line: 0, or ERR_FAILED at the first logo missing,
    // with the others given back; nothing to do when loaded. UpdateCredits gives the logo clicked
    // this frame, DIALOG_ITEM_COUNT for none.
    RESULT LoadCredits();
    void UnloadCredits();
    virtual int32_t UpdateCredits();
    void RenderCredits();

    CNinePatchFrame* m_pFrameText = nullptr; // behind text rows
    float m_fFrameTextBorder = 0.0f;
    CNinePatchFrame* m_pFrameButton = nullptr; // behind button rows
    float m_fFrameButtonBorder = 0.0f;
    float m_fButtonWidthRatio = 0.0f;
    float m_fButtonHeightRatio = 0.0f;
    C3DObject* m_pButtonMesh = nullptr; // 30 quads, one group each
    C3DTexture* m_pTexNav = nullptr;
    C3DTexture* m_pTexSlider = nullptr;
    C3DTexture* m_pTexCollection = nullptr;
    C3DTexture* m_pTexProfiles = nullptr;
    C3DTexture* m_pTexModes = nullptr;
    C3DTexture* m_pTexLangs = nullptr;
    C3DTexture* m_pTexLogoEditor = nullptr; // the three logos only while the credits show
    C3DTexture* m_pTexLogoGraph = nullptr;
    C3DTexture* m_pTexLogoDev = nullptr;
    C3DTexture* m_pTexPlatform = nullptr;
    C3DTexture* m_pTexSocial = nullptr; // only with a social link switched on
    int32_t m_nDialog = DIALOG_MAIN;
    int32_t m_nResult = DIALOG_ITEM_COUNT;
    float m_fNormalHalf = 0.0f;
    CVector2 m_vSliderHalf{0.0f, 0.0f};
    CVector2 m_vCollectionHalf{0.0f, 0.0f};
    CVector2 m_vCreditsHalf{0.0f, 0.0f};
    float m_fSmallHalf = 0.0f;
    CVector2 m_vSmallBorderRatio{0.0f, 0.0f};
    float m_fSpacing = 0.0f; // between rows, a share of the screen height
    CVector3 m_vNavClose{0.0f, 0.0f, 0.0f};
    CVector3 m_vNavNextEx{0.0f, 0.0f, 0.0f};
    CVector3 m_vNavNext{0.0f, 0.0f, 0.0f};
    CVector3 m_vNavPrev{0.0f, 0.0f, 0.0f};
    int32_t m_nWebState = 0; // the score server's exchange, 0 to 6
    C3DContainer* m_pDialogContainer = nullptr;
    C3DTextContainer* m_pInputElement = nullptr; // the text field of dialogs 11 to 14
    char16_t m_wszInput[DIALOG_TEXT_CHARS] = {}; // typed, in the main font's codes
    uint8_t m_bCollectionAllowed = 0;
    C3DContainer* m_pNavContainer = nullptr;
    C3DContainer* m_pCreditsContainer = nullptr;
    int16_t m_nClickSound = -1;                                        // sound-table index; outside the table, none
    std::unique_ptr<int32_t[]> m_pItemLines;                           // the string index of each item's text
    C3DTexture* m_apFrameTextures[9] = {};                             // lent to both frames
    CVector2 m_vPlatformHalf{0.0f, 0.0f};                              // from the platform logo's name
    float m_fLastTestVolume = -1.0f;                                   // of the sound slider's test sound
    char16_t m_wszField[DIALOG_TEXT_CHARS + DIALOG_CURSOR_CHARS] = {}; // what the text field shows

private:
    // The element under the press point when the pointer is on it too, else null.
    C3DContainer* PickClicked(C3DContainer* root) const;
    // A click on an element of the dialog: whether its id is one the dialog acts on.
    bool Dispatch(int32_t id);
    bool DispatchYes();
    void StepWebState();
    void ResetScoreClient();
    // One row of the dialog, and the in-dialog buttons.
    void BuildRow(C3DContainer* rows, const CDialogItem& item, int32_t row, float sliderLabel,
                  const CVector3& position);
    void AddSlider(C3DContainer* row, C3DTextContainer* label, int32_t item, float sliderLabel);
    void AddDialogButtons();
    // A quad of the button mesh with its texture as a child of parent, with the id, at (x, y),
    // hit within half (none when 0); null when it cannot be made.
    C3DContainer* AddQuad(C3DContainer* parent, uint32_t id, int32_t quad, C3DTexture* texture, float x, float y,
                          const CVector2& half);
    RESULT BuildButtonMesh();
    RESULT BuildNavigation();
    void ShowNav(int32_t id);
    // The text field: the typed text (masked for the password) and the cursor.
    void RefreshField();
    // One typed character into m_wszInput; false when it changed nothing.
    bool TakeTypedChar(char16_t c, int32_t maxLength, const char16_t* allowed);
    void TextFieldLimits(int32_t* maxLength, const char16_t** allowed) const;
    // The string of an item of the template table into out (DIALOG_TEXT_CHARS units).
    void ItemString(int32_t item, char16_t* out) const;
    // Program-made text into the main font's codes, typed text back (charset font only).
    void Remap(char16_t* text) const;
    void Unmap(char16_t* text) const;
    void ReleaseCreditsLogos();
    void DestroyTexture(C3DTexture*& texture);

    IMenuWorld* m_pMenuWorld;
    CDialogItem m_aItems[DIALOG_MAX_ITEMS] = {};
    int32_t m_nItemCount = 0;
};
