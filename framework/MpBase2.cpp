/*
 * Compiles MpSpanBase's members once, for MpBase2's frame-count span routines.
 */
#include "MpBase2.h"

#include "MpSpanBaseImpl.h"

template class MpSpanBase<MpBase2, int32_t>;
