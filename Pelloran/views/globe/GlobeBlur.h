#pragma once

class QImage;

namespace Pelloran {

// Softens an image (premultiplied ARGB32) in place as a Gaussian blur of
// standard deviation `sigmaPixels` would, with three box passes each way:
// the globes' glow layers, one blur per layer rather than one per shape.
void blurImage(QImage& image, double sigmaPixels);

} // namespace Pelloran
