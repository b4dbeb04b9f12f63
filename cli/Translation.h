#pragma once

// Translation: kanapix-render's messages in the language of the locale.
// English is written in the code; the catalogue (po/) gives Japanese, whose
// sentences are the window's where the window says the same thing.
//
//     Complain(Fill(_("cannot read %1: %2"), { name, std::strerror(errno) }));

#include <initializer_list>
#include <string>
#include <string_view>

namespace kanapix {

inline constexpr const char* kTextDomain = "kanapix-render";

// Messages follow LC_MESSAGES (LC_ALL, LANG, LANGUAGE) from here on, as
// UTF-8 whatever the locale's character set: they echo file names and
// texts, which are UTF-8 too. The catalogue is looked for beside the
// program (../share/locale), so that a copy unpacked anywhere finds its own,
// and in the installed folder when there is none. A catalogue there that
// IsSoundMessageCatalogue refuses, or that is no regular file, leaves every
// message in English. Call it before the first message: the catalogue is
// bound at that message.
void TranslateMessages();

// Whether gettext may read mo (a .mo file's bytes) without reading past it
// or searching without end: the header, the string tables and the hash
// table inside it, and every string followed by its NUL.
bool IsSoundMessageCatalogue(std::string_view mo);

// Marks a message for the catalogue where it is defined, away from its use.
#define N_(message) message

// The catalogue's text for message; message itself without
// TranslateMessages, in the C locale and for a message the catalogue lacks.
const char* _(const char* message);

// strerror's words for an errno value, in the messages' language.
const char* SystemErrorText(int error);

// pattern with %1 … %9 replaced by values, in whatever order the
// translation puts them; "%%" is "%".
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace kanapix
