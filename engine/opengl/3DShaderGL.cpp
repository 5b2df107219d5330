/*
 * Builds a GLSL program from a fragment shader held in memory, in a packer entry or in a file, and
 * switches it on and off around drawing. The three loaders call their base version first, obtain
 * the text and end in Build, which stores the GL handles in m_hShader and m_hProgram. Apply binds
 * the program with up to three textures, and Unapply returns to fixed-function drawing. A zero
 * m_hProgram means there is nothing to use, and Apply, Unapply and CaptureToTexture then do
 * nothing.
 */
#include "engine/opengl/3DShaderGL.h"

#include <GL/glew.h>

#include <cstdio>
#include <new>
#include <vector>

#include "core/Log.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WinFile.h"

namespace {

#ifdef NDEBUG
// Builds with NDEBUG neither query the link status nor write the log line.
constexpr bool LOG_SHADER_STATUS = false;
#else
constexpr bool LOG_SHADER_STATUS = true;
#endif

// The render flags a shader hands its textures; of them Apply reads only RENDER_ALPHA.
constexpr uint32_t SHADER_TEXTURE_FLAGS = 0x18C3F;

// Entry points stay null when the driver lacks the extension. Those that Build and Apply call
// without a test of their own are checked here; Build tests the two status functions itself.
bool HasShaderObjects()
{
    return glCreateShaderObjectARB && glShaderSourceARB && glCompileShaderARB && glCreateProgramObjectARB &&
           glAttachObjectARB && glLinkProgramARB && glUseProgramObjectARB && glDetachObjectARB && glDeleteObjectARB &&
           glGetUniformLocationARB && glUniform1iARB;
}

// Reads the whole of an open file from its current position on; false on a short read.
bool ReadRest(FILE* file, uint64_t size, std::vector<char>& out)
{
    // Refuses more than 256 MiB before allocating, which also keeps the length within the GLint
    // that Build passes on.
    if (size > 0x10000000u)
        return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || std::fread(out.data(), 1, out.size(), file) == out.size();
}

} // namespace

C3DShaderGL::~C3DShaderGL() { DeleteObjects(); }

void C3DShaderGL::DeleteObjects()
{
    // HasShaderObjects requires this function before Build creates anything, so without it there
    // are no objects to free.
    if (!glDeleteObjectARB) {
        m_hProgram = m_hShader = 0;
        return;
    }
    // GL only marks an attached shader for deletion and keeps it until it is detached, so the
    // detach comes first.
    if (m_hProgram && m_hShader && glDetachObjectARB)
        glDetachObjectARB(m_hProgram, m_hShader);
    if (m_hProgram)
        glDeleteObjectARB(m_hProgram);
    // Zeroed handles make a second call harmless, as when the destructor runs after Release.
    m_hProgram = 0;
    if (m_hShader)
        glDeleteObjectARB(m_hShader);
    m_hShader = 0;
}

RESULT C3DShaderGL::Release()
{
    // If the base reports failure the GL objects are kept, and the destructor deletes them.
    if (C3DShader::Release() < 0)
        return ERR_FAILED;
    DeleteObjects();
    return 0;
}

RESULT C3DShaderGL::Build(const char* source, uint32_t size)
{
    if (!HasShaderObjects()) {
        m_pWorldData->m_nLastError = ERR_DEVICE;
        return ERR_DEVICE;
    }
    m_hShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    if (!m_hShader) {
        m_pWorldData->m_nLastError = ERR_DEVICE;
        return ERR_DEVICE;
    }
    const GLcharARB* text = source;
    // With an explicit length the source needs no terminating zero, which text read from a file
    // does not have.
    const GLint length = static_cast<GLint>(size);
    glShaderSourceARB(m_hShader, 1, &text, &length);
    glCompileShaderARB(m_hShader);
    m_hProgram = glCreateProgramObjectARB();
    if (!m_hProgram) {
        m_pWorldData->m_nLastError = ERR_DEVICE;
        // The shader object stays in m_hShader, where DeleteObjects will find it.
        return ERR_DEVICE;
    }
    glAttachObjectARB(m_hProgram, m_hShader);
    glLinkProgramARB(m_hProgram);
    if (LOG_SHADER_STATUS && glGetObjectParameterivARB && glGetInfoLogARB) {
        GLint linked = 0;
        glGetObjectParameterivARB(m_hProgram, GL_OBJECT_LINK_STATUS_ARB, &linked);
        if (!linked) {
            char info[512] = {};
            // One byte less than the zeroed buffer is offered, so the text stays terminated.
            glGetInfoLogARB(m_hShader, sizeof info - 1, nullptr, info);
            Log(m_pWorldData->m_szLogPath, true, u"# C3DShaderGL: the shader does not link (%S)\n", info);
        }
    }
    return 0;
}

RESULT C3DShaderGL::MakeShaderFromAddress(const void* source, uint32_t size, const char16_t* name)
{
    if (C3DShader::MakeShaderFromAddress(source, size, name) < 0)
        return ERR_FAILED;
    if (!source)
        return ERR_FAILED;
    return Build(static_cast<const char*>(source), size);
}

RESULT C3DShaderGL::LoadShaderFromPacker(PackerFile* packerEntry)
{
    if (C3DShader::LoadShaderFromPacker(packerEntry) < 0)
        return ERR_FAILED;
    std::vector<char> text;
    // The packer's file must already stand at the start of the entry. It is left open here.
    if (!packerEntry || !packerEntry->m_pFile || !ReadRest(packerEntry->m_pFile, packerEntry->m_dwEntrySize, text))
        return ERR_FAILED;
    return Build(text.data(), static_cast<uint32_t>(text.size()));
}

RESULT C3DShaderGL::LoadShaderFromFile(const char16_t* path)
{
    if (C3DShader::LoadShaderFromFile(path) < 0)
        return ERR_FAILED;
    // Binary mode makes the length from ftell match the bytes fread delivers; text mode would turn
    // CR LF into LF and the read would come up short. A null path is reported as a file that
    // cannot be opened.
    FILE* file = path ? _wfopen(path, u"rb") : nullptr;
    if (!file) {
        m_pWorldData->m_nLastError = ERR_FILE_OPEN;
        return ERR_FILE_OPEN;
    }
    std::vector<char> text;
    bool read = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // ftell returns -1 on failure, which the first test catches before the value is made
        // unsigned.
        read = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0 && ReadRest(file, static_cast<uint64_t>(size), text);
    }
    std::fclose(file);
    if (!read)
        return ERR_FAILED;
    return Build(text.data(), static_cast<uint32_t>(text.size()));
}

void C3DShaderGL::Apply(C3DTexture* texture0, C3DTexture* texture1, C3DTexture* texture2)
{
    if (!m_hProgram)
        return;
    glUseProgramObjectARB(m_hProgram);
    // The stages are set up from 2 down to 0, so stage 0 comes last. A null texture leaves its
    // stage as it was.
    if (texture2)
        texture2->Apply(SHADER_TEXTURE_FLAGS, 2);
    if (texture1)
        texture1->Apply(SHADER_TEXTURE_FLAGS, 1);
    if (texture0)
        texture0->Apply(SHADER_TEXTURE_FLAGS, 0);
    // glUniform1iARB acts on the program in use, so this has to follow glUseProgramObjectARB. A
    // sampler takes a texture unit number, not a texture id. A name the program does not use
    // yields location -1, which GL ignores.
    glUniform1iARB(glGetUniformLocationARB(m_hProgram, "Texture0"), 0);
    glUniform1iARB(glGetUniformLocationARB(m_hProgram, "Texture1"), 1);
    glUniform1iARB(glGetUniformLocationARB(m_hProgram, "Texture2"), 2);
}

void C3DShaderGL::Unapply()
{
    if (m_hProgram)
        glUseProgramObjectARB(0);
}

RESULT C3DShaderGL::CaptureToTexture(C3DTexture* texture, int32_t stage)
{
    // Having no program or no texture counts as success, so callers need not test for a shader
    // first.
    if (!m_hProgram || !texture)
        return 0;
    return texture->CopyFromScreen(false, true, false, stage);
}
