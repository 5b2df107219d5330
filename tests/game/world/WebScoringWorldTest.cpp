// The score client in a loaded world, over the program's network module and a loopback server:
// an account and a game sent to the fake score service through the menu dialog, and what the
// game does when the network fails it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/WideString.h"
#include "engine/network/NetworkEngineOS.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/WebScoring.h"
#include "platform/inet/WinInet.h"
#include "platform/win32/WideChar.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedPlayer.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/SwitchFileWriter.h"
#include "tools/scoreserver/ScoreService.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Short enough that a server that never answers costs a fraction of a second.
constexpr uint32_t CONNECT_MS = 300;
constexpr uint32_t TOTAL_MS = 800;
// Longer than a world's load under the sanitizers; the servers stop when the test is done.
constexpr std::chrono::seconds SERVER_LIFETIME{120};

// The demo, before Make, with the network module, the service's address and a prefix; the demo's
// switch file turns web scoring on.
void ServeScores(DemoWorld& demo, const std::string& serverUrl, const std::string& prefix = DEMO_CRC_PREFIX)
{
    demo.UseNetwork(&RegisterNetworkModuleOS);
    // The first section of a name is the one read.
    const std::vector<uint8_t>* ini = demo.DemoArchive().Find("HiddenObjects.External.Desktop.ini");
    const std::string text =
        "[WEB_SCORING]\r\nNORMAL_MODE_VERSION = 1\r\nTIMED_MODE_VERSION = 1\r\n"
        "WEB_SCORING_SERVER_URL = " +
        serverUrl + "\r\nWEB_SCORING_CRC_PREFIX = " + prefix + "\r\n" + std::string(ini->begin(), ini->end());
    demo.DemoArchive().Set("HiddenObjects.External.Desktop.ini", std::vector<uint8_t>(text.begin(), text.end()));
}

// The demo loaded to serve scores, and an account typed in. The options, with the password, are
// saved at Unload under a configuration folder of the test's own.
class ScoringWorld : public DemoWorld {
public:
    explicit ScoringWorld(const std::string& serverUrl, const std::string& prefix = DEMO_CRC_PREFIX)
    {
        ServeScores(*this, serverUrl, prefix);
        EXPECT_EQ(Load(), 0) << Utf16ToUtf8(LastError());
        GameData& gd = Game();
        StrCopyW(gd.m_wszLogin, LOGIN_CHARS, u"player1");
        StrCopyW(gd.m_wszPassword, LOGIN_CHARS, u"p w+1");
        StrCopyW(gd.m_wszEmail, EMAIL_CHARS, u"p1+games@example.org");
        // The menu dialog steps its exchange only once the fade is over.
        if (CTpxScreenshot* screenshot = World().GetScreenshot())
            screenshot->m_fAlpha = 0.0f;
    }

    ~ScoringWorld() override { Unload(); }

    CMenuDialog& Menu() { return *World().GetMenuDialog(); }
    // A finished story game in slot 0, written to its profile file.
    void FinishStory()
    {
        ProgressRecord* record = World().GetProfileRecord(MODE_NORMAL, 0);
        record->m_bStarted = record->m_bFinished = 1;
        StampProfileDate(record);
        ASSERT_EQ(World().SaveProfileSlot(0, MODE_NORMAL), 0);
    }
    // The player's "send the scores", then frames of the menu dialog until it has its answer or
    // waits for one that is not coming.
    void SendScores()
    {
        Menu().SendScores();
        for (int frame = 0; frame < 5 && Menu().m_nWebState != 0; ++frame)
            Menu().Render();
    }
    // Whether the record's profile file says its score was sent.
    bool FileSaysSent()
    {
        ProgressRecord* record = World().GetProfileRecord(MODE_NORMAL, 0);
        const uint8_t kept = record->m_bScoreSent;
        record->m_bScoreSent = 0;
        EXPECT_EQ(World().LoadProfileFile(MODE_NORMAL, 0, false), 0);
        const bool sent = record->m_bScoreSent == 1;
        record->m_bScoreSent = kept;
        return sent;
    }

private:
    TempFolder m_config;
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_config.Path().c_str()};
};

TEST(WebScoringWorldTest, AnAccountAndAGameReachTheScoreService)
{
    ScoreService service;
    LoopbackHttpServer server(LoopbackHttpServer::ScoreServiceReplies(service), SERVER_LIFETIME);
    ScoringWorld world(server.Url("/score.php"));
    ASSERT_TRUE(world.World().HasScoreClient());
    world.FinishStory();
    EXPECT_TRUE(world.World().HasUnsentScores());

    // The account: asked by the menu dialog, accepted at once.
    EXPECT_EQ(world.World().SendUser(), 0);
    EXPECT_EQ(world.Menu().m_nDialog, DIALOG_ACCOUNT_ACCEPTED);
    EXPECT_EQ(world.Game().m_bAccountRegistered, 1);
    world.World().ResetScoreState();

    world.SendScores();
    EXPECT_EQ(world.Menu().m_nDialog, DIALOG_SCORES_SENT);
    EXPECT_FALSE(world.World().HasUnsentScores());
    EXPECT_TRUE(world.FileSaysSent());

    const std::vector<ScoreServiceEntry> received = service.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].m_target,
              "/score.php?action=set_user&login=player1&password=p%20w%2B1&email=p1%2Bgames%40example.org");
    EXPECT_EQ(received[0].Param("password"), "p w+1");
    EXPECT_EQ(received[1].Param("action"), "set_score");
    EXPECT_EQ(received[1].Param("password"), "p w+1");
    EXPECT_EQ(received[1].Param("jeu"), "Tarvimond");
    EXPECT_TRUE(received[1].m_bCrcValid);
    EXPECT_EQ(received[1].m_reply, "1");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].m_target, received[1].m_target);

    // Nothing is left to send.
    world.SendScores();
    EXPECT_EQ(service.Received().size(), 2u);
}

TEST(WebScoringWorldTest, NetworkFaultsLeaveTheGameRunningAndTheGameUnsent)
{
    EXPECT_EQ(INTERNET_CONNECT_TIMEOUT_MS, 10000u);
    EXPECT_EQ(INTERNET_TOTAL_TIMEOUT_MS, 30000u);
    struct Case {
        const char* name;
        std::vector<LoopbackReply> script;
        bool closedPort;
        bool https;
        int dialog; // 27, or the waiting dialog that stays until the player goes back
    };
    LoopbackReply cut = LoopbackReply::Ok("1");
    cut.m_nBodyBytesSent = 0;
    const Case cases[] = {
        {"a refused port", {}, true, false, DIALOG_CONNECTION_ERROR},
        {"a server that never answers", {LoopbackReply::NeverAnswer()}, false, false, DIALOG_CONNECTION_ERROR},
        {"a server that drops before replying",
         {LoopbackReply::DropBeforeReply()},
         false,
         false,
         DIALOG_CONNECTION_ERROR},
        {"a cut body", {cut}, false, false, DIALOG_SENDING_SCORES},
        {"garbage",
         {LoopbackReply::Ok("<html>Service unavailable</html>", 503)},
         false,
         false,
         DIALOG_CONNECTION_ERROR},
        {"a body above the cap", {LoopbackReply::Ok(std::string(20000, '1'))}, false, false, DIALOG_CONNECTION_ERROR},
        {"https against a plain server", {LoopbackReply::Ok("1")}, false, true, DIALOG_CONNECTION_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosedLoopbackPort closed;
        LoopbackHttpServer server(c.script, SERVER_LIFETIME);
        std::string url = c.closedPort ? closed.Url("/score.php") : server.Url("/score.php");
        if (c.https)
            url.replace(0, 4, "https");
        ScoringWorld world(url);
        world.Game().m_bAccountRegistered = 1;
        world.FinishStory();
        const Bytes before = ReadFileBytes(world.SavePath("profile_normal_full_0.sav"));
        ASSERT_FALSE(before.empty());

        SetInternetTimeouts(CONNECT_MS, TOTAL_MS);
        const auto start = steady_clock::now();
        world.SendScores();
        const auto spent = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
        SetInternetTimeouts(0, 0);

        EXPECT_LT(spent.count(), 3000);
        EXPECT_EQ(world.Menu().m_nDialog, c.dialog);
        // Waiting: the client stays busy until the player goes back.
        if (c.dialog == DIALOG_SENDING_SCORES) {
            EXPECT_TRUE(world.World().IsScoreClientBusy());
        }
        EXPECT_EQ(world.World().GetProfileRecord(MODE_NORMAL, 0)->m_bScoreSent, 0);
        EXPECT_TRUE(world.World().HasUnsentScores());
        EXPECT_EQ(ReadFileBytes(world.SavePath("profile_normal_full_0.sav")), before);
        // The game goes on: the player goes back, and the next frame runs.
        world.World().ResetScoreState();
        EXPECT_EQ(world.World().Move(), 0);
        // Neither the address nor the password reaches the log.
        const std::string log = world.LogText();
        EXPECT_EQ(log.find("127.0.0.1"), std::string::npos);
        EXPECT_EQ(log.find("p w+1"), std::string::npos);
        EXPECT_EQ(log.find("p%20w"), std::string::npos);
    }
}

TEST(WebScoringWorldTest, WithoutAnAddressOrAPrefixNothingIsSentAndThePlayerIsTold)
{
    ScoreService service;
    LoopbackHttpServer server(LoopbackHttpServer::ScoreServiceReplies(service), SERVER_LIFETIME);
    struct Case {
        const char* name;
        std::string url;
        std::string prefix;
    } const cases[] = {
        {"no address", "", DEMO_CRC_PREFIX},
        {"a prefix of two characters", server.Url("/score.php"), "ab"},
        {"a prefix of four characters", server.Url("/score.php"), "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoringWorld world(c.url, c.prefix);
        world.Game().m_bAccountRegistered = 1;
        world.FinishStory();
        world.SendScores();
        EXPECT_EQ(world.Menu().m_nDialog, DIALOG_CONNECTION_ERROR);
        EXPECT_FALSE(world.World().IsScoreClientBusy());
        EXPECT_TRUE(world.World().HasUnsentScores());
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(WebScoringWorldTest, WithoutTheSwitchOrTheNetworkModuleThereIsNoClient)
{
    DemoWorld plain;
    plain.UseNetwork(&RegisterNetworkModuleOS);
    plain.Demo().LooseFiles()["prefetch.params"] = SwitchFileWriter::Build(SwitchFile{2, 0, 0, 1, 0, 1});
    ASSERT_EQ(plain.Load(), 0);
    EXPECT_FALSE(plain.World().HasScoreClient());
    EXPECT_EQ(plain.World().SendUser(), ERR_FAILED);
    EXPECT_EQ(plain.World().SendNextScore(), ERR_FAILED);
    EXPECT_FALSE(plain.World().IsScoreClientBusy());

    DemoWorld offline;
    ASSERT_EQ(offline.Load(), 0);
    EXPECT_EQ(offline.Game().m_bWebScoring, 1);
    EXPECT_FALSE(offline.World().HasScoreClient());
}

// Runs of one player, one after another, on one save folder and one protected-storage key, with
// an account the first run set up with the service.
class PlayerRuns {
public:
    // Letters, digits and a space: what the password field takes.
    static constexpr const char16_t* PASSWORD = u"p w1";

    explicit PlayerRuns(std::string serverUrl) : m_url(std::move(serverUrl)) {}

    // A run of this player, before its Make.
    void Prepare(DemoWorld& run)
    {
        ServeScores(run, m_url);
        run.RunIn(m_home.Path());
    }

    // The account accepted, and the options saved with the password sealed as the run ends.
    void SetUpAccount()
    {
        DemoWorld run;
        Prepare(run);
        ASSERT_EQ(run.Load(), 0) << Utf16ToUtf8(run.LastError());
        GameData& gd = run.Game();
        StrCopyW(gd.m_wszLogin, LOGIN_CHARS, u"player1");
        StrCopyW(gd.m_wszEmail, EMAIL_CHARS, u"p1@example.org");
        run.World().SetScorePassword(PASSWORD);
        ASSERT_EQ(run.World().SendUser(), 0);
        ASSERT_EQ(gd.m_bAccountRegistered, 1);
        run.World().ResetScoreState();
    }

    // A run from its start to the menu.
    void Start(StudyPlay& play)
    {
        Prepare(play.m_demo);
        play.Begin();
    }

    // A run through a new story to its end, and the outro closed back to the menu.
    void FinishStory(StudyPlay& play)
    {
        ASSERT_NO_FATAL_FAILURE(Start(play));
        ASSERT_NO_FATAL_FAILURE(play.StartStory());
        play.m_player.World().GameEnd(false);
        play.LeaveOutro();
    }

    // The items clicked one after another, a few frames after each: the dialog then.
    static int32_t Pick(ScriptedPlayer& player, std::initializer_list<int32_t> items)
    {
        for (const int32_t item : items) {
            EXPECT_TRUE(player.ClickItem(item)) << "no item " << item << " in dialog " << player.Dialog();
            player.Frames(5);
        }
        return player.Dialog();
    }

    std::filesystem::path KeyPath() const { return m_home.Path() / "config" / "Tpx Saga" / "protect.key"; }
    std::filesystem::path SavePath(const std::string& name) const
    {
        return m_home.Path() / "appdata" / "Tpx Saga" / "Tarvimond" / ("Tarvimond.v1." + name);
    }

private:
    TempFolder m_home;
    std::string m_url;
};

// The service's score requests, by their passwords.
std::vector<std::string> ScorePasswords(const ScoreService& service)
{
    std::vector<std::string> passwords;
    for (const ScoreServiceEntry& entry : service.Received())
        if (entry.Param("action") == "set_score")
            passwords.push_back(entry.Param("password"));
    return passwords;
}

TEST(WebScoringWorldTest, APasswordThatCannotBeUnsealedSendsNoScoreUntilItsKeyIsBack)
{
    ScoreService service;
    LoopbackHttpServer server(LoopbackHttpServer::ScoreServiceReplies(service), SERVER_LIFETIME);
    PlayerRuns runs(server.Url("/score.php"));
    ASSERT_NO_FATAL_FAILURE(runs.SetUpAccount());
    const Bytes sealed = ReadFileBytes(runs.SavePath("password.sealed"));
    ASSERT_FALSE(sealed.empty());
    ASSERT_EQ(::chmod(runs.KeyPath().c_str(), 0644), 0) << "a key others can read is refused";
    {
        SCOPED_TRACE("the key refused");
        StudyPlay play;
        ASSERT_NO_FATAL_FAILURE(runs.FinishStory(play));
        ScriptedPlayer& player = play.m_player;
        const GameData& gd = player.World().m_GameData;
        ASSERT_EQ(gd.m_bAccountRegistered, 1);
        ASSERT_EQ(gd.m_wszPassword[0], 0);
        // Asked as a player without a password is, the login filled in.
        EXPECT_EQ(player.Dialog(), DIALOG_SET_UP_ACCOUNT);
        EXPECT_EQ(PlayerRuns::Pick(player, {ITEM_ACCOUNT_YES}), DIALOG_LOGIN);
        EXPECT_EQ(std::u16string(player.World().m_pMenuDialog->m_wszInput), u"player1");
        // Not typed, and the scores asked for from the account dialog: asked again.
        EXPECT_EQ(PlayerRuns::Pick(player, {ITEM_NO, ITEM_ACCOUNT, ITEM_SEND_SCORES, ITEM_ACCOUNT_YES}),
                  DIALOG_SET_UP_ACCOUNT);
        EXPECT_TRUE(player.World().HasUnsentScores());
    }
    EXPECT_EQ(ScorePasswords(service), std::vector<std::string>{}) << "nothing sent without the password";
    EXPECT_EQ(ReadFileBytes(runs.SavePath("password.sealed")), sealed) << "kept for its key";

    ASSERT_EQ(::chmod(runs.KeyPath().c_str(), 0600), 0);
    {
        SCOPED_TRACE("the key back");
        StudyPlay play;
        ASSERT_NO_FATAL_FAILURE(runs.Start(play));
        ScriptedPlayer& player = play.m_player;
        ASSERT_TRUE(player.World().HasUnsentScores()) << "the game finished before";
        EXPECT_EQ(PlayerRuns::Pick(player, {ITEM_ACCOUNT, ITEM_SEND_SCORES, ITEM_ACCOUNT_YES}), DIALOG_SCORES_SENT);
        EXPECT_FALSE(player.World().HasUnsentScores());
    }
    EXPECT_EQ(ScorePasswords(service), std::vector<std::string>{"p w1"});
    EXPECT_TRUE(service.Received().back().m_bCrcValid);
    EXPECT_EQ(service.Received().back().m_reply, "1");
}

TEST(WebScoringWorldTest, APasswordTypedAgainAfterTheKeyWasLostSendsTheScoresAndIsSealedAnew)
{
    ScoreService service;
    LoopbackHttpServer server(LoopbackHttpServer::ScoreServiceReplies(service), SERVER_LIFETIME);
    PlayerRuns runs(server.Url("/score.php"));
    ASSERT_NO_FATAL_FAILURE(runs.SetUpAccount());
    std::filesystem::remove(runs.KeyPath());
    {
        SCOPED_TRACE("the key lost");
        StudyPlay play;
        ASSERT_NO_FATAL_FAILURE(runs.FinishStory(play));
        ScriptedPlayer& player = play.m_player;
        const CMenuDialog& dialog = *player.World().m_pMenuDialog;
        ASSERT_EQ(player.Dialog(), DIALOG_SET_UP_ACCOUNT);
        ASSERT_EQ(PlayerRuns::Pick(player, {ITEM_ACCOUNT_YES}), DIALOG_LOGIN);
        player.Type(u"\r");
        player.Frame();
        ASSERT_EQ(player.Dialog(), DIALOG_PASSWORD);
        player.Type(std::u16string(PlayerRuns::PASSWORD) + u"\r");
        player.Frame();
        ASSERT_EQ(player.Dialog(), DIALOG_EMAIL);
        EXPECT_EQ(std::u16string(dialog.m_wszInput), u"p1@example.org");
        player.Type(u"\r");
        player.Frames(5);
        // The login taken back with its own password, then the game that was not sent.
        ASSERT_EQ(player.Dialog(), DIALOG_ACCOUNT_ACCEPTED + 1);
        EXPECT_EQ(PlayerRuns::Pick(player, {ITEM_NO, ITEM_ACCOUNT_YES}), DIALOG_SCORES_SENT);
    }
    EXPECT_EQ(ScorePasswords(service), std::vector<std::string>{"p w1"});
    EXPECT_TRUE(std::filesystem::exists(runs.KeyPath())) << "a new key";
    {
        SCOPED_TRACE("a later run");
        DemoWorld run;
        runs.Prepare(run);
        ASSERT_EQ(run.Load(), 0);
        EXPECT_EQ(std::u16string(run.Game().m_wszPassword), PlayerRuns::PASSWORD);
        EXPECT_FALSE(run.World().HasUnsentScores());
    }
}

} // namespace
