#pragma once

// A core header that reaches up into the session layer: the check must refuse it.
#include "session/AppCoordinator.h"
