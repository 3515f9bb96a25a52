// Start with the logon: an XDG autostart entry naming the program, and the value "Bavardin" of
// the Run key of the settings store, which existing exports carry.
#pragma once

#include <QString>

// ~/.config/autostart/Bavardin.desktop (or under $XDG_CONFIG_HOME).
QString FichierLancementSession();
// The Exec value that starts this program file, quoted and escaped for a desktop entry.
QString LigneExec(const QString& programme);
// Writes both entries for the program file, or removes both. Raises EEntreeSortie when the
// autostart file cannot be written or removed.
void EcrireLancementSession(bool actif, const QString& programme);
// At start: an entry that names another program file (the program moved, or an update replaced
// it elsewhere) is written again for this one. Nothing happens without an entry.
void RafraichirLancementSession(const QString& programme);
