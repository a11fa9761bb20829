#pragma once
// The weather dialog's four sky pictures ("Sunny.jpg", "PartlyCloudy.jpg",
// "Cloudy.jpg", "Rainy.jpg" in the program folder), drawn at build time like
// the default logo: a sky of 192 x 144 pixels (4:3, as the dialog's places)
// with a sun, clouds or rain.
#include <string>

namespace trelvo {

// The picture files, in the order of the sky types 0 to 3.
inline constexpr const char* kSkyPictureFiles[4] = {"Sunny.jpg", "PartlyCloudy.jpg", "Cloudy.jpg", "Rainy.jpg"};
inline constexpr int kSkyPictureWidth = 192;
inline constexpr int kSkyPictureHeight = 144;

// Draws the picture of a sky type (0 to 3) into a JPEG file; false for
// another type or when the file cannot be written.
bool WriteSkyPicture(int skyType, const std::string& path);

} // namespace trelvo
