#include "TreeItem.h"
