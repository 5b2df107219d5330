// A checked pixel shader as a GLSL 1.20 fragment program, in place of the texture-stage combiner.
// Pure: it needs no context, so it is tested without a display.
//
// What the program reads and how it computes:
// - v0 and v1 are gl_Color and gl_SecondaryColor; stage N samples "u_stageN" at gl_TexCoord[N],
//   the coordinates the vertex side feeds to unit N (TEXCOORDINDEX and the texture transform
//   applied); a ps.1.4 t register is gl_TexCoord[N] itself;
// - constants are the def values clamped to [-1, 1]; a constant no def sets reads 0;
// - every register write is clamped to the range of the version: [-1, 1] before ps.1.4, [-8, 8] in
//   it; texcoord clamps to [0, 1]; a co-issued pair reads its sources before either writes;
// - r0 clamped to [0, 1] is the colour, fogged as the combiner fogs, with the alpha test and
//   blending after it as without a shader; SPECULARENABLE has no effect.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d8/D3D8GLTranslate.h"
#include "platform/d3d8/D3D8PixelShader.h"

struct D3D8GLPixelShader {
    std::string source;
    uint32_t sampledStages;  // a bit per texture unit the program samples
    uint32_t coordinateSets; // a bit per gl_TexCoord it reads
};

D3D8GLPixelShader D3D8GLTranslatePixelShader(const D3D8PixelShader& shader, D3D8GLFogSource fog);
