#include "dialogue/input_checks.h"
