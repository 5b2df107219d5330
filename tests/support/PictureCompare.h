// Two captures of one screen compared by structure rather than pixel by pixel, as two renderers
// draw it: the pictures are cut into blocks of 16 x 16 pixels (smaller at the right and bottom
// edges) and each block's mean per colour channel is compared. The two are alike when the means
// agree within 8 on at least 97 % of the blocks and within 24 on every block.
#pragma once

#include <cstddef>

#include "tools/datakit/Picture.h"

struct PictureComparison {
    bool sameSize = false; // width, height and at least three channels alike
    size_t blocks = 0;
    size_t closeBlocks = 0; // within 8 in every channel
    double worst = 0.0;     // the largest difference of a block's channel mean

    bool Alike() const { return sameSize && closeBlocks * 100 >= blocks * 97 && worst <= 24.0; }
};

PictureComparison ComparePictures(const Picture& a, const Picture& b);

// Whether the picture is one colour all over, as a frame that was only cleared is; an empty
// picture shows nothing either.
bool IsPlainClear(const Picture& picture);
