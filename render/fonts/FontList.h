#pragma once

// The font catalogue: what fontconfig knows of the installed fonts, asked in
// one place. The rules on names alone (the default face, the stand-ins, the
// kind a name stands for) are in FaceNames.h.

#include "render/fonts/FaceNames.h"

#include <optional>
#include <string>
#include <vector>

namespace kanapix {

// The installed font families that can draw Japanese (Shift-JIS) text, each
// name once, sorted case-insensitively for the user's locale. UTF-8.
std::vector<std::string> ListFallbackFaces();

// The item of faces (as ListFallbackFaces() gives them) to preselect: the
// one equal, byte for byte, to the default face; else the stand-in; else the
// face fontconfig matches best for Japanese; else the first; -1 for an empty
// list. Asks fontconfig.
int DefaultFallbackFaceIndex(const std::vector<std::string>& faces);

// The same rule with the stand-in's and the best Japanese match's names as
// the list shows them (empty when not installed).
int DefaultFallbackFaceIndex(const std::vector<std::string>& faces, const std::string& standIn, const std::string& bestJapanese);

// Every name (in every language) of the installed family that has `family`
// among its names; empty when no installed family has. Fontconfig compares
// names without case and spaces, so "ipapgothic" finds IPAPGothic.
std::vector<std::string> InstalledFamilyNames(const std::string& family);

// The family fontconfig draws `family` with for Japanese text, by the name
// the face list shows; an empty family asks for Japanese alone.
std::string BestJapaneseFamily(const std::string& family = {});

// One face of one font file, and whether kanapix must embolden it itself.
struct FaceChoice {
    std::string file;
    int index { 0 };
    std::string family; // by the name the face list shows
    bool embolden { false };

    bool operator==(const FaceChoice&) const = default;
};

// The face for a name: the name itself, or what the configuration puts in
// its place, when that draws Japanese; else an installed Japanese face of the
// same kind. A Latin face without kana and kanji is taken only when no face
// draws Japanese at all.
std::optional<FaceChoice> ChooseFace(const std::string& name, bool bold);

// Another installed face for a character that the face chosen for a name
// lacks (`family` is that face's, `generic` the name's kind), in fontconfig's
// order of closeness to it: first one made for Japanese, then any that covers
// Japanese, then any at all.
std::optional<FaceChoice> ChooseFaceFor(char32_t character, const std::string& family, const std::string& generic, bool bold);

// Makes the fontconfig configuration file at path the current one; an empty
// path returns to the system's configuration. False when the file does not
// load, and then nothing changed.
bool LoadFontConfiguration(const std::string& fontsConfPath);

// Everything the current configuration read: its files and the folders
// holding them, the folders it names and the font folders; sorted, each once.
std::vector<std::string> FontConfigurationPaths();

} // namespace kanapix
