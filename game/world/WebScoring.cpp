/*
 * Sends accounts and finished games to a web service over HTTP, one request at a time. QueueScores
 * builds a full URL for each finished, unsent record; SendNextScore sends the head of that queue,
 * which stays there until OnReply pops it. m_nState links a reply to the kind of request that
 * caused it. A score URL carries an MD5 digest of a prefix and the unencoded request, so the
 * prefix must be set before the queue is built. Texts holding the password are wiped after use.
 */
#include "game/world/WebScoring.h"

#include <md5.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "core/GameData.h"
#include "core/Log.h"
#include "core/PackedParameterFile.h"
#include "core/PlatformTables.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/network/NetworkEngine.h"
#include "ui/screens/MenuDialog.h"

namespace {

constexpr bool LOG_WEB = false;
constexpr char HEX_DIGITS[] = "0123456789abcdef";
// Escapes use capitals, while the digest uses the lower-case digits above.
constexpr char ESCAPE_DIGITS[] = "0123456789ABCDEF";

bool IsUnreserved(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Bytes of the text as UTF-8, which is what the HTTP layer puts on the wire.
size_t Utf8Bytes(std::u16string_view text)
{
    size_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // A surrogate pair is one character of four bytes, so its second half is skipped. A
            // lone surrogate falls to the last branch and counts three, the size of U+FFFD that
            // AppendEncoded writes for it.
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// Appends the value percent-encoded.
void AppendEncoded(std::u16string& out, std::u16string_view value)
{
    // Takes one UTF-8 byte, not a character: a space (0x20) becomes "%20", a letter stays itself.
    const auto put = [&out](uint32_t byte) {
        if (IsUnreserved(byte)) {
            out += static_cast<char16_t>(byte);
            return;
        }
        const char16_t escape[3] = {u'%', static_cast<char16_t>(ESCAPE_DIGITS[byte >> 4]),
                                    static_cast<char16_t>(ESCAPE_DIGITS[byte & 0xF])};
        out.append(escape, 3);
    };
    for (size_t i = 0; i < value.size(); ++i) {
        // Pairs are joined first: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
        // "%F0%9F%98%80". A half without its partner becomes U+FFFD.
        uint32_t c = value[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (value[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, so "%C3%A9".
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
}

// Narrows each UTF-16 unit to its low byte on its way into the digest.
void HashUnits(MD5_CTX& context, std::u16string_view text)
{
    // Long texts go through in pieces of 4096 units; MD5 gives the same digest however its input
    // is split. The buffer is wiped at the end because the text can contain the password.
    uint8_t narrowed[4096];
    for (size_t done = 0; done < text.size();) {
        const size_t count = std::min(sizeof narrowed, text.size() - done);
        for (size_t i = 0; i < count; ++i)
            narrowed[i] = static_cast<uint8_t>(text[done + i] & 0xFF);
        MD5Update(&context, narrowed, count);
        done += count;
    }
    WipeText(narrowed);
}

// Finishes the context, which takes no more input afterwards. Each byte gives two digits, high
// half first (0x3F becomes "3f"), so out needs 32 units and a terminator.
void PutHex(MD5_CTX& context, char16_t out[URL_CRC_CHARS])
{
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    for (size_t i = 0; i < MD5_DIGEST_LENGTH; ++i) {
        out[2 * i] = static_cast<char16_t>(HEX_DIGITS[digest[i] >> 4]);
        out[2 * i + 1] = static_cast<char16_t>(HEX_DIGITS[digest[i] & 0xF]);
    }
    out[2 * MD5_DIGEST_LENGTH] = 0;
}

// A request as the service checks it, with the places of its parameter values, which go
// percent-encoded on the wire; for letters and digits the wire text is the same.
class RequestText {
public:
    // Room for all of it at once: a text that grew would leave a copy of the password behind.
    explicit RequestText(size_t expected) { m_text.reserve(expected); }
    ~RequestText() { WipeText(m_text); }
    RequestText(const RequestText&) = delete;
    RequestText& operator=(const RequestText&) = delete;
    void Literal(std::u16string_view text) { m_text += text; }
    void Value(std::u16string_view value)
    {
        // The span is noted before the append, while the text size is still the value's start.
        // There is room for eight spans; a value beyond that would be appended but go out
        // unencoded. A score request uses four, an account request three.
        if (m_nValues < std::size(m_values))
            m_values[m_nValues++] = {m_text.size(), value.size()};
        m_text += value;
    }
    // At least width digits, as "%0*d".
    void Number(int64_t number, int width = 1)
    {
        char16_t digits[24];
        m_text.append(digits, PutNumber(digits, number, width));
    }
    // "&<name><index>=<value>" of a level, in one piece: a request holds one per level and kind.
    void LevelPart(std::u16string_view name, uint32_t index, std::u16string_view value)
    {
        // The worst case fits: 1 + 16 + 24 + 1 + 16 = 58 units. Name and value are cut at 16
        // units. No span is noted, so both must consist of characters that need no encoding.
        char16_t part[64];
        size_t length = 0;
        part[length++] = u'&';
        length += name.copy(part + length, 16);
        length += PutNumber(part + length, index, 1);
        part[length++] = u'=';
        length += value.copy(part + length, 16);
        m_text.append(part, length);
    }
    void LevelPart(std::u16string_view name, uint32_t index, int64_t value)
    {
        char16_t digits[24];
        LevelPart(name, index, std::u16string_view(digits, PutNumber(digits, value, 1)));
    }
    const std::u16string& Text() const { return m_text; }
    // The wire text, the text given up for it.
    std::u16string TakeWire()
    {
        // True when the value would come out of the encoder unchanged.
        const auto plain = [this](const Span& span) {
            return std::all_of(m_text.begin() + static_cast<std::ptrdiff_t>(span.start),
                               m_text.begin() + static_cast<std::ptrdiff_t>(span.start + span.length),
                               [](char16_t c) { return IsUnreserved(c); });
        };
        // With nothing to encode the buffer itself is handed over, so no second copy of the
        // password has to be wiped. The request is used up either way.
        if (std::all_of(m_values, m_values + m_nValues, plain))
            return std::move(m_text);
        // Nine units at most for each unit encoded ("%XX" for each of three bytes).
        std::u16string wire;
        wire.reserve(9 * m_text.size());
        size_t done = 0;
        const std::u16string_view text(m_text);
        // Copies the text between spans as it stands, so that '?', '&' and '=' keep their meaning,
        // and encodes only the spans: "login=a b&" becomes "login=a%20b&".
        for (size_t i = 0; i < m_nValues; ++i) {
            wire += text.substr(done, m_values[i].start - done);
            AppendEncoded(wire, text.substr(m_values[i].start, m_values[i].length));
            done = m_values[i].start + m_values[i].length;
        }
        wire += text.substr(done);
        WipeText(m_text);
        return wire;
    }

private:
    // Offsets instead of pointers, so they hold even if the text is reallocated.
    struct Span {
        size_t start;
        size_t length;
    };
    // The digits of the number at out (24 units of room), at least width of them: their count.
    static size_t PutNumber(char16_t* out, int64_t number, int width)
    {
        // Digits are produced last first, filling the buffer from its end.
        char16_t digits[24];
        char16_t* end = digits + std::size(digits);
        char16_t* at = end;
        const bool negative = number < 0;
        // Negated as an unsigned number, since the lowest int64_t has no positive counterpart.
        uint64_t rest = negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
        do {
            *--at = static_cast<char16_t>(u'0' + rest % 10);
            // The loop runs at least once, so 0 gives "0", and goes on for the width, so 7 with
            // width 2 gives "07". It stops one unit early to leave room for the minus sign.
            rest /= 10;
        } while ((rest != 0 || end - at < width) && at > digits + 1);
        if (negative)
            *--at = u'-';
        std::copy(at, end, out);
        return static_cast<size_t>(end - at);
    }
    std::u16string m_text;
    Span m_values[8] = {};
    size_t m_nValues = 0;
};

// Whole seconds of a level time; "never" is sent as 0.
int64_t Seconds(const PlayTime& time)
{
    if (IsPlayTimeNever(time))
        return 0;
    // Thirty ticks make a second. The value is made finite and limited to one minute before the
    // conversion, because converting a NaN or a huge float to an integer is undefined. 1 hour, 2
    // minutes and 95 ticks give 3 + 120 + 3600 = 3723.
    const float ticks = std::isfinite(time.m_fTicks) ? std::clamp(time.m_fTicks, 0.0f, 1800.0f) : 0.0f;
    return static_cast<int64_t>(std::floor(ticks / 30.0f)) + 60 * int64_t{time.m_nMinutes} +
           3600 * int64_t{time.m_nHours};
}

// Whether the body is exactly the code.
bool Is(const char* data, int32_t size, std::string_view code)
{
    // The length must match too, so "10" is not taken for "1". Null data or a negative size
    // matches no code, and the caller falls through to its error case.
    return data && size >= 0 && static_cast<size_t>(size) == code.size() && std::equal(code.begin(), code.end(), data);
}

} // namespace

// One digest over the bytes followed by the text; swapping the two would change it.
void Md5Hex(std::string_view bytes, std::u16string_view text, char16_t out[URL_CRC_CHARS])
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    HashUnits(context, text);
    PutHex(context, out);
}

std::u16string PercentEncode(std::u16string_view value)
{
    std::u16string out;
    out.reserve(value.size());
    AppendEncoded(out, value);
    return out;
}

CWebScoring::CWebScoring(WorldData* worldData, IWebScoringWorld* world) : CWorldModule(worldData), m_pWorld(world) {}

// Frees only the queue. Giving back the client, which holds this object's address for its replies,
// is left to Unload.
CWebScoring::~CWebScoring() { FreeRequests(); }

RESULT CWebScoring::Load()
{
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd ? wd->m_pGameData : nullptr;
    if (gd && gd->m_pExternalParams) {
        // Room for one unit more than a full prefix plus a terminator, so SetCrcPrefix can tell a
        // longer value from one of the right length. The copy is cleared once it has been taken
        // over.
        char16_t prefix[CRC_PREFIX_CHARS + 2] = {};
        gd->m_pExternalParams->GetString(u"WEB_SCORING", u"WEB_SCORING_CRC_PREFIX", u"", prefix, std::size(prefix));
        SetCrcPrefix(prefix);
        std::fill(std::begin(prefix), std::end(prefix), u'\0');
    }
    CNetworkEngine* network = wd && wd->m_pWorld ? wd->m_pWorld->m_pNetworkEngine : nullptr;
    if (!network)
        return ERR_FAILED;
    // The object's address travels as the user value, and OnHttpReply turns it back into the
    // object.
    m_pClient = network->CreateClientHTTP(&CWebScoring::OnHttpReply, reinterpret_cast<uintptr_t>(this));
    return m_pClient ? 0 : ERR_FAILED;
}

RESULT CWebScoring::Unload()
{
    WorldData* wd = m_pWorldData;
    CNetworkEngine* network = wd && wd->m_pWorld ? wd->m_pWorld->m_pNetworkEngine : nullptr;
    if (network && m_pClient)
        network->DestroyClientHTTP(m_pClient);
    m_pClient = nullptr;
    FreeRequests();
    return 0;
}

void CWebScoring::OnHttpReply(const char* data, int32_t size, uintptr_t user)
{
    if (auto* self = reinterpret_cast<CWebScoring*>(user))
        self->OnReply(data, size);
}

// The body does not say which request it answers, so m_nState decides: account codes in one state,
// score codes for the queue's head in the other. In other states the reply is dropped.
void CWebScoring::OnReply(const char* data, int32_t size)
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (m_nState == WEB_STATE_ACCOUNT) {
        // Stays in force for a body that matches no code, an empty one included.
        int32_t dialog = DIALOG_CONNECTION_ERROR;
        if (Is(data, size, "1") || Is(data, size, "2")) {
            // Both codes register the account; they differ only in the dialog shown.
            dialog = Is(data, size, "1") ? DIALOG_ACCOUNT_ACCEPTED : DIALOG_ACCOUNT_ACCEPTED + 1;
            gd->m_bAccountRegistered = 1;
        } else if (Is(data, size, "-1")) {
            dialog = DIALOG_LOGIN_REFUSED;
        } else if (Is(data, size, "-2")) {
            dialog = DIALOG_EMAIL_REFUSED;
        }
        m_pWorld->ShowWebDialog(dialog);
        return;
    }
    if (m_nState != WEB_STATE_SCORE)
        return;
    if (Is(data, size, "1") || Is(data, size, "2")) {
        uint8_t slot = 0;
        uint8_t mode = 0;
        // Slot and mode are copied out before the request is deleted. They name the record to
        // mark, which keeps it out of the next QueueScores.
        if (!PopRequest(&slot, &mode))
            return;
        // The file is written with the rest of the world's state as it is now, which a finished
        // record never takes up again: only its score-sent flag is news.
        gd->m_aProfiles[mode][slot].m_bScoreSent = 1;
        m_pWorld->SaveProfileSlot(slot, mode);
        // The next score is asked for only after this one was accepted, and the success dialog
        // waits until the queue is empty.
        if (HasQueuedScores())
            m_pWorld->SendScores();
        else
            m_pWorld->ShowWebDialog(DIALOG_SCORES_SENT);
        return;
    }
    const bool refused = Is(data, size, "-1") || Is(data, size, "-2") || Is(data, size, "-3");
    m_pWorld->ShowWebDialog(refused ? DIALOG_SCORES_REFUSED : DIALOG_CONNECTION_ERROR);
    // The record's score-sent flag stays as it was, so a later QueueScores takes the game up
    // again. Requests behind it remain queued, and nothing sends them from here.
    PopRequest(nullptr, nullptr);
}

RESULT CWebScoring::SendUser()
{
    const GameData* gd = m_pWorldData->m_pGameData;
    // Set before sending, so a reply finds the right state however early it comes; a failed send
    // puts it back to idle.
    m_nState = WEB_STATE_ACCOUNT;
    RESULT result = ERR_FAILED;
    try {
        RequestText request(URL_CHARS + 128); // the address, the fixed parts and the three values
        request.Literal(gd->m_wszWebScoringServerUrl);
        request.Literal(u"?action=set_user&login=");
        request.Value(gd->m_wszLogin);
        request.Literal(u"&password=");
        request.Value(gd->m_wszPassword);
        request.Literal(u"&email=");
        request.Value(gd->m_wszEmail);
        std::u16string wire = request.TakeWire();
        result = Send(wire);
        // The wire text is a copy of its own with the password in it; the request wipes itself at
        // the end of its scope.
        WipeText(wire);
    } catch (const std::bad_alloc&) {
        result = ERR_FAILED;
    }
    if (result < 0)
        m_nState = WEB_STATE_IDLE;
    return result < 0 ? ERR_FAILED : 0;
}

// Looks at the saved records, while HasQueuedScores looks at the requests already built from them.
bool CWebScoring::HasUnsentScores() const
{
    const GameData* gd = m_pWorldData->m_pGameData;
    for (const auto& mode : gd->m_aProfiles)
        for (const ProgressRecord& record : mode)
            if (record.m_bFinished && !record.m_bScoreSent)
                return true;
    return false;
}

bool CWebScoring::HasQueuedScores() { return m_listRequests.GetFirst() != 0; }

RESULT CWebScoring::QueueScores()
{
    // Starting from an empty queue keeps a game from being queued twice.
    FreeRequests();
    const GameData* gd = m_pWorldData->m_pGameData;
    for (int32_t mode = 0; mode < MODE_COUNT; ++mode) {
        for (int32_t slot = 0; slot < PROFILE_SLOTS; ++slot) {
            const ProgressRecord& record = gd->m_aProfiles[mode][slot];
            if (!record.m_bFinished || record.m_bScoreSent)
                continue;
            auto* request = new (std::nothrow) ScoreRequest();
            // Running out of memory is not reported: the games queued so far stay and can be sent,
            // and the others are still unsent for the next call.
            if (!request)
                return 0;
            request->m_nSlot = static_cast<uint8_t>(slot);
            request->m_nMode = static_cast<uint8_t>(mode);
            if (!BuildScoreURL(slot, mode, request->m_wszUrl) ||
                m_listRequests.AddTail(reinterpret_cast<uintptr_t>(request)) < 0) {
                // The list has not taken the request, so it is still owned here.
                delete request;
                return 0;
            }
        }
    }
    return 0;
}

RESULT CWebScoring::SendNextScore()
{
    // Only looked at, not removed: OnReply needs it at the head to know which game was answered.
    const ScoreRequest* first = FirstRequest();
    // Queued without a prefix or a password, a game still has its place, so the player hears that
    // it failed; the service would refuse it.
    if (!first || !m_bHasPrefix || !m_pWorldData->m_pGameData->m_wszPassword[0])
        return ERR_FAILED;
    m_nState = WEB_STATE_SCORE;
    RESULT result = ERR_FAILED;
    try {
        // The reply may rebuild the queue while the request is still on its way out.
        std::u16string url = first->m_wszUrl;
        result = Send(url);
        WipeText(url);
    } catch (const std::bad_alloc&) {
        result = ERR_FAILED;
    }
    if (result < 0)
        m_nState = WEB_STATE_IDLE;
    return result < 0 ? ERR_FAILED : 0;
}

// Either pointer may be null when the caller does not need the value. Returns false, writing
// nothing, on an empty queue.
bool CWebScoring::PopRequest(uint8_t* slot, uint8_t* mode)
{
    auto* first = reinterpret_cast<ScoreRequest*>(m_listRequests.GetFirst());
    if (!first)
        return false;
    if (slot)
        *slot = first->m_nSlot;
    if (mode)
        *mode = first->m_nMode;
    // GetFirst above has made the head the current element, so this removes the head.
    m_listRequests.RemoveCurrent();
    delete first;
    return true;
}

bool CWebScoring::BuildScoreURL(int32_t slot, int32_t mode, std::u16string& out) const
{
    const GameData* gd = m_pWorldData->m_pGameData;
    if (slot < 0 || slot >= PROFILE_SLOTS || mode < 0 || mode >= MODE_COUNT)
        return false;
    const ProgressRecord& record = gd->m_aProfiles[mode][slot];
    const PlatformInfo* platform = GetPlatformInfo(gd->m_nPlatform);
    // An unknown platform is reported as the Win32 row.
    if (!platform)
        platform = &g_aPlatforms[PLATFORM_WIN32];
    const uint32_t levels = m_pWorld->GetScoreLevelCount();
    try {
        // Room for the address, the fixed parts and two parts of every level.
        RequestText request(URL_CHARS + 160 + 48 * size_t{levels});
        request.Literal(gd->m_wszWebScoringServerUrl);
        request.Literal(u"?action=set_score&login=");
        request.Value(gd->m_wszLogin);
        request.Literal(u"&password=");
        request.Value(gd->m_wszPassword);
        request.Literal(u"&plateforme=");
        request.Value(platform->m_szUpperName);
        request.Literal(u"&jeu=");
        request.Value(gd->m_wszAppName);
        request.Literal(u"&version=");
        request.Number(gd->m_anModeVersion[mode]);
        // The digest depends on the order: all scores first, then all modes. Two timed levels, the
        // second never finished, give "&score1=95&score2=0&mode1=timeattack&mode2=timeattack". A
        // record without times sends 0 for every level.
        for (uint32_t i = 0; i < levels; ++i)
            request.LevelPart(u"score", i + 1, record.m_pLevelTimes ? Seconds(record.m_pLevelTimes[i]) : 0);
        const std::u16string_view kind = mode == MODE_TIMED ? u"timeattack" : u"story";
        for (uint32_t i = 0; i < levels; ++i)
            request.LevelPart(u"mode", i + 1, kind);
        request.Literal(u"&date=");
        // Fixed widths keep the stamp at one length; the time is run together, so 9:05:01 becomes
        // "090501".
        request.Number(record.m_nYear, 4);
        request.Literal(u"-");
        request.Number(record.m_nMonth, 2);
        request.Literal(u"-");
        request.Number(record.m_nDay, 2);
        request.Literal(u"_");
        request.Number(record.m_nHour, 2);
        request.Number(record.m_nMinute, 2);
        request.Number(record.m_nSecond, 2);
        char16_t crc[URL_CRC_CHARS];
        // Has to come before TakeWire, which empties the request: the digest covers the unencoded
        // text. It is appended afterwards, so it does not cover itself.
        ComputeUrlCrc(request.Text(), crc);
        std::u16string wire = request.TakeWire();
        constexpr std::u16string_view CRC_PART = u"&crc=";
        // out may hold an earlier URL with the password. The room reserved covers all three parts,
        // so no append reallocates and leaves a copy behind.
        WipeText(out);
        out.clear();
        out.reserve(wire.size() + CRC_PART.size() + URL_CRC_CHARS);
        out.append(wire).append(CRC_PART).append(crc);
        WipeText(wire);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CWebScoring::SetCrcPrefix(const char16_t* prefix)
{
    // Cleared first, so a refused prefix leaves none set instead of the previous one.
    m_bHasPrefix = false;
    std::fill(std::begin(m_acPrefix), std::end(m_acPrefix), '\0');
    if (!prefix)
        return;
    // Only printable ASCII is taken, which makes the narrowing below lossless. A short prefix
    // fails at its terminator, so nothing behind it is read.
    for (size_t i = 0; i < CRC_PREFIX_CHARS; ++i)
        if (prefix[i] < 0x20 || prefix[i] > 0x7E)
            return;
    // A longer prefix is refused, not cut.
    if (prefix[CRC_PREFIX_CHARS] != 0)
        return;
    for (size_t i = 0; i < CRC_PREFIX_CHARS; ++i)
        m_acPrefix[i] = static_cast<char>(prefix[i]);
    m_bHasPrefix = true;
}

void CWebScoring::ComputeUrlCrc(std::u16string_view text, char16_t out[URL_CRC_CHARS]) const
{
    // Without a prefix the URL ends in a bare "&crc=", and SendNextScore does not send it.
    if (!m_bHasPrefix) {
        out[0] = 0;
        return;
    }
    Md5Hex(std::string_view(m_acPrefix, CRC_PREFIX_CHARS), text, out);
}

ScoreRequest* CWebScoring::FirstRequest() { return reinterpret_cast<ScoreRequest*>(m_listRequests.GetFirst()); }

void CWebScoring::FreeRequests()
{
    // The list holds addresses as plain integers and does not delete what they point to.
    // RemoveCurrent returns the next element, or 0 at the end.
    for (uintptr_t value = m_listRequests.GetFirst(); value != 0;) {
        delete reinterpret_cast<ScoreRequest*>(value);
        value = m_listRequests.RemoveCurrent();
    }
}

RESULT CWebScoring::Send(const std::u16string& url)
{
    const GameData* gd = m_pWorldData->m_pGameData;
    // No address of the service, no request.
    if (!m_pClient || gd->m_wszWebScoringServerUrl[0] == 0)
        return ERR_FAILED;
    // The limit is in bytes on the wire, so the UTF-8 size counts, not the number of units.
    if (Utf8Bytes(url) > MAX_REQUEST_BYTES) {
        Log(m_pWorldData->m_szLogPath, LOG_WEB, u"# CWebScoring: a request too long was not sent\n");
        return ERR_FAILED;
    }
    return m_pClient->Request(url.c_str()) < 0 ? ERR_FAILED : 0;
}
