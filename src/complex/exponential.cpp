#include "complex/exponential.h"
