#pragma once
#include <QImage>

// Colour reduction for palette formats (GIF).
//
// A picture of at most 256 colours keeps them exactly. Any other gets a palette of 256 colours cut
// from its colour histogram where the colours vary most (Wu's variance-minimising cuts on 5 bits a
// channel, then a few k-means rounds over the histogram), and is mapped onto it with Floyd-Steinberg
// error diffusion in serpentine order, so gradients keep no bands. Alpha is dropped. The result is a
// Format_Indexed8 picture of the same size; a null picture gives a null one.
QImage ReduceTo256Colours(const QImage& picture);
