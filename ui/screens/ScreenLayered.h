// What the menus, overlays and levels share: a display mesh and a collision mesh whose groups are
// the screen's elements, one CScreenElement per element, the layered definition that begins the
// body of every layered ".raw" file, the pointer hit test against an element's triangles, and the
// flag snapshot taken when a level is entered.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MathHelper.h"
#include "ui/screens/Screen.h"

// Element flags.
inline constexpr uint32_t ELEMENT_SHOWN = 0x01;
inline constexpr uint32_t ELEMENT_ACTIVE = 0x02;
inline constexpr uint32_t ELEMENT_FOUND = 0x04;
inline constexpr uint32_t ELEMENT_FADE_IN = 0x08;
inline constexpr uint32_t ELEMENT_FADE_OUT = 0x10;
inline constexpr uint32_t ELEMENT_LINK = 0x20;
inline constexpr uint32_t ELEMENT_SCREEN = 0x40; // drawn and hit with the fixed screen matrix

// The object type RestoreFound re-arms whatever type it is given.
inline constexpr int32_t OBJECT_TYPE_GO = 8;

// Counts of a profile's current record above this are refused.
inline constexpr uint32_t MAX_SNAPSHOT_ENTRIES = 65535;

// One element in memory; stored as 29 bytes in the definition (in another field order), its
// alpha not stored.
struct CScreenElement {
    uint8_t m_byReserved;
    int32_t m_nType;  // object type: XO, HO, CO, BO, BT, FX, AO, QZ, GO, GT, SO, BG, FG, IO
    int32_t m_nLabel; // label or string id
    uint32_t m_dwFlags;
    float m_fAlpha; // current fade alpha 0..1
    CVector3 m_vCenter;
    float m_fRadius;
};

class CScreenLayered : public CScreen {
public:
    CScreenLayered(WorldData* worldData, int32_t index);
    ~CScreenLayered() override = default;

    // Creates the two meshes, empty.
    RESULT Load() override;
    // Destroys the meshes and frees the arrays.
    RESULT Unload() override;
    // State: N, then flags and alpha per element. Current: the snapshot, one word per display
    // group when it was taken, or a single 0 without one.
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrent(CStream* stream) override;
    // A count other than the screen's changes nothing.
    RESULT LoadState(CStream* stream, int32_t version) override;
    // Refuses a count above MAX_SNAPSHOT_ENTRIES; keeps the entries of any other count, open or
    // closed, which RestoreFound uses only while there is one per display group.
    RESULT LoadCurrent(CStream* stream, int32_t version) override;
    // The layered definition: reference size, reserved word, N elements and their order. A count
    // beyond what the stream still holds, or an order entry of N or more, fails.
    RESULT LoadFromRaw(CStream* stream) override;

    // A level is entered; derived screens register their sounds.
    virtual void OnEnter() {}
    virtual RESULT StartPhase(int32_t) { return 0; }
    virtual void OnLeaveLevel() {}
    // Element i's flags into entry i, one entry per display group.
    virtual void SnapshotFlags();
    // Puts found elements of the type (and GO ones) back, fading, where their flags moved away
    // from the snapshot; true when any fade started.
    virtual bool RestoreFound(int32_t type, int32_t exceptIndex);

    // Casts the pointer ray at the element's collision triangles: 0 on a hit, ERR_FAILED on a
    // miss (an element the screen or its collision mesh does not have misses).
    RESULT HitTestElement(uint32_t element, float x, float y);

    float m_fRefWidth = 1024.0f;
    float m_fRefHeight = 768.0f;
    float m_fAnimation = 0.0f; // owned by the derived screen
    float m_fAnimation2 = 0.0f;
    C3DObject* m_pDisplayObject = nullptr;   // group i draws element i
    C3DObject* m_pCollisionObject = nullptr; // group i holds the pick triangles of element i
    std::unique_ptr<CScreenElement[]> m_pElements;
    std::unique_ptr<uint16_t[]> m_pOrder; // element indices, each below m_nElements
    uint32_t m_nElements = 0;
    std::unique_ptr<uint32_t[]> m_pSnapshot; // null when none was taken
    uint32_t m_nSnapshot = 0;                // its entries: the display groups when it was taken
    uint32_t m_nReserved = 0;

protected:
    // The close of levels and overlays: the screen closed, the geometry of both meshes released
    // (the meshes themselves stay until Unload).
    RESULT CloseMeshes();
    // Entries of the snapshot that still match the display mesh; 0 without one.
    uint32_t SnapshotEntries() const;
    void FreeSnapshot();
};
