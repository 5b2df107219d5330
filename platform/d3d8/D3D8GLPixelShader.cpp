/*
 * Turns a parsed Direct3D 8 pixel shader into the text of a GLSL 1.20 fragment program. A first
 * pass over the instructions appends statements to a body string, gathers the def constants and
 * notes which stages are sampled and which coordinate sets are read. The text is put together
 * after that pass, because the sampler declarations and constants stand before the body but are
 * known only once it is finished. The result carries the source and both bit masks. A translator
 * accumulates its body and masks as it goes, so each one serves a single translation.
 */
#include "platform/d3d8/D3D8GLPixelShader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/d3d8/D3D8GLTranslate.h"

namespace {

// The shortest text that reads back as the same float, as a GLSL float literal.
std::string FloatLiteral(float value)
{
    // The value must be finite: to_chars writes an infinity or NaN as a word, which is no GLSL
    // literal. Translate meets this by replacing NaN and clamping before it calls.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // to_chars writes 1 as "1", which GLSL would read as an integer, so it becomes "1.0"; "0.5"
    // and "1e-05" already read as floats.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Bit 0 is x and bit 3 is w, so mask 0x5 gives ".xz". A full mask needs no suffix; a mask of 0
// would leave a bare dot, so at least one bit must be set.
std::string MaskSuffix(DWORD mask)
{
    if (mask == 0xF) {
        return "";
    }
    std::string suffix = ".";
    for (int i = 0; i < 4; ++i) {
        if ((mask & (1u << i)) != 0) {
            suffix += "xyzw"[i];
        }
    }
    return suffix;
}

// Keeps a reference to the shader, which must outlive it.
class Translator {
public:
    explicit Translator(const D3D8PixelShader& shader)
        : m_shader(shader), m_limit(shader.MinorVersion() == 4 ? "8.0" : "1.0")
    {
    }

    D3D8GLPixelShader Translate(D3D8GLFogSource fog);

private:
    using Instruction = D3D8PixelShader::Instruction;

    // Naming a coordinate set also records it as used, so any text that reads gl_TexCoord should
    // get the name here; otherwise the returned mask would lack that set.
    std::string Coordinates(DWORD set)
    {
        m_coordinates |= 1u << set;
        return "gl_TexCoord[" + std::to_string(set) + "]";
    }

    std::string Register(DWORD type, DWORD index)
    {
        switch (type) {
        case D3DSPR_TEMP:
            return "r" + std::to_string(index);
        case D3DSPR_INPUT:
            return "v" + std::to_string(index);
        case D3DSPR_CONST:
            return "c" + std::to_string(index);
        default: // a sample or coordinates before ps.1.4, the coordinates themselves in it
            return m_shader.MinorVersion() == 4 ? Coordinates(index) : "t" + std::to_string(index);
        }
    }

    // The swizzle is applied before the modifier. Each modified form is wrapped in parentheses, so
    // that Operation can append ".rgb" or join it to an operator and still act on the whole
    // operand.
    std::string Source(const D3D8PixelShader::Source& s)
    {
        std::string x = Register(s.type, s.index);
        switch (s.swizzle) {
        case D3DSP_REPLICATERED:
            x = "vec4(" + x + ".r)";
            break;
        case D3DSP_REPLICATEGREEN:
            x = "vec4(" + x + ".g)";
            break;
        case D3DSP_REPLICATEBLUE:
            x = "vec4(" + x + ".b)";
            break;
        case D3DSP_REPLICATEALPHA:
            x = "vec4(" + x + ".a)";
            break;
        default:
            break;
        }
        switch (s.modifier) {
        case D3DSPSM_NEG:
            return "(-" + x + ")";
        case D3DSPSM_BIAS:
            return "(" + x + " - 0.5)";
        case D3DSPSM_BIASNEG:
            return "(0.5 - " + x + ")";
        case D3DSPSM_SIGN:
            return "(2.0 * " + x + " - 1.0)";
        case D3DSPSM_SIGNNEG:
            return "(1.0 - 2.0 * " + x + ")";
        case D3DSPSM_COMP:
            return "(1.0 - " + x + ")";
        default:
            return x;
        }
    }

    std::string Operation(const Instruction& in)
    {
        std::string s[3];
        for (uint32_t i = 0; i < in.sourceCount; ++i) {
            s[i] = Source(in.sources[i]);
        }
        switch (in.opcode) {
        case D3DSIO_ADD:
            return s[0] + " + " + s[1];
        case D3DSIO_SUB:
            return s[0] + " - " + s[1];
        case D3DSIO_MUL:
            return s[0] + " * " + s[1];
        case D3DSIO_MAD:
            return s[0] + " * " + s[1] + " + " + s[2];
        // mix(a, b, t) is a * (1 - t) + b * t, so the operands run backwards: with source 0 at
        // 0.25 the result is a quarter of source 1 and three quarters of source 2.
        case D3DSIO_LRP:
            return "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")";
        case D3DSIO_DP3:
            return "vec4(dot(" + s[0] + ".rgb, " + s[1] + ".rgb))";
        case D3DSIO_DP4:
            return "vec4(dot(" + s[0] + ", " + s[1] + "))";
        // The comparison becomes 0 or 1 per component, and mix then picks one source whole.
        // Exactly 0.5 is not greater and takes source 2, while in cmp below exactly 0 takes source
        // 1.
        case D3DSIO_CND:
            return "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThan(" + s[0] + ", vec4(0.5))))";
        case D3DSIO_CMP:
            return "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThanEqual(" + s[0] + ", vec4(0.0))))";
        default: // mov
            return s[0];
        }
    }

    // The value as the destination takes it: shifted, then saturated or held to the range.
    std::string Result(const D3D8PixelShader::Destination& d, const std::string& value) const
    {
        // The parentheses make the shift scale the whole expression: without them "a + b" would
        // double only b. The shift comes before the clamp, so 0.4 with a shift of x4 becomes 1.6,
        // which is kept under the ps.1.4 limit of 8 but cut to 1 under the earlier limit.
        std::string v = value;
        switch (d.shift) {
        case D3DSP_SHIFT_X2:
            v = "(" + v + ") * 2.0";
            break;
        case D3DSP_SHIFT_X4:
            v = "(" + v + ") * 4.0";
            break;
        case D3DSP_SHIFT_D2:
            v = "(" + v + ") * 0.5";
            break;
        default:
            break;
        }
        return d.saturate ? "clamp(" + v + ", 0.0, 1.0)" : "clamp(" + v + ", -" + m_limit + ", " + m_limit + ")";
    }

    // One instruction, or a co-issued pair, whose results are all computed before any is written.
    void Write(const Instruction* const* group, size_t count)
    {
        // The braces give each group its own scope, so d0 and d1 can be declared again by the next
        // one.
        m_body += "    {\n";
        for (size_t i = 0; i < count; ++i) {
            const Instruction& in = *group[i];
            const std::string value = in.opcode == D3DSIO_TEXCOORD
                                          ? "vec4(" + Coordinates(in.sources[0].index) + ".xyz, 1.0)"
                                          : Operation(in);
            m_body += "        vec4 d" + std::to_string(i) + " = " + Result(in.destination, value) + ";\n";
        }
        // Writing starts only after both values exist, so the second of a pair still reads the
        // registers as they were before the first. The mask stands on both sides to keep the
        // component counts equal.
        for (size_t i = 0; i < count; ++i) {
            const D3D8PixelShader::Destination& d = group[i]->destination;
            const std::string mask = MaskSuffix(d.mask);
            m_body += "        " + Register(d.type, d.index) + mask + " = d" + std::to_string(i) + mask + ";\n";
        }
        m_body += "    }\n";
    }

    // Handles the texture-addressing instructions, whose meaning depends on the version: ps.1.4
    // names its coordinates in a source register, while earlier versions take the set with the
    // destination's own number.
    void Texture(const Instruction& in)
    {
        const D3D8PixelShader::Destination& d = in.destination;
        const std::string n = std::to_string(d.index);
        const bool ps14 = m_shader.MinorVersion() == 4;
        switch (in.opcode) {
        case D3DSIO_TEX: {
            const std::string at = ps14 ? Register(in.sources[0].type, in.sources[0].index) : Coordinates(d.index);
            // The sampler follows the destination register in every version: in ps.1.4, a texld
            // into r2 from t0 samples stage 2 with coordinate set 0.
            m_sampled |= 1u << d.index;
            m_body += "    " + Register(ps14 ? D3DSPR_TEMP : D3DSPR_TEXTURE, d.index) + " = texture2D(u_stage" + n +
                      ", " + at + ".st);\n";
            break;
        }
        case D3DSIO_TEXCOORD:
            // The ps.1.4 form goes through Write to get its mask and the wider range; the earlier
            // form clamps to 0..1 and sets alpha to 1.
            if (ps14) {
                const Instruction* one = &in;
                Write(&one, 1);
            } else {
                m_body += "    t" + n + " = vec4(clamp(" + Coordinates(d.index) + ".xyz, 0.0, 1.0), 1.0);\n";
            }
            break;
        default: { // texkill: the coordinates of a t register, the value of an r register
            const std::string x = ps14 ? Register(d.type, d.index) : Coordinates(d.index);
            // One negative component among x, y and z drops the pixel; w is not tested.
            m_body += "    if (any(lessThan(" + x + ".xyz, vec3(0.0)))) {\n        discard;\n    }\n";
            break;
        }
        }
    }

    const D3D8PixelShader& m_shader;
    const std::string m_limit;
    std::string m_body;
    // One bit per texture stage, set when a statement samples it.
    uint32_t m_sampled = 0;
    // One bit per coordinate set, set by Coordinates.
    uint32_t m_coordinates = 0;
};

D3D8GLPixelShader Translator::Translate(D3D8GLFogSource fog)
{
    const auto& instructions = m_shader.Instructions();
    float constants[8][4] = {};
    for (size_t i = 0; i < instructions.size(); ++i) {
        const Instruction& in = instructions[i];
        switch (in.opcode) {
        case D3DSIO_DEF:
            for (int k = 0; k < 4; ++k) {
                const float value = in.constant[k];
                // NaN is replaced first because clamp would let it through. A constant of 2.5
                // becomes 1.
                constants[in.destination.index][k] = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
            }
            break;
        case D3DSIO_TEX:
        case D3DSIO_TEXCOORD:
        case D3DSIO_TEXKILL:
            Texture(in);
            break;
        case D3DSIO_NOP:
        case D3DSIO_PHASE:
            break;
        default: {
            const Instruction* group[2] = {&in, nullptr};
            size_t count = 1;
            // The co-issue flag sits on the second instruction of a pair, so the loop looks one
            // ahead and steps over the partner, which would otherwise be written twice.
            if (i + 1 < instructions.size() && instructions[i + 1].coissue) {
                group[count++] = &instructions[++i];
            }
            Write(group, count);
            break;
        }
        }
    }

    const DWORD minor = m_shader.MinorVersion();
    std::string src = "#version 120\n";
    for (DWORD unit = 0; unit < 32; ++unit) {
        if ((m_sampled & (1u << unit)) != 0) {
            src += "uniform sampler2D u_stage" + std::to_string(unit) + ";\n";
        }
    }
    src += "void main()\n{\n";
    for (DWORD i = 0; i < D3D8PixelShaderRegisterCount(D3DSPR_TEMP, minor); ++i) {
        src += "    vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
    }
    // In ps.1.4 a t register is read straight from gl_TexCoord, so it needs no variable.
    if (minor < 4) {
        for (DWORD i = 0; i < D3D8PixelShaderRegisterCount(D3DSPR_TEXTURE, minor); ++i) {
            src += "    vec4 t" + std::to_string(i) + " = vec4(0.0);\n";
        }
    }
    for (int i = 0; i < 8; ++i) {
        src += "    const vec4 c" + std::to_string(i) + " = vec4(" + FloatLiteral(constants[i][0]) + ", " +
               FloatLiteral(constants[i][1]) + ", " + FloatLiteral(constants[i][2]) + ", " +
               FloatLiteral(constants[i][3]) + ");\n";
    }
    src +=
        "    vec4 v0 = gl_Color;\n"
        "    vec4 v1 = gl_SecondaryColor;\n";
    src += m_body;
    // r0 is the shader's output and may lie outside 0..1, up to 8 in ps.1.4, so it is clamped
    // before the fog statements, which must stand between this declaration and the write to
    // gl_FragColor.
    src += "    vec4 current = clamp(r0, 0.0, 1.0);\n";
    src += D3D8GLFogStatements(fog);
    src += "    gl_FragColor = current;\n}\n";
    return D3D8GLPixelShader{src, m_sampled, m_coordinates};
}

} // namespace

D3D8GLPixelShader D3D8GLTranslatePixelShader(const D3D8PixelShader& shader, D3D8GLFogSource fog)
{
    return Translator(shader).Translate(fog);
}
