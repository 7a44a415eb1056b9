#include "DevService.h"
