#include "documents/image_document.h"
