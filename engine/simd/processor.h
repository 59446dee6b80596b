// SPDX-License-Identifier: GPL-3.0-or-later
// What the processor must have for this build to run: declared with the engine's public entries.
#pragma once

#include "zoriven/engine/processor.h"
