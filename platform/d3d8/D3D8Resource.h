// The device's resources: surfaces, textures (one level), and vertex and index buffers in system
// memory, with COM-style reference counts. Every resource holds its device, so a device whose
// count the program drops to zero lives on until its last resource is released. A surface has no
// count of its own: it counts on the texture (or device) it belongs to, as level surfaces do.
//
// Where they differ from what they stand in for:
// - every pool is CPU memory that survives Reset; DEFAULT is treated as MANAGED;
// - a texture has exactly the size asked for and one level; its pitch is width x texel size;
// - locks never nest, and a lock outside the resource, with unknown flags, READONLY on a
//   write-only buffer or DISCARD on a static one is refused with D3DERR_INVALIDCALL;
// - the back buffer surface is read-only: locking it reads what has been drawn so far, and what
//   is written into the lock is not shown;
// - a texture level that a copy on the device filled fetches that picture into its CPU copy only
//   when it is next read or written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/D3D8Backend.h"
#include "platform/d3d8/D3D8Types.h"

class IDirect3DDevice8;
class IDirect3DTexture8;

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    DWORD Usage;
    DWORD Pool;
    UINT Size;
    UINT Width;
    UINT Height;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    DWORD Usage;
    DWORD Pool;
    UINT Size;
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    DWORD Usage;
    DWORD Pool;
    UINT Size;
};

class D3D8Unknown {
public:
    D3D8Unknown() = default;
    D3D8Unknown(const D3D8Unknown&) = delete;
    D3D8Unknown& operator=(const D3D8Unknown&) = delete;

    virtual ULONG AddRef();
    virtual ULONG Release();

protected:
    virtual ~D3D8Unknown() = default;

private:
    ULONG m_references = 1;
};

class IDirect3DSurface8 {
public:
    IDirect3DSurface8(D3D8Unknown* container, IDirect3DDevice8* device, IDirect3DTexture8* texture, UINT width,
                      UINT height, D3DFORMAT format, DWORD usage, DWORD pool, bool lockable);
    IDirect3DSurface8(const IDirect3DSurface8&) = delete;
    IDirect3DSurface8& operator=(const IDirect3DSurface8&) = delete;

    ULONG AddRef();
    ULONG Release();
    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    // The layer's own access (D3DX, the device).
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    D3DFORMAT Format() const { return m_format; }
    UINT Pitch() const { return m_pitch; }
    uint8_t* Bits() { return m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.data(); }
    bool IsLocked() const { return m_locked; }
    bool IsBackBuffer() const { return m_texture == nullptr && m_device != nullptr; }
    IDirect3DTexture8* Texture() const { return m_texture; }
    IDirect3DDevice8* Device() const { return m_device; }
    // Before reading: a back buffer fetches what has been drawn, a texture level what a copy on
    // the device put there.
    bool Refresh();
    // A copy on the device has filled the texture level: its CPU copy is behind until the next
    // Refresh.
    void CopiedOnDevice() { m_deviceNewer = true; }
    // After writing: a texture level uploads itself.
    void Changed();
    // After reading: a back buffer's copy in memory is stale at the next draw, and every read
    // fetches it again, so it is not kept.
    void Read();
    // A back buffer takes the new size, format and lockability of a Reset.
    void Reshape(UINT width, UINT height, D3DFORMAT format, bool lockable);

private:
    D3D8Unknown* m_container;
    IDirect3DDevice8* m_device;
    IDirect3DTexture8* m_texture;
    UINT m_width;
    UINT m_height;
    D3DFORMAT m_format;
    DWORD m_usage;
    DWORD m_pool;
    UINT m_pitch = 0;
    bool m_lockable;
    bool m_locked = false;
    bool m_readOnlyLock = false;
    bool m_deviceNewer = false;
    std::vector<uint8_t> m_bits;
};

class IDirect3DTexture8 : public D3D8Unknown {
public:
    // Use IDirect3DDevice8::CreateTexture.
    IDirect3DTexture8(IDirect3DDevice8* device, uint32_t id, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                      DWORD pool);

    DWORD GetLevelCount() const { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface);

    uint32_t Id() const { return m_id; }
    IDirect3DSurface8& Level() { return m_level; }
    const IDirect3DSurface8& Level() const { return m_level; }
    // Level 0 as the back end sees it.
    D3D8TextureView View();
    void Upload();

protected:
    ~IDirect3DTexture8() override;

private:
    IDirect3DDevice8* m_device;
    uint32_t m_id;
    IDirect3DSurface8 m_level;
};

// The lock rules vertex and index buffers share.
class D3D8Buffer : public D3D8Unknown {
public:
    UINT Length() const { return static_cast<UINT>(m_bytes.size()); }
    const uint8_t* Data() const { return m_bytes.data(); }
    bool IsLocked() const { return m_locked; }

protected:
    D3D8Buffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD pool);
    ~D3D8Buffer() override;
    HRESULT LockBytes(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT UnlockBytes();

    DWORD m_usage;
    DWORD m_pool;

private:
    IDirect3DDevice8* m_device;
    std::vector<uint8_t> m_bytes;
    bool m_locked = false;
};

class IDirect3DVertexBuffer8 : public D3D8Buffer {
public:
    IDirect3DVertexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, DWORD pool);

    // Size 0 locks from the offset to the end.
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) { return LockBytes(offset, size, data, flags); }
    HRESULT Unlock() { return UnlockBytes(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) const;

private:
    DWORD m_fvf;
};

class IDirect3DIndexBuffer8 : public D3D8Buffer {
public:
    IDirect3DIndexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, DWORD pool);

    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) { return LockBytes(offset, size, data, flags); }
    HRESULT Unlock() { return UnlockBytes(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) const;
    UINT IndexSize() const { return m_format == D3DFMT_INDEX32 ? 4 : 2; }

private:
    D3DFORMAT m_format;
};
