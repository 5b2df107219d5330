// Takes each input as the score service's reply. The first byte chooses the request it answers
// (an account or a score request) and which games are finished and queued; the rest is the body.
// The world's side rebuilds the queue when asked to send the scores again, as the menu dialog does.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/GameData.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "game/world/WebScoring.h"

namespace {

class ReplyWorld : public IWebScoringWorld {
public:
    uint32_t GetScoreLevelCount() override { return 3; }
    RESULT SaveProfileSlot(int32_t slot, int32_t mode) override
    {
        if (slot < 0 || slot >= PROFILE_SLOTS || mode < 0 || mode >= MODE_COUNT)
            __builtin_trap();
        ++m_nSaves;
        return 0;
    }
    void ShowWebDialog(int32_t dialog) override { m_nDialog = dialog; }
    void SendScores() override
    {
        m_pScoring->ResetState();
        m_pScoring->QueueScores();
    }
    CWebScoring* m_pScoring = nullptr;
    int32_t m_nDialog = -1;
    int m_nSaves = 0;
};

struct Setup {
    Setup()
    {
        data->m_pGameData = &game;
        StrCopyW(game.m_wszWebScoringServerUrl, URL_CHARS, u"http://127.0.0.1/score.php");
        StrCopyW(game.m_wszLogin, LOGIN_CHARS, u"login");
        for (auto& mode : game.m_aProfiles)
            for (ProgressRecord& record : mode)
                record.m_pLevelTimes = times;
        world.m_pScoring = &scoring;
        scoring.SetCrcPrefix(u"abc");
    }
    std::unique_ptr<WorldData> data = std::make_unique<WorldData>();
    GameData game{};
    PlayTime times[3] = {{45.0f, 2, 1}, {0.0f, 0, 0}, PLAY_TIME_NEVER};
    ReplyWorld world;
    CWebScoring scoring{data.get(), &world};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size == 0)
        return 0;
    GameData& gd = setup.game;
    const uint8_t choice = data[0];
    gd.m_bAccountRegistered = 0;
    for (int mode = 0; mode < MODE_COUNT; ++mode)
        for (int slot = 0; slot < PROFILE_SLOTS; ++slot) {
            ProgressRecord& record = gd.m_aProfiles[mode][slot];
            record.m_bFinished = (choice >> (1 + mode * PROFILE_SLOTS + slot)) & 1;
            record.m_bScoreSent = 0;
        }
    CWebScoring& scoring = setup.scoring;
    scoring.QueueScores();
    scoring.m_nState = choice & 1 ? WEB_STATE_SCORE : WEB_STATE_ACCOUNT;
    setup.world.m_nDialog = -1;
    const int saves = setup.world.m_nSaves;
    const bool queued = scoring.HasQueuedScores();

    scoring.OnReply(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1));

    // An account reply always answers; a score reply to a queued game answers or sends again,
    // and marks at most that one game.
    if (!(choice & 1) && setup.world.m_nDialog < 0)
        __builtin_trap();
    if ((choice & 1) && !queued && setup.world.m_nSaves != saves)
        __builtin_trap();
    if (setup.world.m_nSaves - saves > 1)
        __builtin_trap();
    return 0;
}
