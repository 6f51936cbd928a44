// Gallery.h - the pictures of the gallery's pages.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gallery {

// A picture written into the output folder, with a line saying what it shows.
struct TPicture {
    std::string File;
    std::string Caption;
};

// A maker writes its pictures into Dir and returns them (failures go to
// stderr and leave the picture out).
using TPictureMaker = std::vector<TPicture> (*)(const std::filesystem::path& Dir);

// Puts a maker's pictures on a page of the gallery ("Platform" or a palette
// page).  Each Gallery*.cpp declares its sections at namespace scope:
//     static gallery::TSection Buttons("Corvane-Vis1", 20, &InputVis1Pictures);
// A page shows its sections' pictures by Order (then by registration).
struct TSection {
    TSection(const char* Page, int Order, TPictureMaker Maker);
};
// The pictures of every section of a page, made now.
std::vector<TPicture> PicturesOf(const std::string& Page, const std::filesystem::path& Dir);

// The makers of the gallery's files:
std::vector<TPicture> StandardFormPictures(const std::filesystem::path& Dir);
std::vector<TPicture> Vis1Pictures(const std::filesystem::path& Dir);
std::vector<TPicture> Vis2Pictures(const std::filesystem::path& Dir);
std::vector<TPicture> NoVis2Pictures(const std::filesystem::path& Dir);
// The system service components (GallerySystem.cpp).
std::vector<TPicture> SystemNoVis1Pictures(const std::filesystem::path& Dir);
std::vector<TPicture> SystemNoVis2Pictures(const std::filesystem::path& Dir);
// The buttons, spin controls, groups and shapes (GalleryInput.cpp).
std::vector<TPicture> PlatformButtonPictures(const std::filesystem::path& Dir);
std::vector<TPicture> InputVis1Pictures(const std::filesystem::path& Dir);
std::vector<TPicture> InputVis2Pictures(const std::filesystem::path& Dir);
std::vector<TPicture> DatabasePictures(const std::filesystem::path& Dir);

}  // namespace gallery
