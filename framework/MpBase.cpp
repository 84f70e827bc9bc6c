/*
 * Compiles MpSpanBase's members once, for MpBase's offset-taking span routines.
 */
#include "MpBase.h"

#include "MpSpanBaseImpl.h"

template class MpSpanBase<MpBase, int32_t, int32_t>;
