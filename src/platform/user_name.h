#pragma once

#include <QString>

// The name of the user this process runs as, as the system reports it; the
// environment (USER, LOGNAME, USERNAME) only when the system gives none.
// Empty when neither knows it.
QString loggedInUserName();
