#include "zun/error.h"
