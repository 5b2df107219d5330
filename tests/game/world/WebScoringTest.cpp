// The score client over a fake HTTP client and a fake world: the requests as the service reads
// them and as they go on the wire, the check value, the replies and what they change, the queue.
// The expected check values were computed with Python's hashlib when these cases were written.
#include "game/world/WebScoring.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GameData.h"
#include "core/WideString.h"
#include "core/World.h"
#include "engine/network/NetworkEngine.h"
#include "platform/win32/WideChar.h"
#include "tests/support/RecordingEngine.h"
#include "ui/screens/MenuDialog.h"

namespace {

constexpr const char16_t* SERVER = u"http://scores.example/score.php";

// Hands each request's reply to the callback at once, as the real client does before Request
// returns; or fails; or completes without a reply.
class FakeHttpClient : public CNetworkClientHTTP {
public:
    using CNetworkClientHTTP::CNetworkClientHTTP;
    RESULT Request(const char16_t* url) override
    {
        // The address is noted before the outcome is chosen, so m_urls also holds a request that
        // then fails. An empty m_urls therefore proves that the client was never asked at all.
        m_urls.emplace_back(url);
        if (m_bFail)
            return ERR_FAILED;
        // The callback runs inside Request, so inside SendUser or SendNextScore, and a test can
        // check the effects of a reply as soon as the send returns. Without m_reply the request
        // still returns 0, which is how a reply that never comes is played.
        if (m_reply && m_pfnReply)
            m_pfnReply(m_reply->data(), static_cast<int32_t>(m_reply->size()), m_pReplyUser);
        return 0;
    }
    std::vector<std::u16string> m_urls;
    // No value means no callback at all, while an empty string is a reply of length 0, which the
    // client reports as a connection error.
    std::optional<std::string> m_reply;
    bool m_bFail = false;
};

class FakeNetwork : public CNetworkEngine {
public:
    using CNetworkEngine::CNetworkEngine;
    // Hands out the one client held by value here, so tests can look at it through m_network. The
    // callback and its user value are put where Request later takes them from.
    CNetworkClientHTTP* CreateClientHTTP(HttpReplyFn callback, uintptr_t user) override
    {
        m_client.m_pfnReply = callback;
        m_client.m_pReplyUser = user;
        return &m_client;
    }
    RESULT DestroyClientHTTP(CNetworkClientHTTP* client) override
    {
        // Counts only when the client given back is the one handed out. Nothing is deleted, as the
        // client is a member of this object.
        m_nDestroyed += client == &m_client;
        return 0;
    }
    FakeHttpClient m_client{nullptr};
    int m_nDestroyed = 0;
};

// Notes what the score client asks of the world and does none of it. SendScores in particular
// sends nothing further, so the games still queued at that moment stay there to be counted.
class FakeScoreWorld : public IWebScoringWorld {
public:
    uint32_t GetScoreLevelCount() override { return m_nLevels; }
    RESULT SaveProfileSlot(int32_t slot, int32_t mode) override
    {
        // The pair is slot first, then mode, the reverse of the index order of
        // m_aProfiles[mode][slot].
        m_saves.emplace_back(slot, mode);
        return 0;
    }
    void ShowWebDialog(int32_t dialog) override { m_dialogs.push_back(dialog); }
    void SendScores() override { ++m_nSendScores; }

    // How many scoreN and modeN fields a score request carries.
    uint32_t m_nLevels = 3;
    std::vector<std::pair<int32_t, int32_t>> m_saves;
    std::vector<int32_t> m_dialogs;
    int m_nSendScores = 0;
};

// The arguments run from the smallest unit up: Time(45.0f, 2, 1) is 1 hour, 2 minutes and 45
// ticks.
PlayTime Time(float ticks, uint8_t minutes = 0, uint8_t hours = 0) { return PlayTime{ticks, minutes, hours}; }

class WebScoringTest : public ::testing::Test {
protected:
    WebScoringTest()
    {
        WorldData* wd = m_world.Data();
        wd->m_pGameData = &m_game;
        // The network has to be in place before Load below, which takes its HTTP client from it
        // and fails without one.
        wd->m_pWorld->m_pNetworkEngine = &m_network;
        // The vectors get their full size before their data pointers go into the records, since
        // growing them later would leave those pointers dangling. 1000 entries cover the 400
        // levels of the longest request built here.
        for (auto& mode : m_times)
            for (auto& slot : mode)
                slot.assign(1000, PLAY_TIME_NEVER);
        for (int mode = 0; mode < MODE_COUNT; ++mode)
            for (int slot = 0; slot < PROFILE_SLOTS; ++slot)
                m_game.m_aProfiles[mode][slot].m_pLevelTimes = m_times[mode][slot].data();
        StrCopyW(m_game.m_wszWebScoringServerUrl, URL_CHARS, SERVER);
        StrCopyW(m_game.m_wszLogin, LOGIN_CHARS, u"player1");
        StrCopyW(m_game.m_wszPassword, LOGIN_CHARS, u"secret42");
        StrCopyW(m_game.m_wszEmail, EMAIL_CHARS, u"p1@example.org");
        StrCopyW(m_game.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        m_game.m_anModeVersion[MODE_NORMAL] = 3;
        m_game.m_anModeVersion[MODE_TIMED] = 5;
        EXPECT_EQ(m_scoring.Load(), 0);
        // Score requests need a prefix of exactly three characters for their check value; the
        // expected check values in these tests hold for this prefix only.
        m_scoring.SetCrcPrefix(u"k9Z");
    }
    ~WebScoringTest() override
    {
        m_scoring.Unload();
        // m_network is declared after m_world and so is destroyed before it; cleared here, the
        // world is not left with a pointer to a dead object.
        m_world.Data()->m_pWorld->m_pNetworkEngine = nullptr;
    }

    ProgressRecord& Record(int mode, int slot) { return m_game.m_aProfiles[mode][slot]; }
    // A finished game of that record, with its date.
    ProgressRecord& Finish(int mode, int slot)
    {
        // Only the flags and the date are set: the level times stay as they were, and so does
        // m_bScoreSent. The month, day and time have one digit each, so the expected date
        // 2026-03-07_090504 also shows the padding with zeros. The reference returned lets a test
        // change fields afterwards.
        ProgressRecord& record = Record(mode, slot);
        record.m_bStarted = record.m_bFinished = 1;
        record.m_nYear = 2026;
        record.m_nMonth = 3;
        record.m_nDay = 7;
        record.m_nHour = 9;
        record.m_nMinute = 5;
        record.m_nSecond = 4;
        return record;
    }
    std::vector<std::pair<uint8_t, uint8_t>> Queue()
    {
        std::vector<std::pair<uint8_t, uint8_t>> queue;
        // Walks the list without taking anything out, so the queue can be looked at in the middle
        // of a test. Each value is the address of a ScoreRequest, and 0 ends the walk.
        for (uintptr_t value = m_scoring.m_listRequests.GetFirst(); value; value = m_scoring.m_listRequests.GetNext()) {
            const auto* request = reinterpret_cast<const ScoreRequest*>(value);
            queue.emplace_back(request->m_nSlot, request->m_nMode);
        }
        return queue;
    }
    FakeHttpClient& Client() { return m_network.m_client; }

    CRecordingWorld m_world;
    GameData m_game{};
    std::vector<PlayTime> m_times[MODE_COUNT][PROFILE_SLOTS];
    FakeNetwork m_network{nullptr};
    FakeScoreWorld m_fake;
    // Declared last because it is built from the members above, and so it is also the first to be
    // destroyed.
    CWebScoring m_scoring{m_world.Data(), &m_fake};
};

std::u16string Crc(std::string_view bytes, std::u16string_view text)
{
    char16_t out[URL_CRC_CHARS];
    Md5Hex(bytes, text, out);
    return out;
}

TEST(WebScoringMd5, KnownDigestsOverThePrefixAndTheLowBytesOfTheText)
{
    struct Case {
        std::string_view bytes;
        std::u16string_view text;
        std::u16string digest;
    } const cases[] = {
        {"", u"", u"d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", u"", u"900150983cd24fb0d6963f7d28e17f72"},
        {"ab", u"c", u"900150983cd24fb0d6963f7d28e17f72"},
        // U+0161 counts as its low byte, 'a'.
        {"", u"\u0161bc", u"900150983cd24fb0d6963f7d28e17f72"},
        {"", u"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
    };
    // The digest of "abc" comes out the same whether all of it is in the bytes or "c" is in the
    // text: both parts are hashed as one run of bytes, with no separator between them.
    for (const Case& c : cases)
        EXPECT_EQ(Crc(c.bytes, c.text), c.digest) << Utf16ToUtf8(std::u16string(c.text));
    // Longer than one narrowing chunk: the same as over the bytes at once.
    const std::u16string longText(1000, u'x');
    EXPECT_EQ(Crc("", longText), Crc(std::string(1000, 'x'), u""));
}

TEST_F(WebScoringTest, GoldenScoreRequests)
{
    ProgressRecord& story = Finish(MODE_NORMAL, 0);
    story.m_pLevelTimes[0] = Time(45.0f, 2, 1); // 1 h 2 min 45 ticks: 3721 s
    // A time of zero is sent as 0, just as a level never played is.
    story.m_pLevelTimes[1] = Time(0.0f);
    // 30 ticks make a second and the rest is dropped, not rounded: 59 / 30 = 1.97 is sent as 1,
    // and the 45 ticks of level 0 add 1 to its 3720 seconds.
    story.m_pLevelTimes[2] = Time(59.0f);
    // The slot only picks the record and does not appear in the address. The mode decides the
    // version sent, 5 here against 3 for the story, and the word repeated in the modeN fields.
    ProgressRecord& timed = Finish(MODE_TIMED, 2);
    timed.m_pLevelTimes[0] = PLAY_TIME_NEVER; // sent as 0
    timed.m_pLevelTimes[1] = Time(30.0f, 1);
    // 1799.5 / 30 = 59.98, sent as 59: half a tick short of a minute does not count as one.
    timed.m_pLevelTimes[2] = Time(1799.5f);
    timed.m_nYear = 2025;
    timed.m_nMonth = 12;
    timed.m_nDay = 31;
    timed.m_nHour = 23;
    timed.m_nMinute = 59;
    timed.m_nSecond = 58;

    struct Case {
        int slot;
        int mode;
        std::u16string url;
    } const cases[] = {
        {0, MODE_NORMAL,
         u"http://scores.example/score.php?action=set_score&login=player1&password=secret42&plateforme=WIN32"
         u"&jeu=Tarvimond&version=3&score1=3721&score2=0&score3=1&mode1=story&mode2=story&mode3=story"
         u"&date=2026-03-07_090504&crc=ea29ecdf56896fee4be6a7ae97ecc0a0"},
        {2, MODE_TIMED,
         u"http://scores.example/score.php?action=set_score&login=player1&password=secret42&plateforme=WIN32"
         u"&jeu=Tarvimond&version=5&score1=0&score2=61&score3=59&mode1=timeattack&mode2=timeattack"
         u"&mode3=timeattack&date=2025-12-31_235958&crc=385f65f0b121fd277a0aff7701b36478"},
    };
    for (const Case& c : cases) {
        std::u16string url;
        // BuildScoreURL takes slot and mode directly and needs nothing queued, so the text can be
        // checked without sending it.
        ASSERT_TRUE(m_scoring.BuildScoreURL(c.slot, c.mode, url));
        EXPECT_EQ(Utf16ToUtf8(url), Utf16ToUtf8(c.url));
    }
}

TEST_F(WebScoringTest, ValuesArePercentEncodedOnTheWireAndCheckedUnencoded)
{
    // As a crafted options file could give them.
    StrCopyW(m_game.m_wszLogin, LOGIN_CHARS, u"a&b=c");
    // The space has to go out as %20 and not as a plus sign. The times and the date equal those of
    // the golden story request, so the different check value comes from the login and password
    // alone.
    StrCopyW(m_game.m_wszPassword, LOGIN_CHARS, u"p w");
    // The e-mail address is part of the account request only, where its plus sign becomes %2B.
    StrCopyW(m_game.m_wszEmail, EMAIL_CHARS, u"x+y@z.org");
    ProgressRecord& story = Finish(MODE_NORMAL, 0);
    story.m_pLevelTimes[0] = Time(45.0f, 2, 1);
    story.m_pLevelTimes[1] = Time(0.0f);
    story.m_pLevelTimes[2] = Time(59.0f);

    std::u16string url;
    ASSERT_TRUE(m_scoring.BuildScoreURL(0, MODE_NORMAL, url));
    EXPECT_EQ(Utf16ToUtf8(url),
              "http://scores.example/score.php?action=set_score&login=a%26b%3Dc&password=p%20w&plateforme=WIN32"
              "&jeu=Tarvimond&version=3&score1=3721&score2=0&score3=1&mode1=story&mode2=story&mode3=story"
              "&date=2026-03-07_090504&crc=1cba76b6ced6b58c3072b03ecf0da8e5");

    Client().m_reply = "1";
    EXPECT_EQ(m_scoring.SendUser(), 0);
    ASSERT_EQ(Client().m_urls.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(Client().m_urls[0]),
              "http://scores.example/score.php?action=set_user&login=a%26b%3Dc&password=p%20w&email=x%2By%40z.org");

    // Letters, digits and - . _ ~ stay as they are; anything else is turned into UTF-8 and each
    // byte written as % and two capital hex digits. U+20AC gives three bytes, and the surrogate
    // pair of U+1F600 is joined into one character of four. Half a pair becomes U+FFFD, EF BF BD,
    // and the letter after it is kept.
    struct Case {
        std::u16string value;
        std::string wire;
    } const cases[] = {
        {u"AZaz09-._~", "AZaz09-._~"},
        {u"é", "%C3%A9"},
        {u"\u20AC", "%E2%82%AC"},
        {u"\U0001F600", "%F0%9F%98%80"},
        {std::u16string(1, char16_t(0xD800)) + u"a", "%EF%BF%BDa"}, // a broken pair
        {u"/?#%", "%2F%3F%23%25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16ToUtf8(PercentEncode(c.value)), c.wire);
}

TEST_F(WebScoringTest, RepliesMapToDialogsAndRecords)
{
    enum Sent { ACCOUNT, SCORE };
    // A reply counts only when the whole body matches: "1" is accepted, while "1\n" and "11" are
    // connection errors. Any reply takes its game off the queue, refused or unreadable ones
    // included, but only an accepted game is marked sent and saved. With games left after an
    // accepted one, no dialog is shown and the world is asked to send again.
    struct Case {
        Sent sent;
        std::string body;
        int queued;           // finished games queued before the score request
        int dialog;           // -1: none
        bool registered;      // the account
        bool accepted;        // the first game marked sent and saved
        bool sendScoresAgain; // the menu dialog sends the rest
        size_t queueAfter;
    } const cases[] = {
        {ACCOUNT, "1", 0, DIALOG_ACCOUNT_ACCEPTED, true, false, false, 0},
        {ACCOUNT, "2", 0, DIALOG_ACCOUNT_ACCEPTED + 1, true, false, false, 0},
        {ACCOUNT, "-1", 0, DIALOG_LOGIN_REFUSED, false, false, false, 0},
        {ACCOUNT, "-2", 0, DIALOG_EMAIL_REFUSED, false, false, false, 0},
        {ACCOUNT, "x", 0, DIALOG_CONNECTION_ERROR, false, false, false, 0},
        {ACCOUNT, "1\n", 0, DIALOG_CONNECTION_ERROR, false, false, false, 0},
        {ACCOUNT, "", 0, DIALOG_CONNECTION_ERROR, false, false, false, 0},
        {SCORE, "1", 1, DIALOG_SCORES_SENT, false, true, false, 0},
        {SCORE, "2", 1, DIALOG_SCORES_SENT, false, true, false, 0},
        {SCORE, "2", 2, -1, false, true, true, 1},
        {SCORE, "-1", 2, DIALOG_SCORES_REFUSED, false, false, false, 1},
        {SCORE, "-2", 1, DIALOG_SCORES_REFUSED, false, false, false, 0},
        {SCORE, "-3", 1, DIALOG_SCORES_REFUSED, false, false, false, 0},
        {SCORE, "1\n", 1, DIALOG_CONNECTION_ERROR, false, false, false, 0},
        {SCORE, "", 1, DIALOG_CONNECTION_ERROR, false, false, false, 0},
        {SCORE, "11", 1, DIALOG_CONNECTION_ERROR, false, false, false, 0},
        {SCORE, "<html>404</html>", 1, DIALOG_CONNECTION_ERROR, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.sent == ACCOUNT ? "account " : "score ") + c.body + " with " + std::to_string(c.queued));
        m_game.m_bAccountRegistered = 0;
        // Both flags are cleared in all records, or a game accepted in an earlier row would not be
        // queued again.
        for (auto& mode : m_game.m_aProfiles)
            for (ProgressRecord& record : mode)
                record.m_bFinished = record.m_bScoreSent = 0;
        // Assigned over rather than replaced, as m_scoring keeps the address of this object.
        m_fake = FakeScoreWorld{};
        Client().m_urls.clear();
        Client().m_reply = c.body;
        // Story slot 1 has to go before time attack slot 0: the queue is ordered by mode first,
        // then by slot.
        if (c.queued > 0)
            Finish(MODE_NORMAL, 1);
        if (c.queued > 1)
            Finish(MODE_TIMED, 0);
        // The row before left the state at account or score, as a reply does not reset it.
        m_scoring.ResetState();
        // For the account rows this gives an empty queue and still returns 0. It also drops a game
        // that the row before left queued, so rows do not add up.
        ASSERT_EQ(m_scoring.QueueScores(), 0);

        if (c.sent == ACCOUNT) {
            EXPECT_EQ(m_scoring.SendUser(), 0);
            EXPECT_EQ(m_scoring.m_nState, WEB_STATE_ACCOUNT);
        } else {
            // One call sends one game, which is why the second game is still unsent in every row.
            EXPECT_EQ(m_scoring.SendNextScore(), 0);
            EXPECT_EQ(m_scoring.m_nState, WEB_STATE_SCORE); // only the menu dialog resets it
        }
        EXPECT_EQ(m_fake.m_dialogs, c.dialog < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.dialog});
        EXPECT_EQ(m_game.m_bAccountRegistered, c.registered ? 1 : 0);
        EXPECT_EQ(Record(MODE_NORMAL, 1).m_bScoreSent, c.accepted ? 1 : 0);
        using Saves = std::vector<std::pair<int32_t, int32_t>>;
        EXPECT_EQ(m_fake.m_saves, (c.accepted ? Saves{{1, MODE_NORMAL}} : Saves{}));
        EXPECT_EQ(m_fake.m_nSendScores, c.sendScoresAgain ? 1 : 0);
        EXPECT_EQ(Queue().size(), c.queueAfter);
        EXPECT_EQ(Record(MODE_TIMED, 0).m_bScoreSent, 0);
    }
}

TEST_F(WebScoringTest, ARefusedOrLostGameIsQueuedAgainAndAnAcceptedOneNever)
{
    Finish(MODE_NORMAL, 0);
    Client().m_reply = "-3";
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_EQ(m_scoring.SendNextScore(), 0);
    // The two questions look at different things: the queue lost the game when the reply came,
    // while the record still says finished and not sent. QueueScores builds the queue from the
    // records, so the game comes back.
    EXPECT_FALSE(m_scoring.HasQueuedScores());
    EXPECT_TRUE(m_scoring.HasUnsentScores());

    Client().m_reply = "1";
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_EQ(Queue().size(), 1u);
    // The state is still that of the refused request here, and the next one goes out without a
    // ResetState in between.
    EXPECT_EQ(m_scoring.SendNextScore(), 0);
    EXPECT_FALSE(m_scoring.HasUnsentScores());
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_FALSE(m_scoring.HasQueuedScores());
}

TEST_F(WebScoringTest, QueueHoldsFinishedUnsentGamesStoryFirst)
{
    EXPECT_FALSE(m_scoring.HasUnsentScores());
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_TRUE(Queue().empty());
    // Queueing nothing succeeds, but sending from an empty queue fails without reaching the client
    // and leaves the state idle.
    EXPECT_EQ(m_scoring.SendNextScore(), ERR_FAILED);
    EXPECT_TRUE(Client().m_urls.empty());
    EXPECT_FALSE(m_scoring.IsBusy());

    // Finished before the story game, so that the expected order can only come from the modes and
    // not from the order of finishing.
    Finish(MODE_TIMED, 2);
    Finish(MODE_NORMAL, 0);
    Finish(MODE_NORMAL, 1).m_bScoreSent = 1; // sent already
    Record(MODE_TIMED, 0).m_bStarted = 1;    // not finished
    EXPECT_TRUE(m_scoring.HasUnsentScores());
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_EQ(Queue(), (std::vector<std::pair<uint8_t, uint8_t>>{{0, MODE_NORMAL}, {2, MODE_TIMED}}));
    // Queued again, it is the same queue, not a longer one.
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_EQ(Queue().size(), 2u);

    // 9 is neither of the queued slots, 0 and 2, so a value that PopRequest left unwritten would
    // show.
    uint8_t slot = 9;
    uint8_t mode = 9;
    EXPECT_TRUE(m_scoring.PopRequest(&slot, &mode));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(mode, MODE_NORMAL);
    // Null pointers are allowed: the entry is taken off and its values dropped, which the failing
    // third call confirms.
    EXPECT_TRUE(m_scoring.PopRequest(nullptr, nullptr));
    EXPECT_FALSE(m_scoring.PopRequest(&slot, &mode));
}

TEST_F(WebScoringTest, NothingIsSentWithoutAnAddressAPrefixOrRoom)
{
    Finish(MODE_NORMAL, 0);
    Client().m_reply = "1";

    // No address of the service.
    m_game.m_wszWebScoringServerUrl[0] = 0;
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_EQ(m_scoring.SendUser(), ERR_FAILED);
    // The account and the score both need the address, and without it neither reaches the client
    // nor makes it busy.
    EXPECT_EQ(m_scoring.SendNextScore(), ERR_FAILED);
    EXPECT_TRUE(Client().m_urls.empty());
    EXPECT_FALSE(m_scoring.IsBusy());
    StrCopyW(m_game.m_wszWebScoringServerUrl, URL_CHARS, SERVER);

    // A prefix that is not exactly 3 ASCII characters: no score request, the account still goes.
    for (const char16_t* prefix : {u"", u"ab", u"abcd", u"\u00e9ab", u"a\tb"}) {
        m_scoring.SetCrcPrefix(prefix);
        // Length alone is not enough: "a\tb" has three ASCII characters and is refused for its
        // control character, and the prefix with U+00E9 for a character beyond ASCII.
        EXPECT_FALSE(m_scoring.HasCrcPrefix());
        ASSERT_EQ(m_scoring.QueueScores(), 0);
        // Queued, so that the menu dialog reports the failure rather than nothing to send.
        EXPECT_TRUE(m_scoring.HasQueuedScores());
        EXPECT_EQ(m_scoring.SendNextScore(), ERR_FAILED);
        EXPECT_FALSE(m_scoring.IsBusy());
    }
    // Holds for all the sends so far, the ones without an address and those of each prefix.
    EXPECT_TRUE(Client().m_urls.empty());
    EXPECT_EQ(m_scoring.SendUser(), 0);
    EXPECT_EQ(Client().m_urls.size(), 1u);
    m_scoring.ResetState();
    m_scoring.SetCrcPrefix(u"k9Z");
    EXPECT_TRUE(m_scoring.HasCrcPrefix());

    // A failed connection leaves the state idle; a request whose reply never came, busy.
    Client().m_urls.clear();
    // The account request above was answered and showed its dialog, which must not count in the
    // check for none below.
    m_fake.m_dialogs.clear();
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    Client().m_bFail = true;
    // The game stays queued when the connection fails, so the next send needs no new QueueScores.
    EXPECT_EQ(m_scoring.SendNextScore(), ERR_FAILED);
    EXPECT_FALSE(m_scoring.IsBusy());
    Client().m_bFail = false;
    Client().m_reply.reset();
    EXPECT_EQ(m_scoring.SendNextScore(), 0);
    EXPECT_TRUE(m_scoring.IsBusy());
    EXPECT_TRUE(m_fake.m_dialogs.empty());
    // A game leaves the queue when its reply arrives, not when it is sent, so this one is still
    // there.
    EXPECT_EQ(Queue().size(), 1u);
    m_scoring.ResetState();

    // Above 8,000 bytes a request is not sent, and never cut short.
    Client().m_urls.clear();
    Client().m_reply = "1";
    for (const uint32_t levels : {100u, 400u}) {
        // The level count is asked of the world when a request is built, so it can change after
        // Load.
        m_fake.m_nLevels = levels;
        ASSERT_EQ(m_scoring.QueueScores(), 0);
        std::u16string url;
        // Building has no limit of its own. The scoreN and modeN fields alone come to about 2,300
        // characters for 100 levels and 9,700 for 400, and both calls return true.
        ASSERT_TRUE(m_scoring.BuildScoreURL(0, MODE_NORMAL, url));
        EXPECT_EQ(m_scoring.SendNextScore(), url.size() <= MAX_REQUEST_BYTES ? 0 : ERR_FAILED) << levels;
    }
    ASSERT_EQ(Client().m_urls.size(), 1u);
    // All the scores come before the first mode, so the last score is followed directly by mode1.
    EXPECT_NE(Client().m_urls[0].find(u"&score100=0&mode1=story"), std::u16string::npos);
    // The check value closes the address: 5 characters of "&crc=" and then 32 hex digits.
    EXPECT_EQ(Client().m_urls[0].find(u"&crc="), Client().m_urls[0].size() - 5 - 32);
}

// A password that could not be unsealed leaves the account without one: a score would only be
// refused, and the game stays queued and unsent.
TEST_F(WebScoringTest, NoScoreRequestGoesWithoutAPassword)
{
    Finish(MODE_NORMAL, 0);
    Client().m_reply = "1";
    m_game.m_wszPassword[0] = 0;
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_TRUE(m_scoring.HasQueuedScores());
    EXPECT_EQ(m_scoring.SendNextScore(), ERR_FAILED);
    EXPECT_TRUE(Client().m_urls.empty());
    EXPECT_FALSE(m_scoring.IsBusy());
    EXPECT_EQ(Record(MODE_NORMAL, 0).m_bScoreSent, 0);
    EXPECT_TRUE(m_scoring.HasUnsentScores());

    // Typed again, it goes.
    StrCopyW(m_game.m_wszPassword, LOGIN_CHARS, u"secret42");
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_EQ(m_scoring.SendNextScore(), 0);
    ASSERT_EQ(Client().m_urls.size(), 1u);
    // The closing & makes sure that the value ends there and is not just the start of a longer
    // one.
    EXPECT_NE(Client().m_urls[0].find(u"&password=secret42&"), std::u16string::npos);
    EXPECT_EQ(Record(MODE_NORMAL, 0).m_bScoreSent, 1);
}

TEST_F(WebScoringTest, LoadAndUnloadTakeAndGiveBackTheClient)
{
    EXPECT_EQ(m_scoring.m_pClient, &Client());
    // The user value is the address of the score client itself, by which the reply callback can
    // find its object.
    EXPECT_EQ(Client().m_pReplyUser, reinterpret_cast<uintptr_t>(&m_scoring));
    Finish(MODE_NORMAL, 0);
    ASSERT_EQ(m_scoring.QueueScores(), 0);
    EXPECT_EQ(m_scoring.Unload(), 0);
    EXPECT_EQ(m_network.m_nDestroyed, 1);
    EXPECT_EQ(m_scoring.m_pClient, nullptr);
    // Unload empties the queue as well as giving back the client, so no request is carried over to
    // the next Load.
    EXPECT_FALSE(m_scoring.HasQueuedScores());
    EXPECT_EQ(m_scoring.SendUser(), ERR_FAILED);

    // Without a network module there is no client.
    m_world.Data()->m_pWorld->m_pNetworkEngine = nullptr;
    EXPECT_EQ(m_scoring.Load(), ERR_FAILED);
    m_world.Data()->m_pWorld->m_pNetworkEngine = &m_network;
    // Load works again after an Unload, and it leaves the fixture's destructor a loaded client to
    // give back.
    EXPECT_EQ(m_scoring.Load(), 0);
}

} // namespace
