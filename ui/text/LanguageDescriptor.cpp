/*
 * Holds the table of languages and maps Windows language identifiers to its row numbers, testing
 * one group of identifiers after another.
 */
#include "ui/text/LanguageDescriptor.h"

#include <initializer_list>

#include "platform/win32/WinLocale.h"

// The numbers returned by LanguageFromLangId are rows of this table (2 is es, 5 is jp, 11 is sv),
// so moving a row means changing them too.
const LanguageDescriptor g_aLanguages[LANGUAGE_COUNT] = {
    {1, u"en"}, {1, u"fr"},    {1, u"es"}, {1, u"de"}, {1, u"it"}, {4, u"jp"},
    {8, u"ch"}, {0x10, u"ko"}, {2, u"ru"}, {1, u"nl"}, {1, u"pt"}, {1, u"sv"},
};

namespace {

bool In(uint16_t id, std::initializer_list<uint16_t> ids)
{
    for (const uint16_t v : ids)
        if (v == id)
            return true;
    return false;
}

} // namespace

// The low ten bits of an identifier name the primary language: 0x080A & 0x03FF is 0x000A. Apart
// from Spanish, identifiers are matched whole.
int32_t LanguageFromLangId(uint16_t id)
{
    // Spanish: the neutral value and its 20 countries, every 0x0400 from 0x040A to 0x500A.
    if (id == 0x000A || ((id & 0x03FF) == 0x000A && id >= 0x040A && id <= 0x500A))
        return 2;
    if (In(id, {0x000C, 0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C}))
        return 1;
    if (In(id, {0x0007, 0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}))
        return 3;
    if (In(id, {0x0010, 0x0410, 0x0810}))
        return 4;
    if (In(id, {0x0011, 0x0411}))
        return 5;
    if (In(id, {0x0004, 0x0404, 0x0804, 0x0C04, 0x1004}))
        return 6;
    if (In(id, {0x0012, 0x0412}))
        return 7;
    if (In(id, {0x0019, 0x0419}))
        return 8;
    if (id == 0x0413)
        return 9;
    if (In(id, {0x0416, 0x0816}))
        return 10;
    if (In(id, {0x041D, 0x081D}))
        return 11;
    return LANGUAGE_EN;
}

int32_t GetSystemLanguage() { return LanguageFromLangId(GetSystemDefaultLangID()); }
