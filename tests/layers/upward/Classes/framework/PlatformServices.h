#include "EglView.h"
