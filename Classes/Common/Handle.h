#ifndef BOO_HANDLE_H
#define BOO_HANDLE_H
// boo::Handle lives with its manager.
#include "HandleMgr.h"
#endif
