#pragma once

namespace hv {

// Code elsewhere in the process (Qt's string hashing among it) can leave the upper halves of
// the AVX registers in use. While they are, every SSE instruction of ours and of the maths
// library waits on them: on recent Intel processors pow, exp and plain arithmetic then take
// several times as long. Loops over many readings clear them as they go; it costs a cycle.
void ClearVectorState();

} // namespace hv
