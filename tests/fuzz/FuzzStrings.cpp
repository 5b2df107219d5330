// Takes each input as a strings file and gives it to every reader: the whole-file reader (and,
// when it takes the file, the merge of the file with itself and lookups of every index), the
// credits lines and the symbol file.
#include <cstring>

#include "core/GameData.h"
#include "core/Stream.h"
#include "ui/text/StringTable.h"
#include "ui/text/StringsFile.h"

namespace {

constexpr size_t kCreditsChars = 4096;

void CheckTable(const MergedStrings& merged, uint64_t chars)
{
    for (int32_t i = 0; i < merged.m_nStrings; ++i) {
        const uint32_t start = merged.m_pOffsets[i];
        if (start >= chars)
            __builtin_trap(); // an offset outside the merged text
        uint64_t end = start;
        while (merged.m_pText[end] != 0)
            if (++end >= chars)
                __builtin_trap(); // a string without its NUL inside the text
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CMemoryStream stream(STREAM_READ, data, size);
        StringsFile file;
        if (ReadStringsFile(stream, size, file) >= 0) {
            if (file.m_pText[file.m_nChars - 1] != 0)
                __builtin_trap();
            StringsFile again;
            CMemoryStream second(STREAM_READ, data, size);
            if (ReadStringsFile(second, size, again) < 0)
                __builtin_trap(); // the same bytes cannot be refused a second time
            MergedStrings merged;
            // NOLINTNEXTLINE(readability-suspicious-call-argument): the file is its own commons here
            if (MergeStringsFiles(file, again, merged) >= 0) {
                CheckTable(merged, uint64_t{file.m_nChars} * 2);
                GameData gd{};
                WorldData wd{};
                wd.m_pGameData = &gd;
                gd.m_pStringsText = merged.m_pText.get();
                gd.m_pStringsOffsets = merged.m_pOffsets.get();
                gd.m_nStringsCount = merged.m_nStrings;
                gd.m_nCommonsCount = merged.m_nCommons;
                for (int32_t i = -1; i <= merged.m_nStrings; ++i)
                    if (!GetStringFromTable(i, 0, &wd))
                        __builtin_trap();
            }
        }
    }
    {
        CMemoryStream stream(STREAM_READ, data, size);
        char16_t lines[kCreditsChars];
        uint32_t count = 0;
        if (ReadStringsLines(stream, size, lines, kCreditsChars, u'|', &count) >= 0) {
            size_t length = 0;
            while (length < kCreditsChars && lines[length])
                ++length;
            if (length == kCreditsChars)
                __builtin_trap(); // the lines must end inside the buffer
        }
    }
    {
        CMemoryStream stream(STREAM_READ, data, size);
        char16_t symbols[SYMBOL_COUNT];
        ReadSymbolsFile(stream, size, symbols);
    }
    return 0;
}
