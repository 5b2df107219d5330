// The fake score service the game's tests and the demo talk to: its accounts, its check of the
// check value (expected values computed with Python's hashlib), and what it records.
#include "tools/scoreserver/ScoreService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* HOST = "127.0.0.1:18080";
// Ends at an empty crc, so a row can append the check value it sends. On its own it is a score
// without one.
const std::string SCORE =
    "/score.php?action=set_score&login=ann&password=a%20b&plateforme=WIN32&jeu=Tarvimond"
    "&version=1&score1=5&mode1=story&date=2026-01-02_030405&crc=";
constexpr const char* GOOD_CRC = "1961c0f8014636d40fcb456316ab6e5b";

std::string User(const std::string& login, const std::string& password, const std::string& email)
{
    return "/score.php?action=set_user&login=" + login + "&password=" + password + "&email=" + email;
}

TEST(ScoreServiceTest, AnswersAsTheServiceDoes)
{
    // One service answers the rows in turn, so their order matters: the same score gets -1 before
    // ann's account exists and 1 after it. The e-mail stored for ann is also what makes bob's
    // account fail with -2.
    ScoreService service;
    struct Case {
        const char* name;
        std::string target;
        std::string reply;
    } const cases[] = {
        {"a score of no account", SCORE + GOOD_CRC, "-1"},
        {"a new account", User("ann", "a%20b", "ann%2B1%40example.org"), "1"},
        {"the same account again", User("ann", "a%20b", "other%40example.org"), "2"},
        {"a known login, another password", User("ann", "zz", "ann%40example.org"), "-1"},
        {"a new login, an e-mail in use", User("bob", "pw", "ann%2B1%40example.org"), "-2"},
        {"an account without an e-mail", User("cid", "pw", ""), "error"},
        {"a score", SCORE + GOOD_CRC, "1"},
        {"a score with a check value in capitals", SCORE + "1961C0F8014636D40FCB456316AB6E5B", "-3"},
        {"a score with a changed time",
         "/score.php?action=set_score&login=ann&password=a%20b&plateforme=WIN32"
         "&jeu=Tarvimond&version=1&score1=4&mode1=story&date=2026-01-02_030405&crc=" +
             std::string(GOOD_CRC),
         "-3"},
        {"a score without a check value", SCORE, "-3"},
        {"a score under another address", "/other.php" + SCORE.substr(10) + GOOD_CRC, "-3"},
        {"a broken escape", User("ann", "a%2", "x"), "error"},
        {"another action", "/score.php?action=get_scores", "error"},
        {"no query", "/score.php", "error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.Answer(HOST, c.target), c.reply) << c.name;

    const std::vector<ScoreServiceEntry> received = service.Received();
    // Each request is recorded, refused and unreadable ones too, so an index into received is the
    // row's index in the table, counted from 0.
    ASSERT_EQ(received.size(), std::size(cases));
    // Param gives the decoded value, with %2B as a plus and %40 as an at sign, while m_target
    // keeps the escapes as they were sent.
    EXPECT_EQ(received[1].Param("email"), "ann+1@example.org");
    EXPECT_EQ(received[6].Param("password"), "a b");
    EXPECT_TRUE(received[6].m_bCrcValid);
    EXPECT_FALSE(received[7].m_bCrcValid);
    EXPECT_EQ(received[6].m_target, SCORE + GOOD_CRC);
}

// The address goes in decoded, with a plain space in the password, and the two UTF-8 bytes of
// U+0161 count as one unit.
TEST(ScoreServiceTest, TheCheckValueCoversTheLowByteOfEachUnit)
{
    // U+0161 is one UTF-16 unit whose low byte is 0x61.
    EXPECT_EQ(ScoreCheckValue("Tq7",
                              "http://127.0.0.1:18080/score.php?action=set_score&login=ann&password=a b"
                              "&plateforme=WIN32&jeu=\xC5\xA1&version=1&date=2026-01-02_030405"),
              "90c33adf7dc5048cad21fff11831e05d");
    std::vector<std::pair<std::string, std::string>> params;
    // %41 becomes A, a plus stays a plus, a name without an equals sign gets an empty value, and a
    // value without a name is kept.
    EXPECT_TRUE(DecodeQuery("a=%41+&b&=c", params));
    EXPECT_EQ(params, (std::vector<std::pair<std::string, std::string>>{{"a", "A+"}, {"b", ""}, {"", "c"}}));
    // An escape needs two hex digits: one cut short or with other letters fails the call.
    EXPECT_FALSE(DecodeQuery("a=%4", params));
    EXPECT_FALSE(DecodeQuery("a=%zz", params));
}

} // namespace
