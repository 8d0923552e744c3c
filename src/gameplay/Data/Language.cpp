/*
 * Two parallel code tables indexed by TypeLanguage, differing for Spanish, Japanese, Chinese and
 * Brazilian Portuguese; index 10 gives an empty code.
 */
#include "Data/Language.h"

char const* const LANGUAGE_NAMES[LANGUAGE_COUNT + 1] = {"en", "fr", "de", "it", "sp", "jp",
                                                        "ko", "cn", "br", "ru", ""};
char const* const LANGUAGE_NAMES_ISO639_1[LANGUAGE_COUNT + 1] = {"en", "fr", "de", "it", "es", "ja",
                                                                 "ko", "zh", "pt", "ru", ""};
