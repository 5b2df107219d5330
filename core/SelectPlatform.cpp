/*
 * Fills the start-up dialog from a settings record and reads the player's choices back.
 * SelectPlatform works on a local copy and passes it to the dialog procedure, which keeps it in
 * file-level pointers between messages; just one such dialog can run at a time. WM_INITDIALOG
 * fills the controls, IDOK writes the choices into the copy, and only then does SelectPlatform
 * hand the copy to the caller. Lists carry ids or table rows as item data, which is how a
 * selection is turned back into a setting.
 */
#include "core/SelectPlatform.h"

#include <algorithm>
#include <span>

#include "core/Format.h"
#include "core/ModuleRegistry.h"
#include "core/PlatformTables.h"
#include "core/WideString.h"
#include "core/WorldData.h"

// The first field becomes the item data and later indexes this array, so it must equal the row's
// position.
const ColorDepthInfo g_aColorDepths[COLOR_DEPTH_COUNT] = {
    {0, 16, u"16 bits"},
    {1, 32, u"32 bits"},
};

namespace {

constexpr size_t LIST_TEXT_CHARS = 64;

// The dialog's record and world, for as long as it runs.
PlatformSettings* g_pSettings = nullptr;
WorldData* g_pWorldData = nullptr;

// Ties a module type to its list box and to the settings member that holds the chosen id, so one
// loop can serve all four.
struct ModuleList {
    int type;
    int controlId;
    uint16_t PlatformSettings::*id;
};

// In the order the lists are filled and read.
constexpr ModuleList kModuleLists[] = {
    {MODULE_3D, IDC_3D_MODULE, &PlatformSettings::m_w3DModule},
    {MODULE_AUDIO, IDC_AUDIO_MODULE, &PlatformSettings::m_wAudioModule},
    {MODULE_INPUT, IDC_INPUT_MODULE, &PlatformSettings::m_wInputModule},
    {MODULE_NETWORK, IDC_NETWORK_MODULE, &PlatformSettings::m_wNetworkModule},
};

struct DisableBit {
    uint32_t bit;
    int controlId;
};

// Save-and-exit is missing here because it changes a button's text instead of disabling a control.
constexpr DisableBit kDisableBits[] = {
    {PLATFORM_DISABLE_ASK_ME, IDC_ASK_ME_ON_START}, {PLATFORM_DISABLE_INPUT, IDC_INPUT_MODULE},
    {PLATFORM_DISABLE_AUDIO, IDC_AUDIO_MODULE},     {PLATFORM_DISABLE_NETWORK, IDC_NETWORK_MODULE},
    {PLATFORM_DISABLE_3D, IDC_3D_MODULE},           {PLATFORM_DISABLE_RESOLUTION, IDC_RESOLUTION},
    {PLATFORM_DISABLE_DEPTH, IDC_COLOR_DEPTH},      {PLATFORM_DISABLE_FULLSCREEN, IDC_FULLSCREEN},
};

// Doublings that take the smallest power of two >= size to at least 1024.
int TextureDoublings(uint32_t size)
{
    // 480 rounds up to 512 and needs 1 doubling; 640 rounds up to 1024 and needs none.
    uint32_t power = 1;
    while (power < size)
        power <<= 1;
    int doublings = 0;
    while (power < 1024) {
        power <<= 1;
        ++doublings;
    }
    return doublings;
}

// Adds a row; returns its index or CB_ERR.
LRESULT AddItem(HWND hDlg, int id, const char16_t* text, LPARAM data)
{
    const LRESULT index = SendDlgItemMessageW(hDlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index != CB_ERR)
        SendDlgItemMessageW(hDlg, id, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    return index;
}

void Select(HWND hDlg, int id, LRESULT index)
{
    // Ignoring CB_ERR lets callers pass on the result of AddItem directly.
    if (index != CB_ERR)
        SendDlgItemMessageW(hDlg, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The selected row and its item data; false when the list has no selection.
bool GetSelection(HWND hDlg, int id, LRESULT* index, LRESULT* data)
{
    *index = SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0);
    if (*index == CB_ERR || *index < 0)
        return false;
    *data = SendDlgItemMessageW(hDlg, id, CB_GETITEMDATA, static_cast<WPARAM>(*index), 0);
    // The item data call reports failure with the same CB_ERR value, so that value can't serve as
    // item data.
    return *data != CB_ERR;
}

// The catalogue's long name for the id the settings hold; null when the id names no row.
const char16_t* CatalogueLongName(int type, uint32_t id)
{
    const std::span<const ModuleDescriptor> rows = GetModuleDescriptors(type);
    // The id is used directly as a row number, so the catalogue must be in id order from 0.
    return id < rows.size() ? rows[id].m_szLongName : nullptr;
}

void FillModuleList(HWND hDlg, const ModuleList& list, const PlatformSettings& settings, WorldData* worldData)
{
    const uint16_t wanted = settings.*list.id;
    // Without a world there is no registry to consult, so the catalogue itself is listed and list
    // positions stand for ids.
    if (!worldData) {
        const std::span<const ModuleDescriptor> rows = GetModuleDescriptors(list.type);
        for (const ModuleDescriptor& row : rows)
            AddItem(hDlg, list.controlId, row.m_szLongName, static_cast<LPARAM>(static_cast<uint16_t>(row.m_dwId)));
        if (wanted < rows.size())
            Select(hDlg, list.controlId, wanted);
        return;
    }

    int count = 0;
    // Every type except 3D may be switched off. The row is selected at once, and a registered
    // module that matches the settings takes the selection over in the loop below.
    if (list.type != MODULE_3D) {
        Select(hDlg, list.controlId, AddItem(hDlg, list.controlId, u"-Disabled-", 0));
        ++count;
    }
    const char16_t* wantedName = CatalogueLongName(list.type, wanted);
    ModuleEntry* const* entries = worldData->m_apRegistry[list.type];
    // The registry row is an array ended by a null pointer, and may itself be null.
    for (size_t i = 0; entries && entries[i]; ++i) {
        const ModuleDescriptor* descriptor = entries[i]->m_pDescriptor;
        if (!descriptor || !descriptor->m_szLongName)
            continue;
        const LRESULT index = AddItem(hDlg, list.controlId, descriptor->m_szLongName,
                                      static_cast<LPARAM>(static_cast<uint16_t>(descriptor->m_dwId)));
        ++count;
        // The match is by long name: the wanted id is looked up in the catalogue and its name
        // compared with the registered one.
        if (wantedName && StrCmpW(descriptor->m_szLongName, wantedName) == 0)
            Select(hDlg, list.controlId, index);
    }
    // Only the "-Disabled-" row was added, so there is nothing to choose.
    if (list.type != MODULE_3D && count == 1)
        EnableWindow(GetDlgItem(hDlg, list.controlId), 0);
}

void InitDialog(HWND hDlg, const PlatformSettings& settings, WorldData* worldData)
{
    for (const ModuleList& list : kModuleLists)
        FillModuleList(hDlg, list, settings, worldData);

    char16_t text[LIST_TEXT_CHARS];
    for (int32_t row = 0; row < RESOLUTION_COUNT; ++row) {
        const ResolutionInfo& resolution = g_aResolutions[row];
        FormatResolutionText(text, LIST_TEXT_CHARS, row);
        const LRESULT index = AddItem(hDlg, IDC_RESOLUTION, text, resolution.m_wIndex);
        // A size that matches no row leaves the list without a selection, and SaveChoices then
        // keeps the old size.
        if (resolution.m_wWidth == settings.m_wWidth && resolution.m_wHeight == settings.m_wHeight)
            Select(hDlg, IDC_RESOLUTION, index);
    }

    for (const ColorDepthInfo& depth : g_aColorDepths) {
        const LRESULT index = AddItem(hDlg, IDC_COLOR_DEPTH, depth.m_szLabel, depth.m_wIndex);
        if (depth.m_nBits == settings.m_nColorDepth)
            Select(hDlg, IDC_COLOR_DEPTH, index);
    }

    CheckDlgButton(hDlg, IDC_FULLSCREEN, settings.m_bFullscreen ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_FORCE_SETTINGS, settings.m_bForceSettings ? BST_CHECKED : BST_UNCHECKED);
    // The box means "don't ask again", the reverse of the setting, so it is checked when the
    // setting is 0. SaveChoices inverts it back.
    CheckDlgButton(hDlg, IDC_ASK_ME_ON_START, settings.m_bAskMeOnStart ? BST_UNCHECKED : BST_CHECKED);

    // This only disables, so a module list already greyed for lack of modules stays that way.
    // Disabled controls keep their selection and are still read on IDOK.
    for (const DisableBit& disable : kDisableBits) {
        if (settings.m_dwDisableControls & disable.bit)
            EnableWindow(GetDlgItem(hDlg, disable.controlId), 0);
    }
    if (settings.m_dwDisableControls & PLATFORM_SAVE_AND_EXIT)
        SetDlgItemTextW(hDlg, IDOK, u"SAVE AND EXIT");
}

// Reads the choices back. A list without a usable selection leaves its value as it was.
void SaveChoices(HWND hDlg, PlatformSettings* settings, WorldData* worldData)
{
    settings->m_bAskMeOnStart = IsDlgButtonChecked(hDlg, IDC_ASK_ME_ON_START) == BST_CHECKED ? 0 : 1;

    LRESULT index = 0;
    LRESULT data = 0;
    for (const ModuleList& list : kModuleLists) {
        if (!GetSelection(hDlg, list.controlId, &index, &data))
            continue;
        // Mirrors the two ways of filling the list: registry rows carry the id as item data, while
        // in the plain catalogue the position is the id. "-Disabled-" stores 0.
        const LRESULT id = worldData ? data : index;
        if (id >= 0 && id <= 0xFFFF)
            settings->*list.id = static_cast<uint16_t>(id);
    }

    // The item data indexes the resolution table, so its range is checked before use.
    if (GetSelection(hDlg, IDC_RESOLUTION, &index, &data) && data >= 0 && data < RESOLUTION_COUNT) {
        settings->m_wWidth = g_aResolutions[data].m_wWidth;
        settings->m_wHeight = g_aResolutions[data].m_wHeight;
    }
    if (GetSelection(hDlg, IDC_COLOR_DEPTH, &index, &data) && data >= 0 && data < COLOR_DEPTH_COUNT)
        settings->m_nColorDepth = g_aColorDepths[data].m_nBits;

    settings->m_bFullscreen = IsDlgButtonChecked(hDlg, IDC_FULLSCREEN) == BST_CHECKED ? 1 : 0;
    settings->m_bForceSettings = IsDlgButtonChecked(hDlg, IDC_FORCE_SETTINGS) == BST_CHECKED ? 1 : 0;
}

} // namespace

size_t FormatResolutionText(char16_t* out, size_t capacity, int32_t row)
{
    if (!out || capacity == 0)
        return 0;
    // Ends the text first, so the early return below leaves an empty string.
    out[0] = 0;
    const ResolutionInfo* resolution = GetResolutionInfo(row);
    if (!resolution || resolution->m_wWidth == 0)
        return 0;
    // Hundredths of height over width, truncated, without floating point.
    const uint32_t hundredths = static_cast<uint32_t>(resolution->m_wHeight) * 100u / resolution->m_wWidth;
    // The more demanding side decides. For 640 x 480 the sides need 0 and 1 doublings, so the
    // level is 1.
    const int level = std::max(TextureDoublings(resolution->m_wWidth), TextureDoublings(resolution->m_wHeight));
    // The two decimals are printed as separate digits, which keeps a leading zero: 75 gives 0,75
    // and 105 gives 1,05.
    return FormatString(out, capacity, u"%02d- %s - [%d,%d%d] %d", row + 1, resolution->m_szLabel,
                        static_cast<int>(hundredths / 100), static_cast<int>(hundredths / 10 % 10),
                        static_cast<int>(hundredths % 10), level);
}

INT_PTR SelectPlatformDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_pSettings = reinterpret_cast<PlatformSettings*>(lParam);
        // Without a record the controls stay unfilled, and IDOK later closes the dialog without
        // saving.
        if (!g_pSettings)
            return 1;
        g_pWorldData = g_pSettings->m_pWorldData;
        InitDialog(hDlg, *g_pSettings, g_pWorldData);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (g_pSettings)
                SaveChoices(hDlg, g_pSettings, g_pWorldData);
            EndDialog(hDlg, IDOK);
            return 1;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return 1;
        default:
            // Other notifications, such as a changed selection, need no action because the
            // controls are read only on IDOK. Returning 0 leaves them to the dialog manager.
            return 0;
        }
    case WM_CLOSE:
        // Closing the window counts as cancelling.
        EndDialog(hDlg, IDCANCEL);
        return 1;
    default:
        return 0;
    }
}

RESULT SelectPlatform(PlatformSettings* settings, CParameterReader*, WorldData* worldData)
{
    if (!settings)
        return ERR_FAILED;
    // The dialog edits this copy, so cancelling can't leave the caller with half-made changes. It
    // outlives the dialog because DialogBoxParamW returns only after the dialog has ended.
    PlatformSettings copy = *settings;
    copy.m_pWorldData = worldData;
    // No owner window; the template is the program's own.
    const INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_SELECT_PLATFORM), nullptr,
                                           SelectPlatformDlgProc, reinterpret_cast<LPARAM>(&copy));
    // The record pointer refers to the local copy and must not survive this call.
    g_pSettings = nullptr;
    g_pWorldData = nullptr;
    // This covers cancelling as well as a dialog that could not be created.
    if (result != IDOK)
        return ERR_FAILED;
    *settings = copy;
    return 0;
}
