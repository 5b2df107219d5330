/*
 * Keeps each resource's contents in CPU memory and passes texture changes on to the device's back
 * end. A texture forwards its level calls to the one surface it contains: LockRect brings the CPU
 * copy up to date through Refresh, and UnlockRect uploads it through Changed unless the lock was
 * read-only. Buffers share one set of lock rules and upload nothing on unlock. Textures and
 * buffers hold a reference on the device from constructor to destructor, while a surface passes
 * its counting to its container.
 */
#include "platform/d3d8/D3D8Resource.h"

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3DX8.h"

ULONG D3D8Unknown::AddRef() { return ++m_references; }

ULONG D3D8Unknown::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --m_references;
    if (left == 0) {
        delete this;
    }
    return left;
}

// ---- Surfaces ----

IDirect3DSurface8::IDirect3DSurface8(D3D8Unknown* container, IDirect3DDevice8* device, IDirect3DTexture8* texture,
                                     UINT width, UINT height, D3DFORMAT format, DWORD usage, DWORD pool, bool lockable)
    : m_container(container), m_device(device), m_texture(texture), m_width(0), m_height(0), m_format(format),
      m_usage(usage), m_pool(pool), m_lockable(lockable)
{
    // Reshape tells a back buffer by the device and texture pointers, so both must be set before
    // this call. It only compares them, which lets a texture pass itself in while still under
    // construction.
    Reshape(width, height, format, lockable);
}

ULONG IDirect3DSurface8::AddRef() { return m_container->AddRef(); }

// The surface may be a member of its container, so the last Release can destroy the surface as
// well.
ULONG IDirect3DSurface8::Release() { return m_container->Release(); }

void IDirect3DSurface8::Reshape(UINT width, UINT height, D3DFORMAT format, bool lockable)
{
    m_lockable = lockable;
    m_width = width;
    m_height = height;
    m_format = format;
    m_pitch = width * D3DXBytesPerTexel(format);
    // A back buffer's CPU copy is made when it is first read: where copies stay on the device,
    // nothing ever reads it.
    if (IsBackBuffer()) {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(m_bits);
        return;
    }
    m_bits.assign(static_cast<size_t>(m_pitch) * height, 0);
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc) const
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{m_format, m_usage, m_pool, m_pitch * m_height, m_width, m_height};
    return D3D_OK;
}

// All refusals come before any state changes, so a failed lock leaves the surface unlocked. Of the
// accepted flags only READONLY has an effect here.
HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    constexpr DWORD kKnown = D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE;
    if (lockedRect == nullptr || m_locked || !m_lockable || (flags & ~kKnown) != 0) {
        return D3DERR_INVALIDCALL;
    }
    UINT left = 0;
    UINT top = 0;
    if (rect != nullptr) {
        // right and bottom are exclusive. The signed tests come first, so both are known to be
        // positive when they are cast to UINT.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > m_width || static_cast<UINT>(rect->bottom) > m_height) {
            return D3DERR_INVALIDCALL;
        }
        left = static_cast<UINT>(rect->left);
        top = static_cast<UINT>(rect->top);
    }
    // Must run before the pointer is taken, since a back buffer has no memory until Refresh
    // allocates it.
    if (!Refresh()) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = true;
    m_readOnlyLock = (flags & D3DLOCK_READONLY) != 0;
    lockedRect->Pitch = static_cast<INT>(m_pitch);
    // At 4 bytes per texel and a width of 256 the pitch is 1024, so a lock at left 10, top 2
    // starts at 2 * 1024 + 10 * 4 = 2088.
    lockedRect->pBits =
        m_bits.data() + static_cast<size_t>(top) * m_pitch + static_cast<size_t>(left) * D3DXBytesPerTexel(m_format);
    return D3D_OK;
}

HRESULT IDirect3DSurface8::UnlockRect()
{
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    // Cleared before Read, which keeps a back buffer's memory for as long as the surface is
    // locked. After that the pointer from LockRect is no longer valid for a back buffer.
    m_locked = false;
    if (!m_readOnlyLock) {
        Changed();
    }
    Read();
    return D3D_OK;
}

bool IDirect3DSurface8::Refresh()
{
    // A surface without a device lives in CPU memory alone and is always up to date.
    if (m_device == nullptr) {
        return true;
    }
    if (m_texture == nullptr) {
        m_bits.resize(static_cast<size_t>(m_pitch) * m_height);
        return m_device->Backend().ReadBackBuffer(m_bits.data(), m_pitch);
    }
    // On failure the flag stays set, so the next Refresh tries again.
    if (m_deviceNewer && !m_device->Backend().ReadTexture(m_texture->View(), m_bits.data())) {
        return false;
    }
    m_deviceNewer = false;
    return true;
}

// The upload offers the whole level, so code that writes only part of it must call Refresh first,
// or old texels go up around the new ones.
void IDirect3DSurface8::Changed()
{
    if (m_texture != nullptr) {
        m_texture->Upload();
    }
}

void IDirect3DSurface8::Read()
{
    if (IsBackBuffer() && !m_locked) {
        std::vector<uint8_t>().swap(m_bits);
    }
}

// ---- Textures ----

IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8* device, uint32_t id, UINT width, UINT height, D3DFORMAT format,
                                     DWORD usage, DWORD pool)
    : m_device(device), m_id(id), m_level(this, device, this, width, height, format, usage, pool, true)
{
    m_device->AddRef();
}

IDirect3DTexture8::~IDirect3DTexture8()
{
    // The device is told to forget the texture while the reference still keeps it alive; Release
    // comes last because it may destroy the device.
    m_device->ForgetTexture(this);
    m_device->Backend().ForgetTexture(m_id);
    m_device->Release();
}

HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const
{
    return level == 0 ? m_level.GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    return level == 0 ? m_level.LockRect(lockedRect, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level) { return level == 0 ? m_level.UnlockRect() : D3DERR_INVALIDCALL; }

HRESULT IDirect3DTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (level != 0) {
        return D3DERR_INVALIDCALL;
    }
    // The reference lands on the texture that contains the surface, and the caller gives it back
    // through the surface's Release.
    AddRef();
    *surface = &m_level;
    return D3D_OK;
}

// The pixel pointer leads straight into the level's own memory, so the view is made anew for each
// use.
D3D8TextureView IDirect3DTexture8::View()
{
    return D3D8TextureView{m_id, m_level.Width(), m_level.Height(), m_level.Format(), m_level.Pitch(), m_level.Bits()};
}

void IDirect3DTexture8::Upload() { m_device->Backend().UploadTexture(View()); }

// ---- Buffers ----

D3D8Buffer::D3D8Buffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD pool)
    : m_usage(usage), m_pool(pool), m_device(device), m_bytes(length, 0)
{
    m_device->AddRef();
}

D3D8Buffer::~D3D8Buffer()
{
    m_device->ForgetBuffer(this);
    m_device->Release();
}

// The output is nulled before the checks, so a refused lock leaves no old pointer behind. The
// vector keeps its size for the buffer's lifetime, so the memory does not move.
HRESULT D3D8Buffer::LockBytes(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    constexpr DWORD kKnown = D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE;
    if (data == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *data = nullptr;
    const uint64_t length = m_bytes.size();
    // The sum is made in 64 bits: offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits and
    // pass, but here exceeds any length.
    const uint64_t end = size == 0 ? length : static_cast<uint64_t>(offset) + size;
    // In a 100-byte buffer, offset 100 with size 0 gives an end of 100 and would pass the range
    // tests, so the last condition refuses it. An empty buffer can still be locked at offset 0.
    if (m_locked || (flags & ~kKnown) != 0 || offset > length || end > length || (offset == length && length != 0)) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DLOCK_READONLY) != 0 && (m_usage & D3DUSAGE_WRITEONLY) != 0) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) != 0 && (m_usage & D3DUSAGE_DYNAMIC) == 0) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = true;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT D3D8Buffer::UnlockBytes()
{
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    return D3D_OK;
}

IDirect3DVertexBuffer8::IDirect3DVertexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf,
                                               DWORD pool)
    : D3D8Buffer(device, length, usage, pool), m_fvf(fvf)
{
}

// Format is reported as unknown because the layout of the vertices is given by the FVF code.
HRESULT IDirect3DVertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC* desc) const
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, m_usage, m_pool, Length(), m_fvf};
    return D3D_OK;
}

IDirect3DIndexBuffer8::IDirect3DIndexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format,
                                             DWORD pool)
    : D3D8Buffer(device, length, usage, pool), m_format(format)
{
}

HRESULT IDirect3DIndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC* desc) const
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DINDEXBUFFER_DESC{m_format, m_usage, m_pool, Length()};
    return D3D_OK;
}
