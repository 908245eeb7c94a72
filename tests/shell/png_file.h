#pragma once
// A canvas saved as a PNG file (8-bit RGB), for looking at what a test saw.
#include <string>

class DibCanvas;

// False when the file cannot be written.
bool writePng(const std::string& path, const DibCanvas& canvas);
