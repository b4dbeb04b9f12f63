#pragma once

// The browser's fonts as the web build's catalogue (WebFontList.cpp) and
// rasteriser (WebGlyphRasterizer.cpp) both see them. A FaceChoice's file is
// the name the canvas asks for its family by.

#include <optional>
#include <string>

namespace kanapix {

// The browser's Japanese sans-serif: the family every list ends in.
inline constexpr const char* kBrowserSansSerif = "sans-serif";

// A face's Windows ascent and descent, and its units per em, from its font
// file: the desktop sizes faces so that the two span the cell.
struct WindowsMetrics {
    int ascent;
    int descent;
    int unitsPerEm;
};

// The Windows metrics of the family the canvas asks for by `css`, where they
// differ from the typographic ascent and descent, all the browser tells;
// none where the browser's own are right.
std::optional<WindowsMetrics> BrowserWindowsMetrics(const std::string& css);

// The CSS font family list the canvas draws `css` with: the family, and the
// browser's Japanese sans-serif for what it lacks.
std::string BrowserFontList(const std::string& css);

} // namespace kanapix
