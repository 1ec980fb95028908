/*
 * Holds process-wide codec settings, the fatal-error path and the choice of kernel form. vexFatal
 * consults a per-thread count of open scopes to decide between throwing and exiting. The
 * environment reader first parses the name, then tests processor support, and reports a failure of
 * either through vexFatal.
 */
#include "CommonDef.h"

#include <cstdarg>
#include <cstring>

int g_internalBitDepthLuma = 8;
int g_internalBitDepthChroma = 8;

ClipParam g_ClipParam;
int ClipParam::nbBitsY = 8;
int ClipParam::nbBitsUV = 8;
int ClipParam::cquantiz = 0;

namespace
{
// Open FatalErrorScope objects of this thread.
thread_local int t_fatalErrorScopeDepth = 0;
}  // namespace

// A count, not a flag, so that closing an inner scope leaves the outer one in force.
FatalErrorScope::FatalErrorScope() { t_fatalErrorScopeDepth++; }
FatalErrorScope::~FatalErrorScope() { t_fatalErrorScopeDepth--; }
bool FatalErrorScope::isOpen() { return t_fatalErrorScopeDepth > 0; }

void vexFatal(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  if (FatalErrorScope::isOpen())
  {
    // Longer messages are cut to 1023 characters; the exception keeps its own copy of the text.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    throw VexFatalError(text);
  }
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  // exit does not unwind the stack, so destructors of the callers' local objects do not run.
  std::exit(1);
}

bool kernelIsaSupported(KernelIsa isa)
{
  switch (isa)
  {
  case KERNEL_ISA_PLAIN: return true;
  case KERNEL_ISA_SSE41: return __builtin_cpu_supports("sse4.1");
  case KERNEL_ISA_AVX2: return __builtin_cpu_supports("avx2");
  default: return false;
  }
}

KernelIsa bestSupportedKernelIsa()
{
  return kernelIsaSupported(KERNEL_ISA_AVX2) ? KERNEL_ISA_AVX2 : KERNEL_ISA_SSE41;
}

bool parseKernelIsa(const char* value, KernelIsa& isa)
{
  if (value == nullptr)
  {
    isa = bestSupportedKernelIsa();
    return true;
  }
  for (KernelIsa named : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
  {
    if (std::strcmp(value, kernelIsaName(named)) == 0)
    {
      // Written only on a match; an unknown name leaves the caller's isa unchanged.
      isa = named;
      return true;
    }
  }
  return false;
}

KernelIsa readKernelIsaFromEnvironment()
{
  const char* value = std::getenv("VEX_KERNEL_ISA");
  KernelIsa isa = KERNEL_ISA_SSE41;
  VEX_CHECK(parseKernelIsa(value, isa),
            "Error: VEX_KERNEL_ISA is \"%s\"; it must be \"plain\", \"sse41\" or \"avx2\"", value);
  VEX_CHECK(kernelIsaSupported(isa), "Error: VEX_KERNEL_ISA is \"%s\"; this processor does not support it", value);
  return isa;
}
