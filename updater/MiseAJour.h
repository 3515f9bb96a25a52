// The updater: once the old instance of Bavardin has let go of its lock, puts the update copy in
// place of the program (whole or not at all) and starts the program again.
#pragma once

#include <QString>
#include <chrono>
#include <optional>

// How long the old instance may take to end before the update is given up.
inline constexpr std::chrono::milliseconds kAttenteParDefaut{60000};

// Exit codes of BavardinMAJ.
enum CodeSortie : int {
    kSortieNormale = 0,        // done, or another updater is already at work
    kSortieProgrammeActif = 2, // the old instance never let go: nothing touched, nothing started
    kSortieSansDossier = 3,    // no private runtime folder for the locks
    kSortieLancement = 4,      // the program could not be started again
};

// Polls the lock file every 100 ms (taken and let go at once) until nobody holds it; false when
// it is still held after delai.
bool attendreVerrouLibre(const QString& cheminVerrou, std::chrono::milliseconds delai);

// Puts the update copy in place of cible: its bytes go to a temporary file beside cible, which is
// flushed to disk, made executable (0755) and renamed over cible. Refuses a copy that is missing,
// unreadable or without a version record. Nothing on success; otherwise the reason in French,
// with cible and its folder as they were.
std::optional<QString> installerCopie(const QString& copie, const QString& cible);

// The whole run for the program "Bavardin" of dossierProgramme: one updater at a time, the wait
// for the old instance, the install (or its refusal, logged and remembered in the settings), the
// new start. Returns the exit code.
int ExecuterMiseAJour(const QString& dossierProgramme, std::chrono::milliseconds attente);
