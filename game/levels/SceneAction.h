// The small commands that level and tooltip files attach to moments of play: each holds a list of
// targets read from its file and, when run, changes element flags, a level's view, or opens,
// closes or triggers tooltips. The kinds share this base and one of two stored forms: a count
// byte, then two bytes per entry (an element reference or a {value, screen} pair) or one byte per
// entry (a tooltip index).
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldObject.h"
#include "ui/screens/ScreenLayered.h"

class CHiddenObjectsWorld;

// An element reference: bit 15 names a tooltip, bits 8 to 14 the screen, bits 0 to 7 the element.
inline constexpr uint16_t ACTION_REF_TOOLTIP = 0x8000;
inline constexpr uint32_t ACTION_MAX_SCREENS = 128; // a reference has 7 bits for its screen
inline constexpr uint32_t ACTION_MAX_ELEMENTS = 256;

inline uint16_t ActionReference(bool tooltip, uint32_t screen, uint32_t element)
{
    return static_cast<uint16_t>((tooltip ? ACTION_REF_TOOLTIP : 0) | (screen & 0x7F) << 8 | (element & 0xFF));
}

class CSceneAction : public CWorldObject {
public:
    explicit CSceneAction(WorldData* worldData) : CWorldObject(worldData) {}
    ~CSceneAction() override = default;
    CSceneAction(const CSceneAction&) = delete;
    CSceneAction& operator=(const CSceneAction&) = delete;

    // Runs the entries in stored order on behalf of level param (-1: none): 0, or ERR_FAILED when
    // the kind cannot run without a level. Entries naming what does not exist are skipped.
    virtual RESULT Execute(int32_t param) = 0;
    void Clear();
    // The stored form: ERR_FAILED on a short read or write.
    virtual RESULT Save(CStream* stream) = 0;
    virtual RESULT Load(CStream* stream) = 0;
    // The first entry naming a screen, element or view that does not exist once every level and
    // tooltip is made, else -1.
    virtual int32_t FindBadReference(const CHiddenObjectsWorld& world) const = 0;

    // Two-byte kinds: byte 0 the value (element or view), byte 1 the screen (bit 7: a tooltip).
    // One-byte kinds: the tooltip index.
    std::unique_ptr<uint16_t[]> m_pEntries;
    uint8_t m_nCount = 0;

protected:
    CHiddenObjectsWorld* World() const;
    // The level or tooltip of a reference, null when it does not exist.
    CScreenLayered* ReferencedScreen(uint16_t reference) const;
    // Whether a reference names an existing element of an existing screen.
    static bool IsElementReference(const CHiddenObjectsWorld& world, uint16_t reference);
    // The element a reference names in a tooltip or a hidden-object level (the flag kinds change
    // no other level), null when it does not exist.
    CScreenElement* ReferencedElement(uint16_t reference) const;
    // A pair entry: its value (element or view) and its screen (a level or tooltip index).
    static uint32_t PairValue(uint16_t entry) { return entry & 0xFFu; }
    static uint32_t PairScreen(uint16_t entry) { return entry >> 8; }
    // The level element of an {element, level} pair, null when it does not exist.
    CScreenElement* PairElement(uint16_t entry) const;
    int32_t FindBadPair(const CHiddenObjectsWorld& world) const;
    RESULT LoadEntries(CStream* stream, bool wide);
    RESULT SaveEntries(CStream* stream, bool wide) const;
};

// The eight kinds stored with two bytes per entry.
class CSceneActionWide : public CSceneAction {
public:
    using CSceneAction::CSceneAction;
    RESULT Save(CStream* stream) override { return SaveEntries(stream, true); }
    RESULT Load(CStream* stream) override { return LoadEntries(stream, true); }
};

// Show, Hide, Disable and Enable: element references, each naming an existing element.
class CSceneActionElements : public CSceneActionWide {
public:
    using CSceneActionWide::CSceneActionWide;
    int32_t FindBadReference(const CHiddenObjectsWorld& world) const final;
};

// SetView, TriggerTooltip, Pin and Link: {value, screen} pairs, whose value means something else
// in each kind, so that each kind checks its own.
class CSceneActionPairs : public CSceneActionWide {
public:
    using CSceneActionWide::CSceneActionWide;
};

// OpenTooltip and CloseTooltip: one tooltip index per entry.
class CSceneActionBytes : public CSceneAction {
public:
    using CSceneAction::CSceneAction;
    RESULT Save(CStream* stream) override { return SaveEntries(stream, false); }
    RESULT Load(CStream* stream) override { return LoadEntries(stream, false); }
    int32_t FindBadReference(const CHiddenObjectsWorld& world) const override;
};

// A kind made and read from its stored form: null on a short read or without memory.
template <class Kind> std::unique_ptr<CSceneAction> LoadSceneAction(WorldData* worldData, CStream* stream)
{
    std::unique_ptr<CSceneAction> action(new (std::nothrow) Kind(worldData));
    if (!action || action->Load(stream) < 0)
        return nullptr;
    return action;
}

// The same into its owner's place: false when it could not be read.
template <class Kind> bool ReadAction(WorldData* worldData, CStream* stream, std::unique_ptr<CSceneAction>& action)
{
    action = LoadSceneAction<Kind>(worldData, stream);
    return action != nullptr;
}
