// The web-score client: the account request and one score request per finished, unsent game,
// sent through the network module's HTTP client, their one-line replies turned into the menu
// dialog's answers, and accepted games marked as sent in their progress records.
//
// What the service receives is its own request text, with every parameter value percent-encoded
// as UTF-8 on the wire (letters and digits pass unchanged); the check value covers the text before
// that encoding. The check value is a compatibility field of the service, not a protection: its
// prefix is a shared constant and MD5 over a secret prefix can be extended by anyone who has seen
// one request. Neither addresses nor replies are logged, since they carry the password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PointerList.h"
#include "core/Result.h"
#include "core/WideString.h"
#include "core/WorldModule.h"

class CNetworkClientHTTP;
struct ProgressRecord;

// Digits of a check value and its terminator.
inline constexpr size_t URL_CRC_CHARS = 33;
inline constexpr size_t CRC_PREFIX_CHARS = 3;
// A longer request is not sent: servers and proxies refuse longer request lines.
inline constexpr size_t MAX_REQUEST_BYTES = 8000;

// The states of the exchange; any but idle counts as busy.
inline constexpr int32_t WEB_STATE_IDLE = 0;
inline constexpr int32_t WEB_STATE_ACCOUNT = 1;
inline constexpr int32_t WEB_STATE_SCORE = 2;

// What the client asks of the game world.
class IWebScoringWorld {
public:
    virtual ~IWebScoringWorld() = default;
    // Levels of the construction: one time each in every record.
    virtual uint32_t GetScoreLevelCount() = 0;
    // Writes the profile file of the record of that slot and mode.
    virtual RESULT SaveProfileSlot(int32_t slot, int32_t mode) = 0;
    // The menu dialog ends its exchange with the server and shows the dialog.
    virtual void ShowWebDialog(int32_t dialog) = 0;
    // The menu dialog sends the scores again, from a fresh queue.
    virtual void SendScores() = 0;
};

// One finished, unsent game: the request as sent, and whose it is. The request holds the
// password, so it is wiped when it goes.
struct ScoreRequest {
    ScoreRequest() = default;
    ~ScoreRequest() { WipeText(m_wszUrl); }
    ScoreRequest(const ScoreRequest&) = delete;
    ScoreRequest& operator=(const ScoreRequest&) = delete;

    std::u16string m_wszUrl;
    uint8_t m_nSlot = 0;
    uint8_t m_nMode = 0;
};

class CWebScoring : public CWorldModule {
public:
    CWebScoring(WorldData* worldData, IWebScoringWorld* world);
    ~CWebScoring() override;
    CWebScoring(const CWebScoring&) = delete;
    CWebScoring& operator=(const CWebScoring&) = delete;

    // The check value's prefix from the external settings, then the HTTP client: ERR_FAILED when
    // the network module gives none.
    RESULT Load() override;
    // The client back to the network module, the queue freed.
    RESULT Unload() override;

    // The client's reply callback: user is the CWebScoring.
    static void OnHttpReply(const char* data, int32_t size, uintptr_t user);
    // The reply to the request last sent, by the state.
    void OnReply(const char* data, int32_t size);

    void ResetState() { m_nState = WEB_STATE_IDLE; }
    bool IsBusy() const { return m_nState != WEB_STATE_IDLE; }
    // The account request; its reply is handled before it returns. ERR_FAILED when nothing could
    // be sent (no server address, a request too long, no connection).
    RESULT SendUser();
    bool HasUnsentScores() const;
    bool HasQueuedScores();
    // The queue rebuilt from the records: story slots 0 to 2, then timed slots 0 to 2.
    RESULT QueueScores();
    // The first queued request; ERR_FAILED as SendUser, and also without a queued request, a
    // valid check-value prefix or a password.
    RESULT SendNextScore();
    // Removes the first request, giving its slot and mode (either may be null): false when the
    // queue is empty.
    bool PopRequest(uint8_t* slot, uint8_t* mode);

    // The score request of the record of that slot and mode as it goes on the wire (without a
    // prefix its check value is empty); false when there is no such record or memory ran out.
    bool BuildScoreURL(int32_t slot, int32_t mode, std::u16string& out) const;
    // Takes exactly 3 ASCII characters; anything else leaves no prefix, and no score request is
    // sent. It is never logged or shown.
    void SetCrcPrefix(const char16_t* prefix);
    bool HasCrcPrefix() const { return m_bHasPrefix; }
    // The check value of a request text: MD5 of the prefix, then of each UTF-16 unit's low byte,
    // as 32 lowercase hexadecimal digits. Empty without a prefix.
    void ComputeUrlCrc(std::u16string_view text, char16_t out[URL_CRC_CHARS]) const;

    CNetworkClientHTTP* m_pClient = nullptr;
    int32_t m_nState = WEB_STATE_IDLE;
    CPointerList m_listRequests; // of ScoreRequest*, owned

private:
    ScoreRequest* FirstRequest();
    void FreeRequests();
    // Sends one request; ERR_FAILED when it was not sent or the client failed.
    RESULT Send(const std::u16string& url);

    IWebScoringWorld* m_pWorld;
    char m_acPrefix[CRC_PREFIX_CHARS] = {};
    bool m_bHasPrefix = false;
};

// MD5 of the bytes, then of the text's units cut to their low bytes, into 32 lowercase hex digits
// and a terminator.
void Md5Hex(std::string_view bytes, std::u16string_view text, char16_t out[URL_CRC_CHARS]);

// The value for a query: UTF-8, with every byte but RFC 3986's unreserved characters as %XX. A
// unit of a broken surrogate pair stands for U+FFFD.
std::u16string PercentEncode(std::u16string_view value);
