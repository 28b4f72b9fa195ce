#include "RunwatchTexts.h"

#include "VeltDB/CLocale.h"

namespace velt::runwatch {

namespace {
constexpr int kJapaneseLanguageId = 1041;
}

const RunwatchTexts& TextsFor(int languageId)
{
    return languageId == kJapaneseLanguageId ? kJapaneseTexts : kEnglishTexts;
}

const RunwatchTexts& Texts()
{
    static const RunwatchTexts& chosen = TextsFor(velt::db::CLocale().GetLongCode());
    return chosen;
}

} // namespace velt::runwatch
