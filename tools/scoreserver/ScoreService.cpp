/*
 * Plays the score service in memory: a request target is split and percent-decoded into
 * parameters, then its action picks the account or the score handling, and the short reply is
 * stored with the request. Score requests are accepted only if an MD5 value recomputed from the
 * prefix, host, path and parameters equals the one sent. Accounts and the record of requests share
 * one mutex, which Answer holds while its private helpers work.
 */
#include "tools/scoreserver/ScoreService.h"

#include <md5.h>

#include <cstdio>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%41" becomes 4 * 16 + 1 = 65, the letter A. An escape cut short, such as "%4" at the end, gives
// -1 for the absent digit and fails; out then holds only what came before it.
bool Decode(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// The low bytes of the UTF-16 units of UTF-8 text; a byte that starts no valid sequence stands
// for itself.
std::string LowBytesOfUnits(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence; 0 marks a byte that cannot start one,
        // such as a stray continuation byte.
        size_t length = byte < 0x80             ? 1
                        : (byte & 0xE0) == 0xC0 ? 2
                        : (byte & 0xF0) == 0xE0 ? 3
                        : (byte & 0xF8) == 0xF0 ? 4
                                                : 0;
        // Keeps the payload bits of the lead byte; each continuation byte then adds six. For C5 82
        // that is 5 * 64 + 2 = 0x142, which leaves the low byte 0x42.
        uint32_t c = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Only the first byte of a broken sequence is copied. The scan resumes at the very next
        // byte, which may itself start a valid character.
        if (!valid) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // Characters from 0x10000 up take two UTF-16 units and so give two bytes. U+1F600 is the
        // pair D83D DE00, which leaves 3D and 00.
        if (c >= 0x10000) {
            out += static_cast<char>((0xD800 + ((c - 0x10000) >> 10)) & 0xFF);
            out += static_cast<char>((0xDC00 + ((c - 0x10000) & 0x3FF)) & 0xFF);
        } else {
            out += static_cast<char>(c & 0xFF);
        }
        i += length;
    }
    return out;
}

} // namespace

// A parameter sent with an empty value looks the same as one not sent; AnswerUser refuses both.
std::string ScoreServiceEntry::Param(std::string_view name) const
{
    for (const auto& [key, value] : m_params)
        if (key == name)
            return value;
    return {};
}

// Splits at '&' and '=' before decoding, so an escaped %26 or %3D inside a value stays part of it.
// "a=1&&b" gives a with "1", an empty name with an empty value, and b with an empty value; a
// trailing '&' adds nothing. On false, params keeps the pairs decoded so far.
bool DecodeQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& params)
{
    params.clear();
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view part = query.substr(0, end);
        const size_t equals = part.find('=');
        std::string name;
        std::string value;
        if (!Decode(part.substr(0, equals), name) ||
            !Decode(equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1), value))
            return false;
        params.emplace_back(std::move(name), std::move(value));
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return true;
}

// The prefix is hashed byte for byte; only the text is narrowed first.
std::string ScoreCheckValue(std::string_view prefix, std::string_view textUtf8)
{
    const std::string narrowed = LowBytesOfUnits(textUtf8);
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
    MD5Update(&context, reinterpret_cast<const uint8_t*>(narrowed.data()), narrowed.size());
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    std::string hex;
    for (const uint8_t byte : digest) {
        // Two digits and the terminating zero. The zero padding keeps byte 10 as "0a", so the 16
        // digest bytes always make 32 characters.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

ScoreService::ScoreService(std::string prefix) : m_prefix(std::move(prefix)) {}

// Returns a copy made under the lock, so the caller can read it while later requests are added.
std::vector<ScoreServiceEntry> ScoreService::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::string ScoreService::Answer(std::string_view host, std::string_view target)
{
    ScoreServiceEntry entry;
    entry.m_target = std::string(target);
    const size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const bool decoded = question != std::string_view::npos && DecodeQuery(target.substr(question + 1), entry.m_params);

    // Decoding touched only local data, so the lock starts here. It is held through AnswerUser and
    // AnswerScore, which use m_accounts without locking and must not lock m_mutex themselves:
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    // A query that failed to decode can still have left an action among the parameters, which is
    // why decoded is tested along with it.
    const std::string action = entry.Param("action");
    if (decoded && action == "set_user")
        entry.m_reply = AnswerUser(entry);
    else if (decoded && action == "set_score")
        entry.m_reply = AnswerScore(entry, host, path);
    else
        entry.m_reply = "error";
    // Stored whatever the reply was, "error" included.
    m_received.push_back(entry);
    return entry.m_reply;
}

std::string ScoreService::AnswerUser(const ScoreServiceEntry& entry)
{
    const std::string login = entry.Param("login");
    const std::string password = entry.Param("password");
    const std::string email = entry.Param("email");
    if (login.empty() || password.empty() || email.empty())
        return "error";
    // The login is looked up before the e-mail, so for a known login the password alone decides
    // and the stored e-mail stays unchanged.
    const auto known = m_accounts.find(login);
    if (known != m_accounts.end())
        return known->second.m_password == password ? "2" : "-1";
    for (const auto& [other, account] : m_accounts)
        if (account.m_email == email)
            return "-2";
    m_accounts[login] = Account{password, email};
    return "1";
}

std::string ScoreService::AnswerScore(ScoreServiceEntry& entry, std::string_view host, std::string_view path)
{
    // The text the game covered: its server address as configured, then the request as it stood
    // before its values were encoded, up to the check value.
    std::string text = "http://" + std::string(host) + std::string(path) + "?";
    std::string crc;
    bool first = true;
    // Rebuilds the text from the decoded pairs in the order they came, stopping at crc. With a=1,
    // b=2 and then crc it ends in "?a=1&b=2".
    for (const auto& [name, value] : entry.m_params) {
        if (name == "crc") {
            crc = value;
            break;
        }
        text += (first ? "" : "&") + name + "=" + value;
        first = false;
    }
    // The result is kept in entry, which Answer records afterwards. The comparison is exact, so
    // uppercase hexadecimal digits do not match.
    entry.m_bCrcValid = !crc.empty() && crc == ScoreCheckValue(m_prefix, text);
    if (!entry.m_bCrcValid)
        return "-3";
    const auto account = m_accounts.find(entry.Param("login"));
    if (account == m_accounts.end())
        return "-1";
    if (account->second.m_password != entry.Param("password"))
        return "-2";
    return "1";
}
