#include "CommonDef.h"

#include <cstdarg>

int g_internalBitDepthLuma = 8;
int g_internalBitDepthChroma = 8;

ClipParam g_ClipParam;
int ClipParam::nbBitsY = 8;
int ClipParam::nbBitsUV = 8;
int ClipParam::cquantiz = 0;

void vexFatal(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(1);
}
