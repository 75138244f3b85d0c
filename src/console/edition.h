#pragma once

// The console's edition. BASIC unless the environment variable
// QUORINVALE_EDITION says "PRO" (in any letter case) when the program starts.

#include <QString>

enum class Edition { Basic, Pro };

// Name of the environment variable that selects the edition.
constexpr const char *kEditionVariable = "QUORINVALE_EDITION";

// The edition a value of the variable stands for; an absent variable is a
// null string.
Edition editionFromSetting(const QString &value);

// Reads the variable once and returns the edition it selects.
Edition editionFromEnvironment();
