// Resource module of the main window form.
//
// The form's image paths under ":/logo/" are kept as the designer wrote
// them, but no resource collection is compiled in: this module registers
// nothing, offers no operation and holds no data. The console puts its own
// images, read from files, on those widgets at start-up.

#ifndef QUORINVAEL_LOG_RC_H
#define QUORINVAEL_LOG_RC_H

#endif // QUORINVAEL_LOG_RC_H
