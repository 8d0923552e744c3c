#pragma once
// The game's languages: the file-name codes of the string tables and glyph files, and the
// ISO 639-1 codes sent to the online services. Index 10 means no language is loaded.
enum TypeLanguage {
    LANGUAGE_EN = 0,
    LANGUAGE_FR = 1,
    LANGUAGE_DE = 2,
    LANGUAGE_IT = 3,
    LANGUAGE_SP = 4,
    LANGUAGE_JP = 5,
    LANGUAGE_KO = 6,
    LANGUAGE_CN = 7,
    LANGUAGE_BR = 8,
    LANGUAGE_RU = 9,
    LANGUAGE_COUNT = 10,
};

// Ten names and an empty one.
extern char const* const LANGUAGE_NAMES[LANGUAGE_COUNT + 1];
extern char const* const LANGUAGE_NAMES_ISO639_1[LANGUAGE_COUNT + 1];
