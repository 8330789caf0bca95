#pragma once
// The interface languages: the table, the user's choice and the loading of the translations.

#include <QList>
#include <optional>

#include "startup_values.h"

class QCoreApplication;

// The program's languages in table order (English first).
const QList<language_record>& language_table();
// Registers the table in language_map.
void register_languages();
// The language with that identifier, if the program has it.
std::optional<language_record> find_language(int id);
// The chosen language: the configuration's language code, else the platform settings'
// identifier, else the first of the table.
language_record current_language();
// Stores the choice (configuration: the code, platform settings: the identifier) and returns
// true; returns false and stores nothing when `force` is false and the choice is unchanged, or
// when the identifier is unknown. It takes effect at the next start.
bool set_interface_language(int id, bool force);
// Installs the translations of the current language; the untranslated texts are English.
void load_translations(QCoreApplication* app);
