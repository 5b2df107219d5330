// The shapes C3DObject::CreateShape builds and their parameter records. Every field is 32 bits
// and the records hold no pointers, so a caller may keep them in any plain block. Colours are
// ARGB. A builder may write back into the record: it says so at the field.
#pragma once

#include <cstdint>

inline constexpr int32_t SHAPE_SPHERE = 1;
inline constexpr int32_t SHAPE_HALF_SPHERE = 2;
inline constexpr int32_t SHAPE_DISC = 3;
inline constexpr int32_t SHAPE_GRID = 4;
inline constexpr int32_t SHAPE_BOX = 5;
inline constexpr int32_t SHAPE_AXES = 6;
inline constexpr int32_t SHAPE_VIEW_CONE = 7;
inline constexpr int32_t SHAPE_TERRAIN = 8;
inline constexpr int32_t SHAPE_CYLINDER = 9;
inline constexpr int32_t SHAPE_RING = 10;

// Sphere and half sphere.
struct ShapeSphereInfo {
    float m_fRadius;
    uint32_t m_nSegments; // clamped to 3 .. 255 in place
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
};

struct ShapeDiscInfo {
    float m_fDiameter;
    uint32_t m_nSegments; // raised to 3 in place
    float m_fHeight;
    int32_t m_nAxis;   // 0, 1 or 2
    int32_t m_nUVMode; // 0 and 1 map the picture onto the disc; others leave uv (0, 0) on the rim
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fUScale;
    float m_fVScale;
};

struct ShapeGridInfo {
    float m_fWidth;
    float m_fDepth;
    uint32_t m_nCellsAcross; // at least 1
    uint32_t m_nCellsDeep;   // at least 1
    int32_t m_nOrientation;  // 0, 1 or 2
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fUScale;
    float m_fVScale;
};

struct ShapeBoxInfo {
    float m_fHalfSizeX;
    float m_fHalfSizeY;
    float m_fHalfSizeZ;
    int32_t m_nMode; // 0, 1 or 2; any other mode leaves the vertices empty
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fUVValueA;
    float m_fUVValueB;
};

struct ShapeAxesInfo {
    float m_fLength;
    uint32_t m_dwXColor;
    uint32_t m_dwYColor;
    uint32_t m_dwZColor;
};

struct ShapeViewConeInfo {
    uint32_t m_nSides; // at least 1; 4 gives a base of the virtual screen's proportions
    float m_fApexOffset;
    float m_fDistance;
    float m_fAngle;
    uint32_t m_dwApexColor;
    uint32_t m_dwBaseColor;
};

struct ShapeTerrainInfo {
    float m_fSize;
    int32_t m_nCells; // at least 1
    float m_fMinHeight;
    float m_fMaxHeight;
    int32_t m_nKeepEdges;
    int32_t m_nUnused1;
    int32_t m_nUnused2;
    float m_fUScale;
    float m_fVScale;
};

struct ShapeCylinderInfo {
    float m_fTopDiameter;
    float m_fBottomDiameter;
    float m_fHeight;
    int32_t m_nReserved;  // set to 1 in place, never read
    uint32_t m_nSegments; // raised to 3 in place
    int32_t m_nAxis;      // 0 or 1: along y; 2: along z
    int32_t m_nUVMode;    // 0 or 1
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fUScale;
    float m_fVScale;
};

struct ShapeRingInfo {
    float m_fDiameter;
    uint32_t m_nSegments; // at least 1
    float m_fHeight;
    float m_fGrowth;
    uint32_t m_nRings; // at least 1
    int32_t m_nAxis;   // 0, 1 or 2
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
};
