// The assembler behind D3DXAssembleShader: pixel shader text of ps.1.0 to ps.1.4 to the Direct3D 8
// token stream (the version token, the instructions, the end token). The stream is then checked by
// D3D8PixelShader, so what it assembles CreatePixelShader takes.
//
// The text: the version first ("ps.1.1"); comments from ";" or "//" to the end of the line and
// between "/*" and "*/"; instructions with their result modifiers joined by "_" ("mul_x2_sat");
// registers r, t, c and v with a write mask (".rgb", ".a", and in ps.1.4 any of ".xyzw") or a
// replicate selector (".a", ".b", in ps.1.4 also ".r" and ".g"); the source modifiers "-", "1-",
// "_bias" and "_bx2"; "+" before an instruction co-issues it with the one before; "def c0, x, y,
// z, w". Names are taken in any case; line breaks are white space.
//
// Where it differs from what it stands in for: there is no preprocessor, no debug information is
// written, and texture-address instructions (texbem, texm3x3pad and their kin) are refused with an
// error that names them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/d3d8/D3D8Types.h"

inline constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

class D3DXShaderAssembler {
public:
    explicit D3DXShaderAssembler(std::string_view source) : m_source(source) {}

    // D3D_OK with the token stream, or D3DXERR_INVALIDDATA with the first error as
    // "line N: what went wrong".
    HRESULT Assemble();
    const std::vector<DWORD>& Tokens() const { return m_tokens; }
    const std::string& Error() const { return m_error; }

private:
    enum class Kind { Word, Number, Comma, Minus, Plus, End };
    struct Lexeme {
        Kind kind;
        std::string text; // words in lower case
        int line;
    };
    struct Register {
        DWORD type;
        DWORD index;
        std::string selector; // after '.'
        std::string modifier; // after '_'
    };

    bool Lex();
    bool ParseVersion();
    bool ParseInstruction();
    bool ParseRegister(const Lexeme& word, Register* reg);
    bool ParseDestination(DWORD* token);
    bool ParseSource(DWORD* token);
    bool ParseConstant(DWORD* bits);
    bool ExpectComma();
    const Lexeme& Next() { return m_lexemes[m_next < m_lexemes.size() - 1 ? m_next++ : m_next]; }
    const Lexeme& Peek() const { return m_lexemes[m_next]; }
    bool Fail(int line, const std::string& message);

    std::string_view m_source;
    std::vector<Lexeme> m_lexemes;
    size_t m_next = 0;
    DWORD m_minor = 0;
    std::vector<DWORD> m_tokens;
    std::vector<std::pair<size_t, int>> m_lines; // each instruction's token offset and source line
    std::string m_error;
};
