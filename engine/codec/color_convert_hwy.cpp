#include "engine/codec/front_end_internal.h"
namespace qvx {
void ConvertRowToYCbCrFast(const uint8_t* bgr, int width, uint8_t* y, uint8_t* cb, uint8_t* cr) { ConvertRowToYCbCr(bgr, width, y, cb, cr); }
void ConvertRowToGrayFast(const uint8_t* bgr, int width, uint8_t* y) { ConvertRowToGray(bgr, width, y); }
}
