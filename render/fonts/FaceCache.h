#pragma once

#include "render/fonts/FontList.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kanapix {

// What kanapix-render's font lookups resolved to in an earlier run, kept in a
// small text file so that a run whose lookups are all known never starts
// fontconfig. It holds names and file paths only, no glyphs, and it is only
// believed while everything fontconfig read when it was made (configuration
// files and folders, font folders, the environment that steers it) is
// unchanged. Reading and writing the file is the caller's.
class CFaceCache {
public:
    // (face name, bold)
    using FaceKey = std::pair<std::string, bool>;
    // (resolved family, generic family, bold, character)
    using CharacterKey = std::tuple<std::string, std::string, bool, char32_t>;

    // A cache of a few dozen lines; text much larger is not one.
    static constexpr size_t kMaxTextBytes = 1 << 20;

    // Reads a cache written by Serialize(); nothing for anything else,
    // truncated or damaged text included.
    static std::optional<CFaceCache> Parse(std::string_view text);
    std::string Serialize() const;

    // The environment and file states the lookups depend on: the variables
    // fontconfig reads, and for each path its kind, modification time and size.
    void TakeFingerprint(const std::vector<std::string>& paths);
    bool FingerprintIsCurrent() const;
    bool SameFingerprint(const CFaceCache& other) const { return m_fingerprint == other.m_fingerprint; }
    bool HasFingerprint() const { return !m_fingerprint.empty(); }

    const FaceChoice* Face(const FaceKey& key) const;
    void SetFace(const FaceKey& key, FaceChoice face) { m_faces[key] = std::move(face); }
    // Nothing when unknown; an empty face when no installed face has the character.
    std::optional<FaceChoice> Character(const CharacterKey& key) const;
    void SetCharacter(const CharacterKey& key, FaceChoice face) { m_characters[key] = std::move(face); }
    const std::optional<std::string>& DefaultFace() const { return m_defaultFace; }
    // Every name of the installed family that has the name (none when no
    // installed family has it); nothing when unknown.
    const std::vector<std::string>* FamilyNames(const std::string& family) const;
    void SetFamilyNames(const std::string& family, std::vector<std::string> names) { m_familyNames[family] = std::move(names); }
    void SetDefaultFace(std::string face) { m_defaultFace = std::move(face); }

    // Forgets every lookup, keeping the fingerprint.
    void ClearLookups();
private:
    std::vector<std::pair<std::string, std::string>> m_fingerprint; // key, state
    std::map<FaceKey, FaceChoice> m_faces;
    std::map<CharacterKey, FaceChoice> m_characters;
    std::optional<std::string> m_defaultFace;
    std::map<std::string, std::vector<std::string>> m_familyNames;
};

} // namespace kanapix
