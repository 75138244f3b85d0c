// Intentionally empty: the form's resource module registers no resources
// (see quorinvael_log_rc.h).
#include "quorinvael_log_rc.h"
