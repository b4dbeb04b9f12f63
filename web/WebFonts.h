#pragma once

#include <string>
#include <vector>

namespace kanapix {

// The browser's Japanese sans-serif: the last family of every list.
inline constexpr const char* kBrowserSansSerif = "sans-serif";

// A family the browser can draw with: the name the face list shows first,
// every other name it has, and the name CSS asks for it by.
struct BrowserFamily {
    std::vector<std::string> names;
    std::string css;
};

// What the page found (findFamilies in page.js); the catalogue answers from it.
void SetBrowserFamilies(std::vector<BrowserFamily> families);

} // namespace kanapix
