#include "Handle.h"
