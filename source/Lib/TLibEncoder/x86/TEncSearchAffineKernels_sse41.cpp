// SSE4.1 forms of the affine gradient search kernels. Until the vector loops join,
// this table holds the plain loops.

#include "../TEncSearchAffineKernels.h"

const AffineSearchKernels g_affineSearchKernelsSse41 = { affineSobelPairPlain, affineEquations4Plain,
                                                         affineEquations6Plain };
