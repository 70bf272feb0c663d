#include "../GameShell.h"
#include "Handle.h"
