// The world as the popups and the more-games screen see it, for their tests: the dialog's world
// with a menu dialog that answers the navigation input the test gives and counts its click
// sounds, labels of the test's records, and the web pages asked for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/WorldData.h"
#include "tests/ui/screens/MenuDialogData.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/PopupLabels.h"

// The navigation input stays the same for a whole frame, as the dialog's own does; the test
// changes it between frames.
class NavigationDialog : public CMenuDialog {
public:
    NavigationDialog(WorldData* worldData, IMenuWorld* world) : CMenuDialog(worldData, world)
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

// The dialog's world, which notes each call, with the dialog above and the labels.
class MenuWorldDouble : public FakeMenuWorld {
public:
    explicit MenuWorldDouble(WorldData* worldData) : FakeMenuWorld(*worldData->m_pGameData), dialog(worldData, this) {}

    void OpenURL(const char16_t* url) override
    {
        FakeMenuWorld::OpenURL(url);
        pages.emplace_back(url ? url : u"(null)");
    }
    CMenuDialog* GetMenuDialog() override { return withDialog ? &dialog : nullptr; }
    IPopupLabels* GetPopupLabels() override { return &labels; }

    NavigationDialog dialog;
    bool withDialog = true;
    LabelsDouble labels;
    std::vector<std::u16string> pages; // asked for with OpenURL
};
