#include "PlatformServices.h"
