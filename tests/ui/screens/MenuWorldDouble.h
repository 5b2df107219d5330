// The world as the popups and the more-games screen see it, for their tests: a menu dialog that
// answers the navigation input the test gives and counts its click sounds, labels of the test's
// records, and the web pages asked for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/PopupLabels.h"

// The navigation input stays the same for a whole frame, as the dialog's own does; the test
// changes it between frames.
class NavigationDialog : public CMenuDialog {
public:
    explicit NavigationDialog(WorldData* worldData) : CMenuDialog(worldData)
    {
        m_fNormalHalf = 32.0f;
        m_vNavClose = CVector3(952.0f, 696.0f, 0.0f);
        m_vNavNextEx = CVector3(838.0f, 696.0f, 0.0f);
        m_vNavNext = CVector3(952.0f, 696.0f, 0.0f);
        m_vNavPrev = CVector3(72.0f, 696.0f, 0.0f);
    }
    int32_t GetNavInput() override { return navigation; }
    void PlayClickSound() override { ++clicks; }

    int32_t navigation = 0;
    int clicks = 0;
};

struct LabelRecord {
    CVector3 position;
    uint16_t width;
    int32_t kind;
};

class LabelsDouble : public IPopupLabels {
public:
    int32_t GetLabelCount() override { return static_cast<int32_t>(records.size()); }
    CVector3 GetLabelPosition(int32_t record) override { return records.at(record).position; }
    uint16_t GetLabelWidth(int32_t record) override { return records.at(record).width; }
    int32_t GetLabelKind(int32_t record) override { return records.at(record).kind; }
    void ShowLabel(int32_t record) override { shown.push_back(record); }

    std::vector<LabelRecord> records;
    std::vector<int32_t> shown;
};

class MenuWorldDouble : public IMenuWorld {
public:
    explicit MenuWorldDouble(WorldData* worldData) : dialog(worldData) {}

    void ChangeLanguage(int32_t) override {}
    ProgressRecord* GetProfileRecord(int32_t, int32_t) override { return nullptr; }
    void ResetProfile(int32_t, int32_t, bool) override {}
    RESULT SetProfileSlot(uint8_t) override { return ERR_FAILED; }
    RESULT SetFullscreen(bool) override { return ERR_FAILED; }
    void OpenURL(const char16_t* url) override { pages.emplace_back(url ? url : u"(null)"); }
    void QuitAndOpenURL() override {}
    void AddAudio(uint32_t, bool) override {}
    CSound* GetTableSound(int32_t) override { return nullptr; }
    void ApplySoundVolume() override {}
    void ApplyMusicVolume() override {}
    CMenuDialog* GetMenuDialog() override { return withDialog ? &dialog : nullptr; }
    CTpxBackground* GetBackground() override { return nullptr; }
    CTpxScreenshot* GetScreenshot() override { return nullptr; }
    IPopupLabels* GetPopupLabels() override { return &labels; }
    bool HasScoreClient() override { return false; }
    bool IsScoreClientBusy() override { return false; }
    void ResetScoreState() override {}
    RESULT SendUser() override { return ERR_FAILED; }
    RESULT QueueScores() override { return ERR_FAILED; }
    RESULT SendNextScore() override { return ERR_FAILED; }
    bool HasUnsentScores() override { return false; }

    NavigationDialog dialog;
    bool withDialog = true;
    LabelsDouble labels;
    std::vector<std::u16string> pages; // asked for with OpenURL
};
