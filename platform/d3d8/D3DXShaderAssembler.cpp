/*
 * Turns the text of a ps.1.x shader into its token stream. Lex first splits the whole text into
 * lexemes, then the Parse methods consume these in order and append to m_tokens, and Assemble
 * finally has D3D8PixelShader decode the result to check it. The parsers look only at spelling and
 * operand shape, with m_minor, set by the version line, deciding which mnemonics are allowed.
 * m_lines pairs the offset of each instruction with its source line, so that an error found in the
 * stream can still name a line. Failures go through Fail, and its false is passed up to Assemble.
 */
#include "platform/d3d8/D3DXShaderAssembler.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/d3d8/D3D8PixelShader.h"

namespace {

// Only Constant changes the parsing: four numbers follow the destination in place of source
// registers.
enum class Form { Plain, Texture, Constant };

// The sources count leaves out the destination, and is 0 for def because its numbers are not
// registers. The two minors are an inclusive range of ps.1.x versions.
struct Mnemonic {
    const char* name;
    DWORD opcode;
    uint32_t sources;
    Form form;
    DWORD firstMinor;
    DWORD lastMinor;
};

// tex and texld, texcoord and texcrd share their opcodes and differ in their operands: the
// version decides which spelling is meant.
constexpr Mnemonic kMnemonics[] = {
    {"nop", D3DSIO_NOP, 0, Form::Plain, 0, 4},           {"mov", D3DSIO_MOV, 1, Form::Plain, 0, 4},
    {"add", D3DSIO_ADD, 2, Form::Plain, 0, 4},           {"sub", D3DSIO_SUB, 2, Form::Plain, 0, 4},
    {"mul", D3DSIO_MUL, 2, Form::Plain, 0, 4},           {"mad", D3DSIO_MAD, 3, Form::Plain, 0, 4},
    {"lrp", D3DSIO_LRP, 3, Form::Plain, 0, 4},           {"dp3", D3DSIO_DP3, 2, Form::Plain, 0, 4},
    {"dp4", D3DSIO_DP4, 2, Form::Plain, 0, 4},           {"cnd", D3DSIO_CND, 3, Form::Plain, 0, 4},
    {"cmp", D3DSIO_CMP, 3, Form::Plain, 0, 4},           {"phase", D3DSIO_PHASE, 0, Form::Plain, 0, 4},
    {"tex", D3DSIO_TEX, 0, Form::Texture, 0, 3},         {"texcoord", D3DSIO_TEXCOORD, 0, Form::Texture, 0, 3},
    {"texld", D3DSIO_TEX, 1, Form::Texture, 4, 4},       {"texcrd", D3DSIO_TEXCOORD, 1, Form::Texture, 4, 4},
    {"texkill", D3DSIO_TEXKILL, 0, Form::Texture, 0, 4}, {"def", D3DSIO_DEF, 0, Form::Constant, 0, 4},
};

bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The point and the underscore belong to a word, so "ps.1.1", "mul_x2_sat" and "r0.rgb" each
// arrive as a single lexeme and are taken apart by the parsers.
bool IsWordPart(char c) { return IsWordStart(c) || IsDigit(c) || c == '.'; }

// Changes ASCII letters only, whatever the locale. Since Lex passes words through here, mnemonics,
// registers and selectors may be written in either case.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Components in order, each once, all from one of the two alphabets; 0 when it is none of that.
DWORD WriteMask(const std::string& letters)
{
    // "rb" fails on the first alphabet and gives 1 | 4 = 5 on the second. "gr" is out of order and
    // "rx" mixes alphabets, so both give 0.
    for (const char* alphabet : {"xyzw", "rgba"}) {
        DWORD mask = 0;
        int last = -1;
        for (char c : letters) {
            const char* found = std::strchr(alphabet, c);
            // strchr also finds the terminating 0 of the alphabet, hence the test for it. A letter
            // that is not found becomes -1, which is never above last and so ends the attempt like
            // a repeated or misplaced one.
            const int component = found != nullptr && c != '\0' ? static_cast<int>(found - alphabet) : -1;
            if (component <= last) {
                mask = 0;
                break;
            }
            mask |= 1u << component;
            last = component;
        }
        if (mask != 0) {
            return mask;
        }
    }
    return 0;
}

} // namespace

// Drops the tokens so that no partial stream is left behind, and returns false so that a parser
// can report and leave in one statement.
bool D3DXShaderAssembler::Fail(int line, const std::string& message)
{
    m_error = "line " + std::to_string(line) + ": " + message;
    m_tokens.clear();
    return false;
}

// Line ends are only counted, not kept as lexemes, so the parsers cannot tell where a line stops.
bool D3DXShaderAssembler::Lex()
{
    int line = 1;
    size_t i = 0;
    const size_t n = m_source.size();
    while (i < n) {
        const char c = m_source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == ';' || (c == '/' && i + 1 < n && m_source[i + 1] == '/')) {
            // Stops at the line end without consuming it, so that the next round counts the line.
            while (i < n && m_source[i] != '\n') {
                ++i;
            }
        } else if (c == '/' && i + 1 < n && m_source[i + 1] == '*') {
            // Remembered because line moves on inside the comment, and an unclosed one should be
            // reported where it began.
            const int opened = line;
            i += 2;
            while (i < n && !(m_source[i] == '*' && i + 1 < n && m_source[i + 1] == '/')) {
                line += m_source[i] == '\n' ? 1 : 0;
                ++i;
            }
            if (i >= n) {
                return Fail(opened, "a comment that is never closed");
            }
            i += 2;
        } else if (c == ',' || c == '-' || c == '+') {
            // Signs stand alone, which turns "1-r0" into a number, a minus and a word for
            // ParseSource. Only a sign straight after an e inside a number stays with it, as in
            // "1e-3".
            const Kind kind = c == ',' ? Kind::Comma : c == '-' ? Kind::Minus : Kind::Plus;
            m_lexemes.push_back({kind, std::string(1, c), line});
            ++i;
        } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(m_source[i + 1]))) {
            // Digits, a point, an exponent; trailing letters are kept so that "1.0f" is refused whole.
            const size_t start = i;
            for (; i < n; ++i) {
                const char d = m_source[i];
                // Looking one character back is within the text, since the first character of a
                // number is a digit or a point and never a sign.
                const bool exponentSign = (d == '-' || d == '+') && (m_source[i - 1] == 'e' || m_source[i - 1] == 'E');
                if (!IsWordPart(d) && !exponentSign) {
                    break;
                }
            }
            m_lexemes.push_back({Kind::Number, std::string(m_source.substr(start, i - start)), line});
        } else if (IsWordStart(c)) {
            const size_t start = i;
            while (i < n && IsWordPart(m_source[i])) {
                ++i;
            }
            m_lexemes.push_back({Kind::Word, Lower(m_source.substr(start, i - start)), line});
        } else {
            // Taken as unsigned so that bytes from 128 up are shown as positive numbers; a leading
            // UTF-8 byte order mark is reported as byte 239.
            const auto byte = static_cast<unsigned char>(c);
            return Fail(line, byte >= 0x20 && byte < 0x7F ? std::string("unexpected '") + c + "'"
                                                          : "unexpected byte " + std::to_string(byte));
        }
    }
    // Closes the list on every success. It ends the loop in Assemble, gives messages a text to
    // quote at the end of input, and guarantees that a number is always followed by another
    // lexeme.
    m_lexemes.push_back({Kind::End, "end of text", line});
    return true;
}

// Starts by resetting all results, so that a second call does not add to the first. Lex has to run
// before ParseVersion, and that before the first instruction, which depends on m_minor.
HRESULT D3DXShaderAssembler::Assemble()
{
    m_lexemes.clear();
    m_next = 0;
    m_tokens.clear();
    m_lines.clear();
    m_error.clear();
    if (!Lex() || !ParseVersion()) {
        return D3DXERR_INVALIDDATA;
    }
    while (Peek().kind != Kind::End) {
        if (!ParseInstruction()) {
            return D3DXERR_INVALIDDATA;
        }
    }
    m_tokens.push_back(D3DPS_END);

    // The rules of the version are checked on the stream, where CreatePixelShader checks them too.
    D3D8PixelShader shader;
    if (!shader.Decode(m_tokens.data(), m_tokens.size())) {
        int line = 1;
        for (const auto& [offset, at] : m_lines) {
            if (offset <= shader.ErrorOffset()) {
                line = at;
            }
        }
        Fail(line, shader.Error());
        return D3DXERR_INVALIDDATA;
    }
    return D3D_OK;
}

bool D3DXShaderAssembler::ParseVersion()
{
    const Lexeme& word = Next();
    const std::string& t = word.text;
    // The size is tested before the characters are indexed.
    const bool shaped =
        word.kind == Kind::Word && t.size() == 6 && t[2] == '.' && IsDigit(t[3]) && t[4] == '.' && IsDigit(t[5]);
    if (!shaped || (t.compare(0, 2, "ps") != 0 && t.compare(0, 2, "vs") != 0)) {
        return Fail(word.line, "the text begins with its version, as ps.1.1");
    }
    if (t.compare(0, 2, "ps") != 0) {
        return Fail(word.line, t + " is not a pixel shader version");
    }
    const DWORD major = static_cast<DWORD>(t[3] - '0');
    const DWORD minor = static_cast<DWORD>(t[5] - '0');
    // Leaves ps.1.0 to ps.1.4, the range the minors in kMnemonics cover.
    if (major != 1 || minor > 4) {
        return Fail(word.line, "version " + t + " is above ps.1.4");
    }
    m_minor = minor;
    m_tokens.push_back(D3DPS_VERSION(major, minor));
    return true;
}

bool D3DXShaderAssembler::ExpectComma()
{
    const Lexeme& comma = Next();
    return comma.kind == Kind::Comma || Fail(comma.line, "a ',' expected before " + comma.text);
}

// Reads an optional '+', the mnemonic with its modifiers, the destination and then as many
// operands as the table says. That count alone ends an instruction, so several may share a line
// and one may run over several lines.
bool D3DXShaderAssembler::ParseInstruction()
{
    bool coissue = false;
    if (Peek().kind == Kind::Plus) {
        Next();
        coissue = true;
    }
    const Lexeme& word = Next();
    if (word.kind != Kind::Word) {
        return Fail(word.line, "an instruction expected, not " + word.text);
    }
    // Without an underscore split is npos: the name is then the whole word and the modifier loop
    // does not run.
    const size_t split = word.text.find('_');
    const std::string name = word.text.substr(0, split);
    const Mnemonic* mnemonic = nullptr;
    for (const Mnemonic& m : kMnemonics) {
        if (name == m.name) {
            mnemonic = &m;
        }
    }
    if (mnemonic == nullptr) {
        // Looks the name up once more only to give a clearer message for a texture-address
        // instruction that the table leaves out.
        for (DWORD opcode = 0; opcode < 0x100; ++opcode) {
            const char* known = D3D8PixelShaderMnemonic(opcode, m_minor);
            if (IsD3D8TextureAddressOpcode(opcode) && known != nullptr && name == known) {
                return Fail(word.line, name + ": texture-address instructions are not supported");
            }
        }
        // The name is empty when the word starts with an underscore, and the message then quotes
        // the whole word.
        return Fail(word.line, "unknown instruction " + (name.empty() ? word.text : name));
    }
    if (m_minor < mnemonic->firstMinor || m_minor > mnemonic->lastMinor) {
        // The ranges in the table are 0 to 4, 0 to 3 and 4 alone, so failing at minor 4 means an
        // older spelling and failing below it means one that came with ps.1.4.
        return Fail(word.line, name + (m_minor == 4 ? " is not in ps.1.4" : " needs ps.1.4"));
    }

    // Result modifiers: a shift and saturation, each at most once.
    DWORD shift = 0;
    bool saturate = false;
    // For "mul_x2_sat" the first round takes "x2" and the second "sat", after which end is npos
    // and the loop stops. A second shift, a second sat or an empty part as in "add_" falls through
    // to the refusal.
    for (size_t at = split; at != std::string::npos;) {
        const size_t end = word.text.find('_', at + 1);
        const std::string modifier = word.text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        const DWORD shiftOf = modifier == "x2"   ? D3DSP_SHIFT_X2
                              : modifier == "x4" ? D3DSP_SHIFT_X4
                              : modifier == "d2" ? D3DSP_SHIFT_D2
                                                 : 0;
        if (modifier == "sat" && !saturate) {
            saturate = true;
        } else if (shiftOf != 0 && shift == 0) {
            shift = shiftOf;
        } else {
            return Fail(word.line, "result modifier _" + modifier + " is not supported here");
        }
        at = end;
    }

    // Recorded before the opcode is pushed, so the offset is that of the opcode token and errors
    // in its operands fall to the same line.
    m_lines.emplace_back(m_tokens.size(), word.line);
    m_tokens.push_back(mnemonic->opcode | (coissue ? D3DSI_COISSUE : 0));
    // These two have no operands at all, not even a destination. A source count of 0 does not say
    // so, because tex, texcoord, texkill and def have it too and still take a destination.
    if (mnemonic->opcode == D3DSIO_NOP || mnemonic->opcode == D3DSIO_PHASE) {
        if (shift != 0 || saturate) {
            return Fail(word.line, name + " takes no result modifier");
        }
        return true;
    }
    DWORD destination = 0;
    if (!ParseDestination(&destination)) {
        return false;
    }
    m_tokens.push_back(destination | (shift << D3DSP_DSTSHIFT_SHIFT) | (saturate ? D3DSPDM_SATURATE : 0));
    if (mnemonic->form == Form::Constant) {
        // All four numbers are required, and each goes into the stream as the raw bits of a float.
        for (int i = 0; i < 4; ++i) {
            DWORD bits = 0;
            if (!ExpectComma() || !ParseConstant(&bits)) {
                return false;
            }
            m_tokens.push_back(bits);
        }
        return true;
    }
    for (uint32_t i = 0; i < mnemonic->sources; ++i) {
        DWORD source = 0;
        if (!ExpectComma() || !ParseSource(&source)) {
            return false;
        }
        m_tokens.push_back(source);
    }
    return true;
}

// Splits a word into type, index, selector and modifier but does not judge the last two, since
// destinations and sources accept different ones.
bool D3DXShaderAssembler::ParseRegister(const Lexeme& word, Register* reg)
{
    const std::string& t = word.text;
    if (word.kind != Kind::Word) {
        return Fail(word.line, "a register expected, not " + t);
    }
    static constexpr struct {
        char letter;
        DWORD type;
    } kTypes[] = {{'r', D3DSPR_TEMP}, {'v', D3DSPR_INPUT}, {'c', D3DSPR_CONST}, {'t', D3DSPR_TEXTURE}};
    const auto* const type =
        std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& k) { return k.letter == t[0]; });
    // With at starting at 1, staying there means no digits. More than four digits are refused as
    // well, which keeps the conversion below within range.
    size_t at = 1;
    while (at < t.size() && IsDigit(t[at])) {
        ++at;
    }
    if (type == std::end(kTypes) || at == 1 || at > 5) {
        return Fail(word.line, "no register " + t);
    }
    reg->type = type->type;
    reg->index = static_cast<DWORD>(std::stoul(t.substr(1, at - 1)));
    // Only ensures that the index fits its field in the token; it does not check that the shader
    // version has such a register.
    if (reg->index > D3DSP_REGNUM_MASK) {
        return Fail(word.line, "no register " + t);
    }
    // A selector after '.' and a modifier after '_', in either order, each at most once.
    bool selected = false;
    bool modified = false;
    // For "c0.a_bias" the first round stores "a" as the selector and moves to the underscore, and
    // the second stores "bias" as the modifier.
    while (at < t.size()) {
        const char mark = t[at];
        const size_t end = t.find_first_of("._", at + 1);
        const std::string part = t.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        bool& seen = mark == '.' ? selected : modified;
        if (seen || part.empty()) {
            return Fail(word.line, "no register " + t);
        }
        seen = true;
        (mark == '.' ? reg->selector : reg->modifier) = part;
        at = end == std::string::npos ? t.size() : end;
    }
    return true;
}

bool D3DXShaderAssembler::ParseDestination(DWORD* token)
{
    const Lexeme& word = Next();
    Register reg{};
    if (!ParseRegister(word, &reg)) {
        return false;
    }
    if (!reg.modifier.empty()) {
        return Fail(word.line, "a destination takes no modifier: " + word.text);
    }
    // Without a selector all four components are written; ".rgb" gives 7.
    DWORD mask = 0xF;
    if (!reg.selector.empty()) {
        mask = WriteMask(reg.selector);
        if (mask == 0) {
            return Fail(word.line, "no write mask ." + reg.selector);
        }
    }
    *token = D3DSP_PARAMETER | (reg.type << D3DSP_REGTYPE_SHIFT) | reg.index | (mask << D3DSP_WRITEMASK_SHIFT);
    return true;
}

bool D3DXShaderAssembler::ParseSource(DWORD* token)
{
    // The prefix "1-" is recognised only when the number is spelled exactly "1"; "1.0-r0" fails as
    // a missing register. Looking one lexeme past the number is in range because the list ends
    // with End.
    bool negate = false;
    bool complement = false;
    if (Peek().kind == Kind::Minus) {
        Next();
        negate = true;
    } else if (Peek().kind == Kind::Number && Peek().text == "1" && m_lexemes[m_next + 1].kind == Kind::Minus) {
        Next();
        Next();
        complement = true;
    }
    const Lexeme& word = Next();
    Register reg{};
    if (!ParseRegister(word, &reg)) {
        return false;
    }
    // The token has a single field for the modifier, so each combination needs its own code:
    // "-c0_bx2" becomes D3DSPSM_SIGNNEG. There is none for the complement together with bias or
    // bx2, hence the refusal below.
    DWORD modifier = negate ? D3DSPSM_NEG : complement ? D3DSPSM_COMP : D3DSPSM_NONE;
    if (!reg.modifier.empty()) {
        if (reg.modifier != "bias" && reg.modifier != "bx2") {
            return Fail(word.line, "source modifier _" + reg.modifier + " is not supported");
        }
        if (complement) {
            return Fail(word.line, "1- does not combine with _" + reg.modifier);
        }
        const bool bias = reg.modifier == "bias";
        modifier = negate ? (bias ? D3DSPSM_BIASNEG : D3DSPSM_SIGNNEG) : (bias ? D3DSPSM_BIAS : D3DSPSM_SIGN);
    }
    // A source takes either all components in order or one of them repeated; ".rgb" or ".xy" is
    // refused.
    DWORD swizzle = D3DSP_NOSWIZZLE;
    if (!reg.selector.empty()) {
        const std::string& s = reg.selector;
        if (s == "rgba" || s == "xyzw") {
            swizzle = D3DSP_NOSWIZZLE;
        } else if (s == "r" || s == "x") {
            swizzle = D3DSP_REPLICATERED;
        } else if (s == "g" || s == "y") {
            swizzle = D3DSP_REPLICATEGREEN;
        } else if (s == "b" || s == "z") {
            swizzle = D3DSP_REPLICATEBLUE;
        } else if (s == "a" || s == "w") {
            swizzle = D3DSP_REPLICATEALPHA;
        } else {
            return Fail(word.line, "source selector ." + s + " is not supported");
        }
    }
    *token = D3DSP_PARAMETER | (reg.type << D3DSP_REGTYPE_SHIFT) | reg.index | (swizzle << D3DSP_SWIZZLE_SHIFT) |
             (modifier << D3DSP_SRCMOD_SHIFT);
    return true;
}

bool D3DXShaderAssembler::ParseConstant(DWORD* bits)
{
    bool negative = false;
    // The sign arrives as a lexeme of its own, and only one is taken, so "--1" fails at the
    // second.
    if (Peek().kind == Kind::Minus || Peek().kind == Kind::Plus) {
        negative = Next().kind == Kind::Minus;
    }
    const Lexeme& number = Next();
    float value = 0.0f;
    const char* first = number.text.data();
    const char* last = first + number.text.size();
    // The whole text must be used up: "1.0f" stops at the f and is refused, and "1e50" is out of
    // range for a float. The kind is tested too, because from_chars would accept the words "inf"
    // and "nan".
    const auto [end, error] = std::from_chars(first, last, value);
    if (number.kind != Kind::Number || error != std::errc() || end != last) {
        return Fail(number.line, "a number expected, not " + number.text);
    }
    value = negative ? -value : value;
    // Copies the bit pattern and does not convert the value, so 1.0 becomes 0x3F800000.
    std::memcpy(bits, &value, sizeof value);
    return true;
}
