#ifndef BOO_H
#define BOO_H
// The whole foundation library.
#include "BooTypes.h"
#include "BooAssert.h"
#include "BooMath.h"
#include "BooString.h"
#include "SmartPtr.h"
#include "HandleMgr.h"
#include "FileData.h"
#include "ResourceController.h"
#include "Singleton.h"
#include "BaseFile.h"
#endif
