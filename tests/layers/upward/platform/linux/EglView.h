#include "GameShell.h"
