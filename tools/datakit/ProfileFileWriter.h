// Writes profile files "<APP_NAME>.v1.profile_{normal|timed}_full_{0..2}.sav" and the virgin
// profile "_profile.full.raw" (the raw header, then the same bytes). Little-endian, N levels:
//
//    0  uint16 version 63              45      N play times
//    2  uint32 level count N           45+6N   int32 current level, requested level, requested view
//    6  uint32 tooltip count           57+6N   float32 abuse timer
//   10  uint32 element total           61+6N   uint8 abuse clicks
//   14  uint32 view total              62+6N   float32 zoom, camera x, camera y
//   18  uint8 started, finished, score sent
//   21  total, 27 best: play times     74+6N   int32 waiting-popup string, in-game-popup string
//   33  uint8 hour, minute, second     82+6N   the world parts: hint, toolbar, timer, tooltips,
//   36  uint16 year                            levels, and the current level's parts
//   38  uint8 month, day, date valid
//   41  uint8 tutorial seen[4]
//
// A play time is float32 ticks of 1/30 s, uint8 minutes, uint8 hours; "never" is the largest
// float32 with 255 and 255. The world parts are given as bytes by the writers of their modules.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

struct ProfileFileTime {
    float ticks = 0.0f;
    uint8_t minutes = 0;
    uint8_t hours = 0;

    static ProfileFileTime Never() { return {std::numeric_limits<float>::max(), 255, 255}; }
};

struct ProfileFile {
    uint16_t version = 63;
    uint32_t tooltipCount = 0;
    uint32_t elementTotal = 0;
    uint32_t viewTotal = 0;

    uint8_t started = 0;
    uint8_t finished = 0;
    uint8_t scoreSent = 0;
    ProfileFileTime total;
    ProfileFileTime best;
    uint8_t hour = 0, minute = 0, second = 0;
    uint16_t year = 0;
    uint8_t month = 0, day = 0, dateValid = 0;
    std::array<uint8_t, 4> tutorialSeen = {};
    std::vector<ProfileFileTime> levelTimes; // one per level: their number is the level count

    int32_t currentLevel = -1;
    int32_t requestedLevel = -1;
    int32_t requestedView = -1;
    float abuseTimer = 0.0f;
    uint8_t abuseClicks = 1;
    float zoom = -1.0f;
    float cameraX = 0.0f;
    float cameraY = 0.0f;
    int32_t waitingPopupText = -1;
    int32_t ingamePopupText = -1;

    std::vector<uint8_t> worldParts;
};

class ProfileFileWriter {
public:
    static constexpr size_t kRecordEnd = 45;       // the level times follow
    static constexpr size_t kWorldFieldsSize = 37; // from the current level to the in-game popup

    static std::vector<uint8_t> Build(const ProfileFile& file);
    // The virgin profile: the raw header of appName, then the profile file.
    static std::vector<uint8_t> BuildVirgin(const ProfileFile& file, std::string_view appName);
};
