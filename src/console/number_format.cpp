#include "console/number_format.h"
