#include "TWindowPlacement.h"
