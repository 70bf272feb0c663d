#ifndef LAS_H
#define LAS_H

// The whole script binding.
#include "LasCall.h"
#include "LasConvert.h"
#include "LasCore.h"
#include "LasEnum.h"
#include "LasObject.h"
#include "LasState.h"
#include "LasStackGuard.h"
#include "LasThis.h"

#endif
