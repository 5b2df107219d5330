// What the menu dialog, the popups and the more-games screen ask of the game world. The world
// stands above them, so it implements this and hands itself to each of them when it makes them.
#pragma once

#include <cstdint>

#include "core/Result.h"

class CMenuDialog;
class CSound;
class CTpxBackground;
class CTpxScreenshot;
class IPopupLabels;
struct ProgressRecord;

class IMenuWorld {
public:
    virtual ~IMenuWorld() = default;

    // A language loaded behind the loading picture, queued.
    virtual void ChangeLanguage(int32_t language) = 0;
    // Profiles: a record (null for no such mode or slot), its reset, and the one way the slot
    // changes (a started game of the old slot is saved first).
    virtual ProgressRecord* GetProfileRecord(int32_t mode, int32_t slot) = 0;
    virtual void ResetProfile(int32_t mode, int32_t slot, bool clearName) = 0;
    virtual RESULT SetProfileSlot(uint8_t slot) = 0;
    // The score password the player set, or cleared (null or empty) by logging out; the old one is
    // wiped, and the next save of the options keeps the new one sealed or removes the sealed one.
    virtual void SetScorePassword(const char16_t* password) = 0;
    // Full screen or a window.
    virtual RESULT SetFullscreen(bool fullscreen) = 0;
    // A web page, after the player is asked whether to leave the game for it; with null, the page
    // the player confirmed. QuitAndOpenURL opens it and ends the program.
    virtual void OpenURL(const char16_t* url) = 0;
    virtual void QuitAndOpenURL() = 0;

    // The sound table: an entry registered for the screen shown, and its sound (null outside the
    // table or without an audio module); the volumes applied.
    virtual void AddAudio(uint32_t index, bool loop) = 0;
    virtual CSound* GetTableSound(int32_t index) = 0;
    virtual void ApplySoundVolume() = 0;
    virtual void ApplyMusicVolume() = 0;

    // The one menu dialog, whose navigation buttons and click sound the popups share; null before
    // it is loaded.
    virtual CMenuDialog* GetMenuDialog() = 0;
    // The cross-fade of the last change of screen is over (or there is none).
    virtual bool IsFadeOver() const = 0;
    // What the popups draw behind their pages: the background with its fades, the capture of the
    // screen before, and the labels overlay. Each may be null.
    virtual CTpxBackground* GetBackground() = 0;
    virtual CTpxScreenshot* GetScreenshot() = 0;
    virtual IPopupLabels* GetPopupLabels() = 0;

    // The score client. Without one (web scoring off, no network module) nothing is sent: the
    // sends fail, nothing is unsent and the client is never busy.
    virtual bool HasScoreClient() = 0;
    virtual bool IsScoreClientBusy() = 0;
    virtual void ResetScoreState() = 0;
    virtual RESULT SendUser() = 0;
    virtual RESULT QueueScores() = 0;
    virtual RESULT SendNextScore() = 0;
    virtual bool HasQueuedScores() = 0;
    virtual bool HasUnsentScores() = 0;
};
