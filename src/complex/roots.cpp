#include "complex/roots.h"
