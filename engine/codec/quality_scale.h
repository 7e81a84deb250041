// The quality-to-scale curves of the luma and chroma tables.
#pragma once

namespace qvx {

// Scale in percent for quality q (limited to 1..100 first); luma and chroma
// have their own curves below quality 20 and share 250 − 2.5 q above.
int QualityScale(int quality, bool luma);

}  // namespace qvx
