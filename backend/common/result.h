#pragma once
// The error-or-value type lives at the bottom of the layers (platform/result.h), where every
// layer may use it; this name stays for the code above.
#include "platform/result.h"
