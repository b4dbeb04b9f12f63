#pragma once

#include "render/fonts/FaceCache.h"
#include "render/fonts/FontList.h"

#include <optional>
#include <string>
#include <string_view>

namespace kanapix {

// The catalogue's choices of faces, answered from the lookups of earlier runs
// (a face cache's text) where those still hold, and remembered for later ones.
class CFaceLookup {
public:
    std::optional<FaceChoice> Face(const std::string& name, bool bold);
    // Nothing when no installed face has the character.
    std::optional<FaceChoice> CharacterFace(char32_t character, const std::string& family, const std::string& generic, bool bold);
    // The face the face list preselects.
    std::string DefaultFace();
    // Every name of the installed family that has the name (InstalledFamilyNames).
    std::vector<std::string> FamilyNames(const std::string& family);

    // Answers from the cache text where its fingerprint is current; text that
    // is no cache, or a stale one, starts an empty cache.
    void StartCache(std::string_view text);
    void StopCache();
    // The cache's text when a lookup was added since it started or was last
    // taken; nothing otherwise.
    std::optional<std::string> TakeCacheText();

    // The configuration fontconfig reads changed: the next lookup takes the fingerprint anew.
    void ConfigurationChanged() { m_fingerprintTaken = false; }

    // How many lookups went to the catalogue.
    int Lookups() const { return m_lookups; }

private:
    template <typename Change>
    void Remember(Change change);

    std::optional<CFaceCache> m_cache; // present while a cache is used
    bool m_fingerprintTaken { false };
    bool m_changed { false };
    int m_lookups { 0 };
};

} // namespace kanapix
