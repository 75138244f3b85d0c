/*
 * Finds the name of the user the process runs as, asking the operating system first and falling
 * back to the environment; on Windows the system answer comes from GetUserNameW, elsewhere from
 * the password entry of the effective user id.
 */
#include "platform/user_name.h"

#include <QtGlobal>

#ifdef _WIN32
#  include <windows.h>
#  ifdef _MSC_VER
#    pragma comment(lib, "advapi32.lib")
#  endif
#else
#  include <pwd.h>
#  include <unistd.h>
#  include <vector>
#endif

namespace {

QString nameFromSystem()
{
#ifdef _WIN32
    wchar_t buffer[257];
    DWORD length = sizeof buffer / sizeof buffer[0];
    if (GetUserNameW(buffer, &length) && length > 1)
        return QString::fromWCharArray(buffer, int(length) - 1); // length counts the NUL
    return QString();
#else
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit, so a 16384-byte buffer is used instead.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result
        && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    return QString();
#endif
}

} // namespace

QString loggedInUserName()
{
    QString name = nameFromSystem();
    if (!name.isEmpty())
        return name;
    // Variables are tried in this order and the first non-empty one wins.
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}
