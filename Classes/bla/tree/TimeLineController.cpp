// The play head is small enough to live in its header; this unit keeps the
// header compiled on its own.
#include "TimeLineController.h"
