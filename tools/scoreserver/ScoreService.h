// A fake score service, for the tests and for trying the score account by hand: it answers the
// game's set_user and set_score requests as the real service does, keeps its accounts in memory,
// checks each score request's check value with its own code, and records what it received.
//
// Accounts: a new login with an e-mail no other login has is made ("1"); a known login with its
// own password is taken back ("2"); a known login with another password is refused ("-1"), as is a
// new login with an e-mail in use ("-2"). Scores: a check value that does not match ("-3"), an
// unknown login ("-1") or a wrong password ("-2") are refused; anything else is kept ("1").
// Anything that is not one of the two requests gets "error".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The check-value prefix the demo's external settings name, and the port the program serves.
inline constexpr const char* DEMO_CRC_PREFIX = "Tq7";
inline constexpr uint16_t DEFAULT_SCORE_PORT = 18080;

struct ScoreServiceEntry {
    std::string m_target;                                      // path and query as sent
    std::vector<std::pair<std::string, std::string>> m_params; // decoded, in order
    bool m_bCrcValid = false;                                  // for set_score only
    std::string m_reply;

    // The first value of that name, empty when there is none.
    std::string Param(std::string_view name) const;
};

class ScoreService {
public:
    explicit ScoreService(std::string prefix = DEMO_CRC_PREFIX);

    // The body that answers a GET of target (path and query) sent to host ("127.0.0.1:18080"),
    // over plain http.
    std::string Answer(std::string_view host, std::string_view target);

    std::vector<ScoreServiceEntry> Received() const;

private:
    struct Account {
        std::string m_password;
        std::string m_email;
    };
    std::string AnswerUser(const ScoreServiceEntry& entry);
    std::string AnswerScore(ScoreServiceEntry& entry, std::string_view host, std::string_view path);

    std::string m_prefix;
    mutable std::mutex m_mutex;
    std::map<std::string, Account> m_accounts;
    std::vector<ScoreServiceEntry> m_received;
};

// The name=value pairs of a query, percent-decoded ('+' stays a '+'); false at a broken escape.
bool DecodeQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& params);

// The check value the game computes: MD5 of the prefix and of the request text before "&crc=",
// each UTF-16 unit of that text cut to its low byte, in lowercase hexadecimal. The text is given
// as UTF-8.
std::string ScoreCheckValue(std::string_view prefix, std::string_view textUtf8);
