/*
 * Each lookup follows one path: answer from the cache if it has the entry, otherwise count a
 * lookup, ask the catalogue and hand the result to Remember. StartCache decides whether answers
 * from earlier text may be used at all, and StopCache sends lookups straight to the catalogue.
 * TakeCacheText gives the text out only after Remember has added something.
 */
#include "render/fonts/FaceLookup.h"

namespace kanapix {

std::optional<FaceChoice> CFaceLookup::Face(const std::string& name, bool bold)
{
    if (const FaceChoice* cached = m_cache ? m_cache->Face({ name, bold }) : nullptr)
        return *cached;
    ++m_lookups;
    std::optional<FaceChoice> choice = ChooseFace(name, bold);
    // A missing result, or one without a file, is returned but not stored, so the next call asks
    // the catalogue again.
    if (choice && !choice->file.empty())
        Remember([&](CFaceCache& cache) { cache.SetFace({ name, bold }, *choice); });
    return choice;
}

std::optional<FaceChoice> CFaceLookup::CharacterFace(char32_t character, const std::string& family, const std::string& generic, bool bold)
{
    const CFaceCache::CharacterKey key { family, generic, bold, character };
    if (m_cache) {
        // An entry with an empty file records that no face has the character, so a known miss
        // needs no second search.
        if (auto cached = m_cache->Character(key))
            return cached->file.empty() ? std::nullopt : std::optional<FaceChoice>(std::move(*cached));
    }
    ++m_lookups;
    std::optional<FaceChoice> choice = ChooseFaceFor(character, family, generic, bold);
    Remember([&](CFaceCache& cache) { cache.SetCharacter(key, choice.value_or(FaceChoice {})); });
    return choice;
}

std::string CFaceLookup::DefaultFace()
{
    if (m_cache && m_cache->DefaultFace())
        return *m_cache->DefaultFace();
    ++m_lookups;
    const std::vector<std::string> faces = ListFallbackFaces();
    const int index = DefaultFallbackFaceIndex(faces);
    std::string face = index < 0 ? std::string() : faces[static_cast<size_t>(index)];
    Remember([&](CFaceCache& cache) { cache.SetDefaultFace(face); });
    return face;
}

std::vector<std::string> CFaceLookup::FamilyNames(const std::string& family)
{
    if (const std::vector<std::string>* cached = m_cache ? m_cache->FamilyNames(family) : nullptr)
        return *cached;
    ++m_lookups;
    std::vector<std::string> names = InstalledFamilyNames(family);
    Remember([&](CFaceCache& cache) { cache.SetFamilyNames(family, names); });
    return names;
}

void CFaceLookup::StartCache(std::string_view text)
{
    m_cache = CFaceCache::Parse(text);
    if (!m_cache || !m_cache->FingerprintIsCurrent())
        m_cache.emplace();
    m_fingerprintTaken = false;
    m_changed = false;
}

void CFaceLookup::StopCache()
{
    m_cache.reset();
    m_fingerprintTaken = false;
    m_changed = false;
}

std::optional<std::string> CFaceLookup::TakeCacheText()
{
    if (!m_cache || !m_changed)
        return std::nullopt;
    // Cleared here, so a second call returns nothing until Remember stores another answer.
    m_changed = false;
    return m_cache->Serialize();
}

// The fingerprint is taken once the catalogue is asked; when it differs from
// the one the cache was read with, the old lookups go.
template <typename Change>
void CFaceLookup::Remember(Change change)
{
    if (!m_cache)
        return;
    // The swap must come before the change is applied; the other way round, the new answer would
    // be thrown out with the old ones.
    if (!m_fingerprintTaken) {
        CFaceCache current;
        current.TakeFingerprint(FontConfigurationPaths());
        if (!m_cache->SameFingerprint(current))
            *m_cache = std::move(current);
        m_fingerprintTaken = true;
    }
    change(*m_cache);
    m_changed = true;
}

} // namespace kanapix
