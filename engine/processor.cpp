#include "processor.h"

namespace zoriven {

bool ProcessorRunsThisBuild() {
#if defined(__i386__) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return true;
#endif
}

}  // namespace zoriven
