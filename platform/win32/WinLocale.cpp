/*
 * Turns the locale environment into a 16-bit language identifier. The setting is cut down to
 * language and country and looked up in a fixed table, then looked up again by language alone,
 * with US English as the last resort. Nothing is cached, so each call reads the environment
 * afresh.
 */
#include "platform/win32/WinLocale.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr LANGID LANGID_EN_US = 0x0409;

struct LocaleLangId {
    std::string_view locale; // "ll" for the neutral identifier, "ll_CC" for a country's
    LANGID id;
};

// Matching is exact, case included. The bare language rows catch countries without a row: "es_CU"
// misses, then "es" gives 0x000A.
constexpr LocaleLangId LOCALE_LANGIDS[] = {
    {"en", 0x0009},    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"fr", 0x000C},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"es", 0x000A},    {"es_MX", 0x080A}, {"es_ES", 0x0C0A}, {"es_GT", 0x100A}, {"es_CR", 0x140A},
    {"es_PA", 0x180A}, {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A}, {"es_AR", 0x2C0A},
    {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A}, {"es_BO", 0x400A}, {"es_SV", 0x440A},
    {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A}, {"de", 0x0007},    {"de_DE", 0x0407}, {"de_CH", 0x0807},
    {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407}, {"it", 0x0010},    {"it_IT", 0x0410}, {"it_CH", 0x0810},
    {"ja", 0x0011},    {"ja_JP", 0x0411}, {"zh", 0x0004},    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04},
    {"zh_SG", 0x1004}, {"ko", 0x0012},    {"ko_KR", 0x0412}, {"ru", 0x0019},    {"ru_RU", 0x0419}, {"nl", 0x0013},
    {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pt", 0x0016},    {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"sv", 0x001D},
    {"sv_SE", 0x041D}, {"sv_FI", 0x081D},
};

// Returns 0 for no match; no row has that identifier, so callers can test the result as a
// condition.
LANGID Find(std::string_view locale)
{
    for (const LocaleLangId& row : LOCALE_LANGIDS)
        if (row.locale == locale)
            return row.id;
    return 0;
}

const char* LocaleSetting()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0])
            return value;
    }
    return nullptr;
}

} // namespace

LANGID GetSystemDefaultLangID()
{
    const char* setting = LocaleSetting();
    if (!setting)
        return LANGID_EN_US;
    std::string_view locale = setting;
    // With neither mark present find_first_of gives npos and substr keeps the whole text.
    // "de_AT.UTF-8@euro" becomes "de_AT".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (const LANGID country = Find(locale))
        return country;
    // Without an underscore this repeats the lookup above, so "C" misses twice and falls through.
    if (const LANGID neutral = Find(locale.substr(0, locale.find('_'))))
        return neutral;
    return LANGID_EN_US;
}
