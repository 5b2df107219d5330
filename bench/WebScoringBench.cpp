// A score request of a 100-level game built whole (text, escaping, check value) against the
// floor of any such request: MD5 alone over the same bytes the check value covers.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <md5.h>

#include <memory>
#include <string>

#include "core/GameData.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "game/world/WebScoring.h"

namespace {

constexpr uint32_t kLevels = 100;

class BenchWorld : public IWebScoringWorld {
public:
    uint32_t GetScoreLevelCount() override { return kLevels; }
    RESULT SaveProfileSlot(int32_t, int32_t) override { return 0; }
    void ShowWebDialog(int32_t) override {}
    void SendScores() override {}
};

struct Game {
    Game()
    {
        data->m_pGameData = &game;
        StrCopyW(game.m_wszWebScoringServerUrl, URL_CHARS, u"https://scores.example.org/score.php");
        StrCopyW(game.m_wszLogin, LOGIN_CHARS, u"player1");
        StrCopyW(game.m_wszPassword, LOGIN_CHARS, u"secret 42");
        StrCopyW(game.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        ProgressRecord& record = game.m_aProfiles[MODE_NORMAL][0];
        record.m_pLevelTimes = times;
        record.m_bFinished = 1;
        record.m_nYear = 2026;
        for (uint32_t i = 0; i < kLevels; ++i)
            times[i] = PlayTime{static_cast<float>(i * 17 % 1800), static_cast<uint8_t>(i % 60), 0};
        scoring.SetCrcPrefix(u"k9Z");
    }
    std::unique_ptr<WorldData> data = std::make_unique<WorldData>();
    GameData game{};
    PlayTime times[kLevels];
    BenchWorld world;
    CWebScoring scoring{data.get(), &world};
};

void BM_BuildScoreRequest(benchmark::State& state)
{
    Game game;
    std::u16string url;
    for (auto _ : state) {
        if (!game.scoring.BuildScoreURL(0, MODE_NORMAL, url)) {
            state.SkipWithError("no request");
            break;
        }
        benchmark::DoNotOptimize(url.data());
    }
    state.counters["bytes"] = static_cast<double>(url.size());
}

void BM_Md5Floor(benchmark::State& state)
{
    Game game;
    std::u16string url;
    if (!game.scoring.BuildScoreURL(0, MODE_NORMAL, url)) {
        state.SkipWithError("no request");
        return;
    }
    // The covered bytes: the prefix and the text before "&crc=" (its values need no escaping
    // but the password's space, which is one byte more on the wire).
    std::string covered = "k9Z";
    for (const char16_t unit : url.substr(0, url.find(u"&crc=")))
        covered += static_cast<char>(unit);
    uint8_t digest[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, reinterpret_cast<const uint8_t*>(covered.data()), covered.size());
        MD5Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
}

BENCHMARK(BM_BuildScoreRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Md5Floor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCH_RATIO("BuildScoreURL/MD5 floor, 100 levels", "BM_BuildScoreRequest", "BM_Md5Floor");
