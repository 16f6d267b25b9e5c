// Where the engine tells what it chose for a walk and why, when asked to.
#pragma once

#include <string>

#include "engine/count_policy.h"

namespace engine {

// Writes each line to standard error after "program: ", whole, in one write.
CountPolicy::Trace traceToStandardError(std::string program);

// Whether the environment asks for the trace: ORVINTA_TRACE=1.
bool traceAsked();

}  // namespace engine
