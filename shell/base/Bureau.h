// The desktop shell's "open": starts a program or opens a document with its usual application.
#pragma once

#include <QString>

class IBureau {
public:
    virtual ~IBureau() = default;
    // Opens the file with no parameters, in a normal window; false when nothing could be started.
    virtual bool Ouvrir(const QString& fichier) = 0;
    // Opens an address (web, mail, file) with the desktop's default handler.
    virtual bool OuvrirAdresse(const QString& adresse) = 0;
};

// Executables are started detached; other files and addresses go to xdg-open, the desktop's
// own handler (tests put a recording program of that name first in PATH).
class TBureau final : public IBureau {
public:
    bool Ouvrir(const QString& fichier) override;
    bool OuvrirAdresse(const QString& adresse) override;
};
