/*
 * Maps a setting to an edition: only "PRO", in any letter case, gives Pro; any other value, and an
 * unset variable, gives Basic.
 */
#include "console/edition.h"

#include <QtGlobal>

Edition editionFromSetting(const QString &value)
{
    return value.compare(QLatin1String("PRO"), Qt::CaseInsensitive) == 0 ? Edition::Pro
                                                                          : Edition::Basic;
}

Edition editionFromEnvironment()
{
    if (!qEnvironmentVariableIsSet(kEditionVariable))
        return Edition::Basic;
    return editionFromSetting(qEnvironmentVariable(kEditionVariable));
}
