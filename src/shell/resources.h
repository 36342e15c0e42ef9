// The bundle's resources, under the name the shell has always used for them;
// they are read below the page window, by the shared state's layer.
#pragma once

#include "state/resources.h"

namespace shell {
namespace resources = state::resources;
}
