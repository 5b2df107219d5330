// The game world's save paths, options file and switch file, and the score password kept sealed
// beside them.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/StreamFields.h"
#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/OptionsFile.h"
#include "game/world/SaveFolder.h"
#include "platform/protect/WinCrypt.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "ui/text/LanguageDescriptor.h"

namespace {

float ClampVolume(float volume)
{
    if (!std::isfinite(volume))
        return 1.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

// Why the protected storage refused, from its last error.
const char* UnsealReason(uint32_t error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return "its key file is missing or refused";
    case ERROR_INVALID_DATA:
        return "it does not open with the key";
    default:
        return "the protected storage failed";
    }
}

const char* SealReason(uint32_t error)
{
    return error == ERROR_ACCESS_DENIED ? "its key file cannot be made or is refused" : "the protected storage failed";
}

} // namespace

// Builds the path from the application data folder, SAVE_COLLECTION_FOLDER, the application's name
// and "<application>.v1.<name>", creating the folders on the way. Unless noMove is set, a file
// saved under the older name without ".v1" is moved to the new path first, so the caller opens it
// there. After the first check, out holds an empty string on failure.
RESULT CHiddenObjectsWorld::SaveFilePath(const char16_t* name, bool noMove, char16_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return ERR_FAILED;
    out[0] = 0;
    const char16_t* appName = m_GameData.m_wszAppName;
    char16_t appData[MAX_PATH_CHARS];
    char16_t folder[MAX_PATH_CHARS];
    if (!name || !GetAppDataFolder(appData, MAX_PATH_CHARS) ||
        !FormatPath(folder, MAX_PATH_CHARS, u"%s%s/%s", appData, SAVE_COLLECTION_FOLDER, appName) ||
        Failed(CreateFolderPath(folder, MAX_PATH_CHARS)))
        return ERR_FAILED;
    if (!FormatPath(out, capacity, u"%s/%s.v1.%s", folder, appName, name)) {
        out[0] = 0;
        return ERR_FAILED;
    }
    char16_t oldPath[MAX_PATH_CHARS];
    // The result of the move is ignored: when there is no file under the older name the move
    // fails, and the new path is still the right answer.
    if (!noMove &&
        FormatPath(oldPath, MAX_PATH_CHARS, u"%s%s/%s/%s.%s", appData, SAVE_COLLECTION_FOLDER, appName, appName, name))
        MoveFileW(oldPath, out);
    return 0;
}

// The result tells only whether the options file was read to its end. The language passed in and
// the bound on the profile are applied in either case, so the game can start without a file.
RESULT CHiddenObjectsWorld::LoadOptions(int32_t language)
{
    GameData& gd = m_GameData;
    InitPaths();
    // Until the player sets or clears the password, what the save folder keeps of it stays.
    ForgetOlderPassword();
    // ReadOptions may change this to eOlderField when it finds a password in the options file
    // itself.
    m_ePasswordStore = PasswordStore::eKept;
    RESULT result = ERR_FAILED;
    char16_t path[MAX_PATH_CHARS];
    if (Succeeded(SaveFilePath(OPTIONS_FILE_NAME, false, path, MAX_PATH_CHARS))) {
        CDiskFileStream stream(STREAM_READ, path);
        if (Succeeded(stream.Open())) {
            result = ReadOptions(stream);
            stream.Close();
        }
    }
    // Applied after the file is read, so a language given by the caller wins over the saved one
    // and is marked as locked.
    if (language != LANGUAGE_NONE) {
        gd.m_nLanguage = language;
        gd.m_bLanguageLocked = 1;
    }
    // ReadOptions bounds only a profile it has read. This also bounds the value that was there
    // before, when the file is missing or ends before that field.
    gd.m_nProfile = std::min(gd.m_nProfile, NO_PROFILE_SLOT);
    return result;
}

// Reads the fields in the order WriteOptions writes them; a change to one needs the same change to
// the other. The version and marker are checked before any member is touched, so a file of another
// format changes nothing.
RESULT CHiddenObjectsWorld::ReadOptions(CStream& stream)
{
    GameData& gd = m_GameData;
    uint16_t version = 0;
    uint8_t byte = 0;
    if (!ReadField(&stream, version) || version != OPTIONS_VERSION || !ReadField(&stream, byte) ||
        byte != OPTIONS_MARKER)
        return ERR_FAILED;

    // Each field is taken, clamped, as soon as it is read: a cut file keeps what came before the cut.
    int32_t language = 0;
    float volume = 0.0f;
    if (!ReadField(&stream, byte))
        return ERR_FAILED;
    m_pWorldData->m_bFullscreen = byte != 0;
    if (!ReadField(&stream, language))
        return ERR_FAILED;
    gd.m_nLanguage = std::clamp(language, 0, LANGUAGE_SLOTS - 1);
    if (!ReadField(&stream, byte))
        return ERR_FAILED;
    gd.m_nProfile = std::min(byte, NO_PROFILE_SLOT);
    if (!ReadField(&stream, volume))
        return ERR_FAILED;
    gd.m_fMusicVolume = ClampVolume(volume);
    if (!ReadField(&stream, volume))
        return ERR_FAILED;
    gd.m_fSoundVolume = ClampVolume(volume);
    if (!ReadField(&stream, byte))
        return ERR_FAILED;
    // Taken as it stands, with no clamp. WriteOptions does not write this member back: it puts
    // OPTIONS_BRIGHTNESS in its place.
    gd.m_nBrightness = byte;
    for (char16_t* name : gd.m_aProfileNames)
        if (Failed(ReadProfileName(name, &stream)))
            return ERR_FAILED;
    if (!ReadField(&stream, byte))
        return ERR_FAILED;
    gd.m_bAccountRegistered = byte;
    if (!ReadInvertedText(stream, gd.m_wszLogin, LOGIN_UNITS))
        return ERR_FAILED;

    // One unit longer than the field, so the text still ends in a zero when all LOGIN_UNITS are
    // used.
    char16_t password[LOGIN_UNITS + 1] = {};
    if (!ReadUnits(&stream, password, LOGIN_UNITS))
        return ERR_FAILED;
    // Any unit that is not zero means the password is still held in this field. A field of zeros
    // means that the sealed file is the place to look.
    if (std::any_of(password, password + LOGIN_UNITS, [](char16_t unit) { return unit != 0; })) {
        // The older form: the next save seals it and writes zeros here, or keeps the field.
        std::copy(password, password + LOGIN_UNITS, m_awOlderPassword);
        m_ePasswordStore = PasswordStore::eOlderField;
        // Inverted only after the copy above, so m_awOlderPassword keeps the units as they stand
        // in the file. WriteOptions can then put them back unchanged, and SaveSealedPassword
        // inverts a copy of its own.
        InvertChars(password);
        StrCopyW(gd.m_wszPassword, LOGIN_CHARS, password);
        WipeText(password);
    } else {
        LoadSealedPassword();
    }

    return ReadInvertedText(stream, gd.m_wszEmail, EMAIL_UNITS) ? 0 : ERR_FAILED;
}

// Each failure leaves the password in memory empty and m_ePasswordStore untouched at eKept. The
// next save therefore leaves the sealed file alone, and a key that is refused today does not cost
// the player the password.
void CHiddenObjectsWorld::LoadSealedPassword()
{
    GameData& gd = m_GameData;
    WipeText(gd.m_wszPassword);
    // The file has never had another name: nothing to move.
    char16_t path[MAX_PATH_CHARS];
    if (Failed(SaveFilePath(PASSWORD_FILE_NAME, true, path, MAX_PATH_CHARS)))
        return;
    CDiskFileStream stream(STREAM_READ, path);
    if (Failed(stream.Open())) {
        // No file is the ordinary case of a player without a saved password, so only other errors
        // are logged.
        if (stream.m_nError != ENOENT)
            ReportSealedPassword("it cannot be read");
        return;
    }
    const uint64_t size = stream.Remaining();
    // A file over PASSWORD_FILE_LIMIT gets an empty buffer and is then refused like an empty file,
    // so a damaged size never leads to a large allocation.
    std::vector<uint8_t> blob(size <= PASSWORD_FILE_LIMIT ? static_cast<size_t>(size) : 0);
    const bool read = !blob.empty() && stream.Read(blob.data(), 1, blob.size());
    stream.Close();
    if (!read) {
        ReportSealedPassword("it cannot be read");
        return;
    }
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        ReportSealedPassword(UnsealReason(GetLastError()));
        return;
    }
    // Only what a password field can hold: whole units, no zero unit, at most LOGIN_UNITS.
    const size_t units = out.cbData / 2;
    // An odd byte count cannot be whole units: 5 bytes are refused, 6 bytes make 3 units. The
    // length is checked before the loop, which keeps its writes inside the password field. Zero
    // bytes pass and give an empty password without a report.
    bool fits = out.cbData % 2 == 0 && units <= LOGIN_UNITS;
    for (size_t i = 0; fits && i < units; ++i) {
        // The low byte comes first, as WriteSealedPassword lays it out: bytes 0x41 0x00 give the
        // unit 0x0041.
        const char16_t unit = static_cast<char16_t>(out.pbData[2 * i] | (out.pbData[2 * i + 1] << 8));
        fits = unit != 0;
        gd.m_wszPassword[i] = unit;
    }
    gd.m_wszPassword[fits ? units : 0] = 0;
    LocalFree(out.pbData);
    if (!fits) {
        WipeText(gd.m_wszPassword);
        ReportSealedPassword("it holds no password");
    }
}

void CHiddenObjectsWorld::ReportSealedPassword(const char* reason)
{
    Log(m_pWorldData->m_szLogPath, true, u"# The score password is not read and its sealed file is kept: %S\n", reason);
}

// Brings the sealed file in line with m_ePasswordStore. eKept touches nothing, eOlderField seals
// the password taken from the options file, and otherwise the player's present password is sealed
// or the file removed. keepOlderField tells SaveOptions whether the options file must go on
// holding the older field.
RESULT CHiddenObjectsWorld::SaveSealedPassword(bool& keepOlderField)
{
    const GameData& gd = m_GameData;
    keepOlderField = false;
    if (m_ePasswordStore == PasswordStore::eKept)
        return 0;
    char16_t path[MAX_PATH_CHARS];
    if (!SaveFilePathOrReport(PASSWORD_FILE_NAME, path)) {
        // Without a path nothing can be sealed, and the older field is then the only stored copy,
        // so it has to be written again.
        keepOlderField = m_ePasswordStore == PasswordStore::eOlderField;
        return ERR_FAILED;
    }
    if (m_ePasswordStore == PasswordStore::eOlderField) {
        // The older field's password moves into the sealed file; until it is there, it stays.
        char16_t older[LOGIN_UNITS + 1] = {};
        std::copy(m_awOlderPassword, m_awOlderPassword + LOGIN_UNITS, older);
        InvertChars(older);
        const RESULT result = WriteSealedPassword(path, older, "it stays in the options file's older field");
        WipeText(older);
        keepOlderField = Failed(result);
        return result;
    }
    // Set or cleared by the player: a sealed file of the password before belongs to no one now.
    if (gd.m_wszPassword[0] && Succeeded(WriteSealedPassword(path, gd.m_wszPassword, "it is kept for this run only")))
        return 0;
    // Reached with an empty password, or with one that could not be stored; in both cases the
    // previous file must go. A file that is already missing counts as removed.
    errno = 0;
    if (_wremove(path) != 0 && errno != ENOENT) {
        ReportFailedSave(path, std::strerror(errno));
        return ERR_FAILED;
    }
    // With a password still set, the removal worked but the password was not stored, so the save
    // is reported as failed.
    return gd.m_wszPassword[0] ? ERR_FAILED : 0;
}

// Lays the text out as bytes, low byte first, seals them and writes the result through WriteSave.
// The text "Ab" becomes 41 00 62 00, four bytes. The argument otherwise ends the log line and says
// what becomes of the password when it cannot be sealed.
RESULT CHiddenObjectsWorld::WriteSealedPassword(const char16_t* path, const char16_t* password, const char* otherwise)
{
    uint8_t plain[2 * LOGIN_UNITS];
    // Units past LOGIN_UNITS are cut, so plain cannot overflow.
    const size_t units = std::min(StrLenW(password), LOGIN_UNITS);
    for (size_t i = 0; i < units; ++i) {
        plain[2 * i] = static_cast<uint8_t>(password[i] & 0xFF);
        plain[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
    }
    DATA_BLOB in{static_cast<DWORD>(2 * units), plain};
    DATA_BLOB out{};
    const bool sealed = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    WipeText(plain);
    // Without a seal nothing is written: the password is never kept in the clear.
    if (!sealed) {
        Log(m_pWorldData->m_szLogPath, true, u"# The score password could not be sealed (%S): %S\n",
            SealReason(GetLastError()), otherwise);
        return ERR_FAILED;
    }
    const RESULT result = WriteSave(path, [&out](CStream& stream) { return stream.Write(out.pbData, 1, out.cbData); });
    LocalFree(out.pbData);
    return result;
}

// The sealed file is written before the options file. The older field is zeroed only once its
// password is in the sealed file; a stop between the two writes leaves the password in both
// places, not in neither.
RESULT CHiddenObjectsWorld::SaveOptions()
{
    char16_t path[MAX_PATH_CHARS];
    if (!SaveFilePathOrReport(OPTIONS_FILE_NAME, path))
        return ERR_FAILED;
    bool keepOlderField = false;
    const RESULT password = SaveSealedPassword(keepOlderField);
    if (Failed(WriteSave(path, [&](CStream& stream) { return WriteOptions(stream, keepOlderField); })))
        return ERR_FAILED;
    // Only when both writes have succeeded may the older units be dropped from memory. If the
    // options file failed, they stay for the next save.
    if (m_ePasswordStore == PasswordStore::eOlderField && !keepOlderField) {
        // Sealed, and no longer in the options file.
        ForgetOlderPassword();
        m_ePasswordStore = PasswordStore::eKept;
    }
    // The options may be written while the password was not; the caller still gets that failure.
    return password;
}

// A null or empty password clears it. The argument must not point into m_wszPassword, which is
// wiped before the copy. The older field is forgotten too, so the next save writes zeros in its
// place.
void CHiddenObjectsWorld::SetScorePassword(const char16_t* password)
{
    GameData& gd = m_GameData;
    WipeText(gd.m_wszPassword);
    if (password)
        StrCopyW(gd.m_wszPassword, LOGIN_CHARS, password);
    ForgetOlderPassword();
    m_ePasswordStore = PasswordStore::eChanged;
}

void CHiddenObjectsWorld::ForgetOlderPassword() { WipeText(m_awOlderPassword); }

bool CHiddenObjectsWorld::WriteOptions(CStream& stream, bool olderPassword)
{
    const GameData& gd = m_GameData;
    const char16_t noPassword[LOGIN_UNITS] = {};
    bool ok = WriteField(&stream, OPTIONS_VERSION) && WriteField(&stream, OPTIONS_MARKER) &&
              WriteField(&stream, m_pWorldData->m_bFullscreen) && WriteField(&stream, gd.m_nLanguage) &&
              WriteField(&stream, gd.m_nProfile) && WriteField(&stream, gd.m_fMusicVolume) &&
              WriteField(&stream, gd.m_fSoundVolume) && WriteField(&stream, OPTIONS_BRIGHTNESS);
    for (const char16_t* name : gd.m_aProfileNames)
        ok = ok && Succeeded(WriteProfileName(name, &stream));
    return ok && WriteField(&stream, gd.m_bAccountRegistered) &&
           WriteInvertedText(stream, gd.m_wszLogin, LOGIN_UNITS) &&
           WriteUnits(&stream, olderPassword ? m_awOlderPassword : noPassword, LOGIN_UNITS) &&
           WriteInvertedText(stream, gd.m_wszEmail, EMAIL_UNITS);
}

// Sets scoring off and links on before the file is tried, so a missing file or one of another
// version leaves these defaults. The result is success as soon as the file opens, whatever its
// content.
RESULT CHiddenObjectsWorld::LoadPrefetchParams()
{
    GameData& gd = m_GameData;
    gd.m_bWebScoring = 0;
    gd.m_bWebLinks = 1;
    RESULT result = ERR_FAILED;
    char16_t path[MAX_PATH_CHARS];
    if (FormatPath(path, MAX_PATH_CHARS, u"%s%s", m_pWorldData->m_szDataPath, SWITCH_FILE_NAME)) {
        CDiskFileStream stream(STREAM_READ, path);
        if (Succeeded(stream.Open())) {
            result = 0;
            uint8_t version = 0;
            uint8_t switches[5];
            if (ReadField(&stream, version) && version == SWITCH_FILE_VERSION && stream.Read(switches, 1, 5)) {
                gd.m_bDeveloper = switches[0];
                gd.m_bWebScoring = switches[1];
                gd.m_bWebLinks = switches[2];
                gd.m_bForceCharset = switches[4];
            }
            stream.Close();
        }
    }
    // Follows the developer switch even when the file was not read.
    gd.m_bShowLevelInfo = gd.m_bDeveloper;
    return result;
}
