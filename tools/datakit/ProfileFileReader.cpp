/*
 * Reads a profile front to back into a ProfileFile. A Cursor moves over the bytes without checking
 * bounds, so Read asks Has once for the fixed record and once for the part whose length depends on
 * the level count. The order of the assignments is the file layout: moving one shifts every field
 * after it.
 */
#include "tools/datakit/ProfileFileReader.h"

#include "core/LittleEndian.h"

namespace {

class Cursor {
public:
    explicit Cursor(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    // The sum is 64-bit, so large counts from the file do not wrap. The reads below rely on an
    // earlier call to this.
    bool Has(uint64_t count) const { return m_at + count <= m_bytes.size(); }
    uint8_t U8() { return m_bytes[m_at++]; }
    uint16_t U16() { return Advance(ReadLE16(&m_bytes[m_at]), 2); }
    uint32_t U32() { return Advance(ReadLE32(&m_bytes[m_at]), 4); }
    float F32() { return Advance(ReadLEFloat(&m_bytes[m_at]), 4); }
    ProfileFileTime Time()
    {
        ProfileFileTime time;
        time.ticks = F32();
        time.minutes = U8();
        time.hours = U8();
        return time;
    }
    size_t At() const { return m_at; }

private:
    // The argument is read at the old position before this body moves past it.
    template <class T> T Advance(T value, size_t size)
    {
        m_at += size;
        return value;
    }

    // Only a reference, so the vector must outlive the cursor.
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

} // namespace

bool ProfileFileReader::Read(const std::vector<uint8_t>& bytes, ProfileFile& file, std::string& error)
{
    Cursor in(bytes);
    // Has to cover every read down to tutorialSeen, none of which is checked by itself.
    if (!in.Has(ProfileFileWriter::kRecordEnd)) {
        error = "the profile ends inside its header or record";
        return false;
    }
    file = ProfileFile{};
    file.version = in.U16();
    const uint32_t levels = in.U32();
    file.tooltipCount = in.U32();
    file.elementTotal = in.U32();
    file.viewTotal = in.U32();
    file.started = in.U8();
    file.finished = in.U8();
    file.scoreSent = in.U8();
    file.total = in.Time();
    file.best = in.Time();
    file.hour = in.U8();
    file.minute = in.U8();
    file.second = in.U8();
    file.year = in.U16();
    file.month = in.U8();
    file.day = in.U8();
    file.dateValid = in.U8();
    for (uint8_t& seen : file.tutorialSeen)
        seen = in.U8();

    // Each time takes 6 bytes, a float and two single bytes. The product is widened because
    // 715827883 levels would wrap to 2 in 32 bits and pass. It also comes before the resize, so a
    // damaged count cannot cause a huge allocation.
    if (!in.Has(uint64_t{levels} * 6 + ProfileFileWriter::kWorldFieldsSize)) {
        error = "the profile ends inside its level times or world fields";
        return false;
    }
    file.levelTimes.resize(levels);
    for (ProfileFileTime& time : file.levelTimes)
        time = in.Time();
    file.currentLevel = static_cast<int32_t>(in.U32());
    file.requestedLevel = static_cast<int32_t>(in.U32());
    file.requestedView = static_cast<int32_t>(in.U32());
    file.abuseTimer = in.F32();
    file.abuseClicks = in.U8();
    file.zoom = in.F32();
    file.cameraX = in.F32();
    file.cameraY = in.F32();
    file.waitingPopupText = static_cast<int32_t>(in.U32());
    file.ingamePopupText = static_cast<int32_t>(in.U32());
    // Whatever follows is kept as raw bytes without being parsed, and may be empty.
    file.worldParts.assign(bytes.begin() + static_cast<std::ptrdiff_t>(in.At()), bytes.end());
    return true;
}
