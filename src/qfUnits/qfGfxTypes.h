#pragma once
#include <array>

// The picture formats the export writes, by type number: the index is what ExportPicture takes and
// each name is the key of the format's row in the file-type table.
inline constexpr std::array<const char*, 8> GfxTypeNames = {"BMP", "EMF", "GIF", "ICO",
                                                            "JPG", "PNG", "TGA", "TIF"};
